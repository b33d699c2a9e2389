#pragma once
// The modulation side of a module whose parameters can be modulated (oscillators, filters, LFOs, the
// formant effect): which of its parameters are targets, and which per-voice channels hold a
// CModulationTarget record for each of them. Modulation units find their records through it.
//
// CModulationTargetMgrChannel is the base of those modules' channels: it owns one record per target,
// created from the target set at the moment the channel is built.
//
// Threads: targets and channels are added while the instance is built (host thread); walks and
// SetTargetActive run on whichever thread sets a modulation unit's parameter, and only read the maps. The
// enabled flag is written by the module (LFO: while it is out of use) and read by the units.

#include <atomic>
#include <map>
#include <memory>

class CModuleEnv;
class CModulationSource;
class CModulationTarget;
class CModulationTargetMgrChannel;
class CParamOptionList;
class CParameter;

class CModulationTargetMgr
{
public:
    // Kinds of RegisterChannel: kNotRegistered keeps a channel away from the units (a display channel);
    // the others offset the channel key (voice index) by 0, 256 or 512.
    static constexpr int kNotRegistered = -1;
    static constexpr int kKindVoice = 0;

    // pOwnerSource: the module's own modulation source when the module can go out of use (an LFO); the
    // module then clears the enabled flag while that source is out of use, and the source-state manager
    // reads this link to settle chains of units that feed each other. Null for modules always in use.
    explicit CModulationTargetMgr(CModuleEnv* pEnv, CModulationSource* pOwnerSource = nullptr);
    virtual ~CModulationTargetMgr();

    CModulationTargetMgr(const CModulationTargetMgr&) = delete;
    CModulationTargetMgr& operator=(const CModulationTargetMgr&) = delete;

    // Modules add their targets in their constructors, before any channel exists.
    void AddTarget(CParameter* pParameter);
    CParameter* FindTarget(int id) const;
    int GetTargetCount() const { return static_cast<int>(m_targets.size()); }

    void RegisterChannel(CModulationTargetMgrChannel* pChannel, int kind);
    void UnregisterChannel(CModulationTargetMgrChannel* pChannel);
    // A new record for every target in the channel.
    void CreateChannelTargets(CModulationTargetMgrChannel* pChannel);
    int GetChannelCount() const { return static_cast<int>(m_channels.size()); }

    // Calls visit(record) for the record of target id in every registered channel, in key order. A channel
    // without a record for the id (a stored unit naming a target this module lacks) is skipped.
    template <typename Visit> void ForEachChannelTarget(int id, Visit visit) const;

    // Marks the parameter modulated or not and activates or deactivates its record in every channel.
    void SetTargetActive(int id, bool active);

    // " --- " (-1), then every target's name with its id, by ascending id. Built as targets are added, so
    // that a unit switching to this module swaps lists without building one.
    const std::shared_ptr<const CParamOptionList>& GetTargetList() const { return m_pTargetList; }

    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    CModulationSource* GetOwnerSource() const { return m_pOwnerSource; }
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    static CModulationTarget* RecordOf(const CModulationTargetMgrChannel* pChannel, int id);

    std::map<int, CParameter*> m_targets;
    std::shared_ptr<const CParamOptionList> m_pTargetList;
    std::map<int, CModulationTargetMgrChannel*> m_channels;
    std::atomic<bool> m_enabled{true};
    CModuleEnv* m_pEnv;
    CModulationSource* m_pOwnerSource;
};

class CModulationTargetMgrChannel
{
public:
    // voice: -1 for a module's mono channel. kind: see CModulationTargetMgr::RegisterChannel.
    CModulationTargetMgrChannel(CModulationTargetMgr* pOwner, int voice, int kind);
    virtual ~CModulationTargetMgrChannel();

    CModulationTargetMgrChannel(const CModulationTargetMgrChannel&) = delete;
    CModulationTargetMgrChannel& operator=(const CModulationTargetMgrChannel&) = delete;

    CModulationTarget* FindTarget(int id) const;
    // Enters a record (replacing one with the same id).
    void AddTarget(int id, std::unique_ptr<CModulationTarget> pRecord);

    CModulationTargetMgr* GetOwner() const { return m_pOwner; }
    int GetVoice() const { return m_voice; }

private:
    friend class CModulationTargetMgr;

    std::map<int, std::unique_ptr<CModulationTarget>> m_records;
    // Null once the owner's target side is gone; registered while the owner's channel map holds it.
    CModulationTargetMgr* m_pOwner;
    int m_voice;
    bool m_registered = false;
};

template <typename Visit> void CModulationTargetMgr::ForEachChannelTarget(int id, Visit visit) const
{
    for (const auto& entry : m_channels)
    {
        if (CModulationTarget* pRecord = RecordOf(entry.second, id))
            visit(*pRecord);
    }
}
