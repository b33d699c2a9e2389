#pragma once

#include "engine/core/signal/COutputTargetList.h"
#include "engine/core/signal/vmSampleBlock.h"

class CModuleEnv;

// The output side of a signal-flow node: which input record (output slot) and which input block (output
// block) of a downstream node this node adds its tick into. While no target is selected, or the selected
// one has no such input or channel, the node writes into its own block and its output is discarded: the
// output block is never null.
//
// Threads: the routing changes on host and GUI threads under the environment's program lock (see
// CSignalFlowComponent); the audio thread reads the output block during the block, under the same lock.
class COutputMgrStereo
{
public:
    // pList null: an empty list named "Default".
    COutputMgrStereo(CModuleEnv* pEnv, const COutputTargetList* pList);
    virtual ~COutputMgrStereo();

    COutputMgrStereo(const COutputMgrStereo&) = delete;
    COutputMgrStereo& operator=(const COutputMgrStereo&) = delete;

    // null: the default target.
    virtual void SetOutputSlot(COutputTarget* pSlot);
    // null: the own block (output discarded).
    virtual void SetOutputBlock(vmSampleBlock* pBlock);

    // Copies the list when one is given. With entries, the output goes to the first entry's target (its
    // input 0 or 1); without, to the default target and the own block. An unnamed list is named "Default".
    void SetOutputTargets(const COutputTargetList* pList);

    COutputTarget* GetOutputSlot() const { return m_pOutputSlot; }
    vmSampleBlock* GetOutputBlock() const { return m_pOutputBlock; }
    // False while the output is discarded into the own block.
    bool IsOutputConnected() const { return m_pOutputBlock != &m_ownBlock; }
    const COutputTargetList& GetOutputTargets() const { return m_targets; }
    vmSampleBlock& GetOwnBlock() { return m_ownBlock; }

private:
    COutputTargetList m_targets;
    COutputTarget m_defaultTarget;
    COutputTarget* m_pOutputSlot = nullptr;
    vmSampleBlock m_ownBlock;
    vmSampleBlock* m_pOutputBlock = nullptr;
};
