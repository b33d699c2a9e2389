#pragma once
// Keeps the audio thread away from the engine while a host thread rebuilds what a block reads (a program
// load, a sample-rate change), without the audio thread ever waiting for it.
//
// A host thread that holds the gate first lets the audio thread fade the sound out over a few milliseconds
// (a step to silence is a click), then the audio thread writes silence without touching the engine until the
// last holder lets go. Holding returns once no block renders the engine, so the holder owns every piece of
// the engine's state; it waits at most the fade plus a couple of blocks (when no block comes, because the
// host renders on the calling thread or not at all, it waits only for a block in flight to end).
//
// Threads: BlockScope on the audio thread, one block at a time; Hold and Release on any other thread (or on
// the audio thread between blocks, which then holds at once without a fade). The audio thread's side uses
// atomics only: it never locks, waits or allocates.

#include "engine/core/services/vmBlockClock.h"

#include <atomic>
#include <mutex>
#include <thread>

class CAudioThreadGate
{
public:
    // Long enough that the fall is no click, short enough that a program change still feels immediate.
    static constexpr float kFadeMs = 5.0f;

    // What a block may do, decided at its start.
    enum class EBlock
    {
        kRender,  // the engine renders as usual
        kFadeOut, // the engine renders, and the block fades its output towards silence
        kSilent   // the engine is held: silence, without touching it
    };

    // Brackets one block on the audio thread. Render() says what the block may do; after rendering, the
    // block calls FadeOutput on what it wrote.
    class BlockScope
    {
    public:
        explicit BlockScope(CAudioThreadGate& gate);
        ~BlockScope();
        BlockScope(const BlockScope&) = delete;
        BlockScope& operator=(const BlockScope&) = delete;

        EBlock GetMode() const { return m_mode; }
        // Ramps the block's output down from where the fade stands, silence after its end; the gate is held
        // once the fade has reached silence. Does nothing unless the block's mode is kFadeOut.
        void FadeOutput(float** outputs, int channels, int frames, float sampleRate);

    private:
        CAudioThreadGate& m_gate;
        EBlock m_mode;
    };

    // The host's suspend and resume: a suspended instance renders nothing, so holding it needs no fade.
    void SetRendering(bool rendering) { m_rendering.store(rendering); }
    // Fades out (when a block may come to do it) and waits until no block renders the engine. Nests, and
    // several threads may hold at once. `blockMs` is the host's block length, for the wait's bound.
    void Hold(float blockMs);
    void Release();
    bool IsHeld() const { return m_state.load() == kHeld; }
    // The thread that rendered the last block; changes made on it need not be handed over.
    bool IsAudioThread() const
    {
        return m_audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // The edges of the blocks, for the writers of tables blocks read (vmPublishedTable).
    const vmBlockClock& GetBlockClock() const { return m_blockClock; }
    // Blocks come: the host has resumed the instance and rendered since it was made.
    bool IsRendering() const
    {
        return m_rendering.load() && m_audioThread.load(std::memory_order_relaxed) != std::thread::id();
    }

    // Holds the gate for its lifetime.
    class HoldScope
    {
    public:
        HoldScope(CAudioThreadGate& gate, float blockMs) : m_gate(gate) { m_gate.Hold(blockMs); }
        ~HoldScope() { m_gate.Release(); }
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;

    private:
        CAudioThreadGate& m_gate;
    };

private:
    enum EState
    {
        kOpen,
        kFading,
        kHeld
    };

    EBlock BeginBlock();
    void EndBlock();
    bool CanFade() const;
    void WaitForFade(float blockMs);
    void WaitForBlockInFlight();

    std::atomic<int> m_state{kOpen};
    std::atomic<bool> m_blockInFlight{false};
    vmBlockClock m_blockClock;
    std::atomic<bool> m_rendering{false};
    std::atomic<std::thread::id> m_audioThread{};
    // Where the fade stands, 1 to 0: the audio thread's alone (reset whenever a block finds the gate open).
    float m_fadeGain = 1.0f;
    // Host threads only: the holders' count and the state changes they make.
    std::mutex m_holdLock;
    int m_holders = 0;
};
