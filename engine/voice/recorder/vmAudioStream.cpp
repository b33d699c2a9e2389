/*
 * Passes ticks of stereo floats from the audio thread to the writer through a ring of preallocated
 * nodes. PutBlock fills the current slot; NextNode or End publishes it by raising m_handedOver,
 * whose release store pairs with the acquire load in PeekNode, so the writer sees the finished
 * samples. ReleaseNode raises m_released, which lets NextNode use that slot again. Both counters
 * only grow during a recording; the remainder picks the slot.
 */
#include "engine/voice/recorder/vmAudioStream.h"

#include "engine/core/signal/vmSampleBlock.h"

#include <algorithm>

void vmAudioStream::Reserve(int framesPerTick)
{
    if (framesPerTick == m_framesPerTick)
        return;
    const std::size_t samples = static_cast<std::size_t>(framesPerTick) * kTicksPerNode;
    // Until every node has its new size the pool counts as unsized (an allocation may fail half-way).
    m_framesPerTick = 0;
    for (vmAudioStreamNode& node : m_pool)
    {
        // Value-initialised: every page is written once here, not first on the audio thread.
        node.pLeft.reset(new float[samples]());
        node.pRight.reset(new float[samples]());
        node.framesPerTick = framesPerTick;
        node.tickCount = 0;
    }
    m_framesPerTick = framesPerTick;
}

void vmAudioStream::Begin(bool waitForSound)
{
    m_current = 0;
    Slot(0).tickCount = 0;
    m_handedOver.store(0, std::memory_order_relaxed);
    m_released.store(0, std::memory_order_relaxed);
    m_ended.store(false, std::memory_order_relaxed);
    m_refused.store(false, std::memory_order_relaxed);
    m_endReason.store(EndReason::kNone, std::memory_order_relaxed);
    m_waitingForSound = waitForSound;
    // With an unsized pool m_recording stays false, so PutBlock ignores every tick.
    m_recording.store(m_framesPerTick > 0, std::memory_order_release);
}

void vmAudioStream::End(EndReason reason)
{
    if (!m_recording.load(std::memory_order_relaxed))
        return;
    m_recording.store(false, std::memory_order_relaxed);
    // Counts the partly filled node too: with m_current at 3 the count becomes 4, and nodes 0 to 3
    // can be read.
    m_handedOver.store(m_current + 1, std::memory_order_release);
    m_endReason.store(reason, std::memory_order_relaxed);
    // Stored last: a writer that sees the end also sees the final count and the reason.
    m_ended.store(true, std::memory_order_release);
}

// With m_current at 15 and nothing released, 16 - 0 reaches kNodeCount and the move is refused;
// once node 0 is released, node 16 takes slot 0.
bool vmAudioStream::NextNode()
{
    // The slot after the current one is free once the writer gave back the node that used it last.
    if (m_current + 1 - m_released.load(std::memory_order_acquire) >= kNodeCount)
        return false;
    m_handedOver.store(m_current + 1, std::memory_order_release);
    ++m_current;
    Slot(m_current).tickCount = 0;
    return true;
}

void vmAudioStream::PutBlock(const vmSampleBlock& block)
{
    if (!m_recording.load(std::memory_order_relaxed) || m_refused.load(std::memory_order_acquire))
        return;
    if (block.GetSamplesPerTick() != m_framesPerTick)
    {
        End(EndReason::kSampleRateChanged);
        return;
    }
    if (m_waitingForSound)
    {
        if (block.IsSilent())
            return;
        m_waitingForSound = false;
    }
    if (Slot(m_current).tickCount == kTicksPerNode && !NextNode())
    {
        End(EndReason::kOverrun);
        return;
    }
    vmAudioStreamNode& node = Slot(m_current);
    const std::size_t offset = node.GetFrames();
    std::copy_n(block.GetLeft(), m_framesPerTick, node.pLeft.get() + offset);
    std::copy_n(block.GetRight(), m_framesPerTick, node.pRight.get() + offset);
    ++node.tickCount;
}

const vmAudioStreamNode* vmAudioStream::PeekNode() const
{
    const long long next = m_released.load(std::memory_order_relaxed);
    if (next >= m_handedOver.load(std::memory_order_acquire))
        return nullptr;
    return &m_pool[static_cast<std::size_t>(next % kNodeCount)];
}

void vmAudioStream::ReleaseNode()
{
    // Release order keeps the writer's reads of the node ahead of the audio thread refilling its
    // slot.
    m_released.fetch_add(1, std::memory_order_release);
}
