#pragma once
// All parameter containers of an instance, the automatable parameters in host index order, and the two
// storage lists (global settings, program) from which programs and the global settings file are built.
// Owned by the environment, built before any module; its destructor deletes the containers their owners
// have not deleted (the environment's own excepted).
//
// Lists are filled on the host's thread during construction and only read afterwards, also by the audio
// thread (host automation during a block); they are appended to only, so indices never change. A container
// deleted early leaves empty (null) slots in the parameter lists rather than moving later indices.

#include <cstddef>
#include <vector>

class CModuleEnv;
class CParamContainer;
class CParameter;

class CParamContainerMgr
{
public:
    explicit CParamContainerMgr(CModuleEnv* pEnv);
    virtual ~CParamContainerMgr();
    CParamContainerMgr(const CParamContainerMgr&) = delete;
    CParamContainerMgr& operator=(const CParamContainerMgr&) = delete;

    void AddParamContainer(CParamContainer* pContainer);
    // A container going away before the manager: it is forgotten and its parameters leave the lists.
    void RemoveParamContainer(CParamContainer* pContainer);
    CParamContainer* FindParamContainer(int id) const;
    int GetContainerCount() const { return static_cast<int>(m_containers.size()); }
    CModuleEnv* GetEnv() const { return m_pEnv; }

    // Appends to the storage list of its class (and the host list when automatable) unless present there.
    void RegisterParameter(CParameter* pParameter);
    // -1 for a class other than 0 and 1.
    int GetStorageCount(int storageClass) const;
    CParameter* GetStorageParameter(int storageClass, int index) const;
    int GetAutomatableCount() const { return static_cast<int>(m_automatable.size()); }
    CParameter* GetAutomatableParameter(int index) const;

    // The host's label of automatable parameter index: " %s%d" with the note name and octave of note
    // index + 48, then " %d" with the index ("  C2 0", " C#3 13"). Empty for a negative index.
    static void FormatHostLabel(int index, char* out, std::size_t size);

    // After a program or bank load: every smoothed parameter of every container jumps to its new value, then
    // every container ends its own ramps (OnSmoothingSettled). The first note after a load then sounds the
    // new program instead of a slide from the old one; changes while playing keep their ramps.
    void SettleSmoothing();

    // Every stored parameter's controls show its controller number.
    void ShowMidiIds();

private:
    static CParameter* At(const std::vector<CParameter*>& list, long long index);

    std::vector<CParamContainer*> m_containers;
    std::vector<CParameter*> m_automatable;
    std::vector<CParameter*> m_storage[2];
    CModuleEnv* m_pEnv;
};
