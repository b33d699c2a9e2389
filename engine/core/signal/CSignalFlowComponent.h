#pragma once

#include "engine/core/services/vmFixedList.h"
#include "engine/core/signal/CSignalFlowComponentChannel.h"

#include <string>

class CModuleEnv;

// Roles of a component in the signal flow.
constexpr int SFC_TYPE_NONE = 0;   // not registered
constexpr int SFC_TYPE_SOURCE = 1; // oscillators
constexpr int SFC_TYPE_VIA = 2;    // filters, effect slots
constexpr int SFC_TYPE_DRAIN = 3;  // the output bus

// An audio module in the signal flow: its mono channel (itself unless another registers) and up to 16
// per-voice channels. Its output is chosen by id from its target list: a voice of a source writes into the
// same voice of a target that has voices, while a target without voices collects all of them in one input.
// Registered with the environment's CSignalFlowMgr, which switches vias and drains off when no active
// source reaches them.
//
// Threads: SetOutputById and SetActive run on host and GUI threads (output and on/off parameters), and on
// the audio thread for controller-driven changes; they take the environment's program lock, so a change
// never lands in the middle of a block.
class CSignalFlowComponent : public CSignalFlowComponentChannel
{
public:
    static constexpr int kMaxChannels = 16;

    CSignalFlowComponent(CModuleEnv* pEnv, int type, const std::string& name);
    ~CSignalFlowComponent() override;

    // mono: the channel becomes the mono channel; otherwise it is appended while fewer than 16 are listed.
    void AddChannel(CSignalFlowComponentChannel* pChannel, bool mono);

    // Remembers the list (not owned) and gives every channel its copy, routed to the list's first entry.
    void SetOutputTargets(const COutputTargetList* pList);
    // Routes every channel to the entry with this id (negative: the first entry) and recomputes which
    // vias and drains are reached. False without a list, for an unknown id or for an entry without target;
    // an entry whose input or channel does not exist routes into the channels' own blocks.
    bool SetOutputById(int id);
    void SetActive(bool active);

    int GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }
    CSignalFlowComponent* GetOutputComponent() const { return m_pOutputComponent; }
    int GetChannelCount() const { return m_channels.GetCount(); }
    CSignalFlowComponentChannel* GetChannel(int index) const;
    CSignalFlowComponentChannel* GetMonoChannel() const { return m_pMonoChannel; }
    bool IsReached() const { return m_reached; }
    void SetReached(bool reached) { m_reached = reached; }
    // Routes every channel into its own block and forgets the output component (the target is going away).
    void DisconnectOutput();

protected:
    virtual void OnActiveChanged(bool active);

private:
    // The node of the target that channel index (-1: the mono channel) writes into.
    static CSignalFlowComponentChannel* TargetNode(CSignalFlowComponent* pTarget, int index);
    static void RouteChannel(CSignalFlowComponentChannel* pChannel, CSignalFlowComponentChannel* pNode,
                             int input, float gain);
    void UpdateActiveInManager();

    const COutputTargetList* m_pTargetList = nullptr;
    CSignalFlowComponent* m_pOutputComponent = nullptr;
    vmFixedList<CSignalFlowComponentChannel*, kMaxChannels> m_channels;
    CSignalFlowComponentChannel* m_pMonoChannel = this;
    int m_type;
    std::string m_name;
    bool m_reached = false;
    CModuleEnv* m_pEnv;
};
