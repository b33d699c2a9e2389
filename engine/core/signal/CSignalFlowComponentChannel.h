#pragma once

#include "engine/core/signal/COutputMgrStereo.h"

#include <atomic>
#include <memory>

class CModuleEnv;
class CSignalFlowComponent;

// A node of the signal flow: a component's mono channel or one of its per-voice channels (or the
// component itself). It owns two input blocks that upstream nodes add into, and through its
// COutputMgrStereo base adds its own output into one input of a downstream node, scaled by the gain of the
// selected output entry. Created by the module that owns it, on the GUI thread during construction.
class CSignalFlowComponentChannel : public COutputMgrStereo
{
public:
    static constexpr int kInputCount = 2;
    // Kinds of channel: registered nowhere, as the parent's mono channel, or as its next per-voice channel.
    static constexpr int kKindNone = 0;
    static constexpr int kKindMono = 1;
    static constexpr int kKindVoice = 2;

    CSignalFlowComponentChannel(CModuleEnv* pEnv, CSignalFlowComponent* pParent, int kind);
    ~CSignalFlowComponentChannel() override;

    // Input 0 or 1; null for any other index.
    COutputTarget* GetInput(int input);
    vmSampleBlock* GetInputBlock(int input);

    // Read by the audio thread and by the editor's timer while a host thread may switch it.
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    float GetGain() const { return m_gain; }
    void SetGain(float gain) { m_gain = gain; }

private:
    friend class CSignalFlowComponent;

    static bool IsInput(int input) { return input >= 0 && input < kInputCount; }

    COutputTarget m_inputs[kInputCount];
    std::atomic<bool> m_active{true};
    float m_gain = 1.0f;
    std::unique_ptr<vmSampleBlock> m_pInputBlocks[kInputCount];
};
