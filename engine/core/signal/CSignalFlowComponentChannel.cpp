/*
 * Gives each node its two input blocks and has the parent list it by kind; an input's slot and its
 * audio block share one index.
 */
#include "engine/core/signal/CSignalFlowComponentChannel.h"

#include "engine/core/signal/CSignalFlowComponent.h"

CSignalFlowComponentChannel::CSignalFlowComponentChannel(CModuleEnv* pEnv, CSignalFlowComponent* pParent,
                                                         int kind)
    : COutputMgrStereo(pEnv, nullptr)
{
    for (auto& pBlock : m_pInputBlocks)
        pBlock = std::make_unique<vmSampleBlock>(pEnv);
    // A component constructs this base with a null parent, because its own channel list does not
    // exist yet at that moment.
    if (pParent != nullptr && (kind == kKindMono || kind == kKindVoice))
        pParent->AddChannel(this, kind == kKindMono);
}

CSignalFlowComponentChannel::~CSignalFlowComponentChannel() = default;

COutputTarget* CSignalFlowComponentChannel::GetInput(int input)
{
    return IsInput(input) ? &m_inputs[input] : nullptr;
}

vmSampleBlock* CSignalFlowComponentChannel::GetInputBlock(int input)
{
    return IsInput(input) ? m_pInputBlocks[input].get() : nullptr;
}
