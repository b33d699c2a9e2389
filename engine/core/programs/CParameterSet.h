#pragma once
// Parameters of several containers under one program (an effect or a sequencer whose data spans
// containers): each is found by a key made of a group id, '|' and the parameter id ("Echo|3"). The index
// order is the order of adding; readers look entries up by key and never depend on it.
//
// Built by its owner during construction; read on host and GUI threads.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CModuleEnv;
class CParamContainer;
class CParameter;

class CParameterSet
{
public:
    // Group ids longer than this are never added (a stream stores at most this many characters of one).
    static constexpr std::size_t kMaxGroupIdLength = 15;
    static constexpr std::size_t kInitialCapacity = 100;

    explicit CParameterSet(CModuleEnv* pEnv);

    static std::string MakeKey(const std::string& group, int id);

    // A key that already maps to a parameter keeps it.
    void AddParameter(const std::string& group, CParameter* pParameter);
    void AddParamContainer(const std::string& group, const CParamContainer* pContainer);
    CParameter* FindParameter(const std::string& group, int id) const;
    CParameter* GetParameter(int index) const;
    // The key's part before '|'; empty out of range.
    std::string GetGroupId(int index) const;
    int IndexOf(const CParameter* pParameter) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    struct Entry
    {
        std::string group;
        CParameter* pParameter;
    };
    std::unordered_map<std::string, int> m_index;
    std::vector<Entry> m_entries;
    CModuleEnv* m_pEnv;
};
