#pragma once
// Keeps every envelope-type modulation module (ADSR, LFO, spline envelope) switched off while no active
// modulation unit reads it: such a module stops its per-tick work and shows its parameters disabled. A
// service of the environment; the sources and the units register themselves and leave when they die.
//
// The stable state is computed afresh on every call, from "every source in use" down to the set that no
// longer changes, so it depends only on the units' settings: a unit aimed at an LFO counts only while that
// LFO is in use, so switching one off can free further sources, and units whose LFOs feed each other keep
// each other in use. Only the result is applied (SetInUse on the sources, then the matrix units' activity).
//
// Threads: runs on whichever thread sets a unit's parameter (host, GUI, or the audio thread for MIDI
// controllers), without locks and without allocation. A call made while a pass is running (from inside
// the pass, or from another thread) is not lost: the running pass computes again before it returns.

#include <atomic>
#include <vector>

class CModuleEnv;
class CModulationSource;
class CModulationTargetMgr;
class CModulationUnit;

class CModulationSourceStateMgr
{
public:
    // Registered sources beyond this are left in use for good (the instrument registers 14).
    static constexpr int kMaxSources = 64;
    // Passes per call before it gives up on units that keep changing each other.
    static constexpr int kMaxPasses = 16;

    explicit CModulationSourceStateMgr(CModuleEnv* pEnv);
    ~CModulationSourceStateMgr();

    CModulationSourceStateMgr(const CModulationSourceStateMgr&) = delete;
    CModulationSourceStateMgr& operator=(const CModulationSourceStateMgr&) = delete;

    // While the instance is built (host thread).
    void AddSource(CModulationSource* pSource);
    void RemoveSource(CModulationSource* pSource);
    void AddUnit(CModulationUnit* pUnit);
    void RemoveUnit(CModulationUnit* pUnit);

    // Recomputes which registered sources are in use and applies it.
    void UpdateSourcesInUse();

    // Whether an active unit other than pExcept drives target id of the manager.
    bool IsTargetDriven(const CModulationTargetMgr* pTargetMgr, int id, const CModulationUnit* pExcept) const;

    int GetSourceCount() const { return static_cast<int>(m_sources.size()); }
    int GetUnitCount() const { return static_cast<int>(m_units.size()); }
    unsigned GetPassCount() const { return m_passCount; }

private:
    void RunPass();
    // The marks of the sources that the units active under `inUse` read.
    void MarkSourcesRead(const bool* inUse, bool* marks) const;
    bool IsManagerEnabled(const CModulationTargetMgr* pTargetMgr, const bool* inUse) const;
    void Mark(const CModulationSource* pSource, bool* marks) const;
    void Reindex();
    void LogPassLimit();

    std::vector<CModulationSource*> m_sources;
    std::vector<CModulationUnit*> m_units;
    CModuleEnv* m_pEnv;
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_running{false};
    bool m_passLimitLogged = false;
    unsigned m_passCount = 0;
};
