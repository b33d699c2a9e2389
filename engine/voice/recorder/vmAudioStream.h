#pragma once
// The audio thread's half of the recorder: each finished tick of the output bus is copied into a node of a
// fixed pool, and full nodes are handed to the writer thread in order. Nothing here allocates, locks, waits
// or touches a file while a recording runs: the pool is sized before it starts, and the hand-over is two
// counters (nodes handed over by the audio side, nodes given back by the writer). Node k lives in slot
// k % kNodeCount and is handed over exactly once: when the tick after it arrives, or when the recording ends.
//
// Threads: Reserve on the GUI thread while no recording runs. Begin and End on the GUI thread with the block
// excluded (the caller holds the program lock), End also on the audio thread inside the block (a sample-rate
// change). PutBlock on the audio thread, under the program lock. PeekNode, ReleaseNode, IsEnded and Refuse on
// the writer thread. Between two recordings the writer of the first is gone before Begin runs again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class vmSampleBlock;

// Up to kTicksPerNode ticks of stereo audio as the bus produced them (floats, left and right apart).
struct vmAudioStreamNode
{
    int framesPerTick = 0;
    int tickCount = 0;
    std::unique_ptr<float[]> pLeft;
    std::unique_ptr<float[]> pRight;

    std::size_t GetFrames() const { return static_cast<std::size_t>(tickCount) * framesPerTick; }
};

class vmAudioStream
{
public:
    // About half a second per node; the pool holds about eight seconds, the longest the writer may fall
    // behind (a stalled disk) before the recording has to end.
    static constexpr int kTicksPerNode = 500;
    static constexpr int kNodeCount = 16;

    enum class EndReason
    {
        kNone,
        kStopped,           // Stop was called
        kSampleRateChanged, // the ticks that follow would not match the file's rate
        kOverrun            // the writer fell kNodeCount nodes behind
    };

    vmAudioStream() = default;
    vmAudioStream(const vmAudioStream&) = delete;
    vmAudioStream& operator=(const vmAudioStream&) = delete;

    // Sizes the pool for ticks of framesPerTick frames and touches every page of it, so that the audio thread
    // never faults a page in. Keeps the pool when the size is the same. Throws std::bad_alloc when memory
    // runs out; the pool then counts as unsized.
    void Reserve(int framesPerTick);
    int GetReservedFramesPerTick() const { return m_framesPerTick; }
    // Starts appending at the next tick (or at the first tick that is not silent). The pool must be reserved.
    void Begin(bool waitForSound);
    // Hands the node being filled over as the last one (empty when nothing was recorded). Nothing when no
    // recording runs.
    void End(EndReason reason);

    // One finished tick. Audio thread.
    void PutBlock(const vmSampleBlock& block);

    // True from Begin until End; blocks are appended meanwhile unless the writer refused them.
    bool IsRecording() const { return m_recording.load(std::memory_order_relaxed); }

    // Writer thread: the oldest node handed over and not yet given back, or null.
    const vmAudioStreamNode* PeekNode() const;
    void ReleaseNode();
    // True once End has run. Read before draining the nodes: every node handed over before is then visible.
    bool IsEnded() const { return m_ended.load(std::memory_order_acquire); }
    EndReason GetEndReason() const { return m_endReason.load(std::memory_order_acquire); }
    // The writer stops taking nodes (its file failed or is full); the audio thread stops copying.
    void Refuse() { m_refused.store(true, std::memory_order_release); }

    // Nodes handed over since Begin (the last one included once the recording has ended).
    long long GetNodesHandedOver() const { return m_handedOver.load(std::memory_order_acquire); }

private:
    vmAudioStreamNode& Slot(long long node) { return m_pool[static_cast<std::size_t>(node % kNodeCount)]; }
    // Moves on to a fresh node once the current one is full; false when the writer still holds it.
    bool NextNode();

    vmAudioStreamNode m_pool[kNodeCount];
    int m_framesPerTick = 0;
    // The node being filled (audio side; changed only with the block excluded).
    long long m_current = 0;
    bool m_waitingForSound = false;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_ended{false};
    std::atomic<EndReason> m_endReason{EndReason::kNone};
    std::atomic<long long> m_handedOver{0};
    std::atomic<long long> m_released{0};
};
