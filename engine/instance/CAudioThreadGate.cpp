#include "engine/instance/CAudioThreadGate.h"

#include "engine/core/services/vmFadeOut.h"

#include <algorithm>
#include <chrono>

namespace
{
// A holder waits for the fade at most this long beyond the fade and two blocks: a host that stops rendering
// in the middle of a fade must not stall its own thread.
constexpr float kFadeWaitMarginMs = 20.0f;
constexpr float kMaxFadeWaitMs = 250.0f;
constexpr auto kPollInterval = std::chrono::microseconds(250);
} // namespace

// ---- Audio thread --------------------------------------------------------------------------------------

CAudioThreadGate::BlockScope::BlockScope(CAudioThreadGate& gate) : m_gate(gate), m_mode(gate.BeginBlock()) {}

CAudioThreadGate::BlockScope::~BlockScope()
{
    m_gate.EndBlock();
}

CAudioThreadGate::EBlock CAudioThreadGate::BeginBlock()
{
    m_audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Sequentially consistent on both sides: either this block sees a holder's state, or the holder sees
    // this block in flight and waits for its end.
    m_blockInFlight.store(true);
    m_blockClock.BeginBlock();
    switch (m_state.load())
    {
    case kOpen:
        m_fadeGain = 1.0f;
        return EBlock::kRender;
    case kFading:
        return EBlock::kFadeOut;
    default:
        return EBlock::kSilent;
    }
}

void CAudioThreadGate::EndBlock()
{
    m_blockClock.EndBlock();
    m_blockInFlight.store(false);
}

void CAudioThreadGate::BlockScope::FadeOutput(float** outputs, int channels, int frames, float sampleRate)
{
    if (m_mode != EBlock::kFadeOut || frames <= 0)
        return;
    const float step = 1000.0f / (kFadeMs * std::max(sampleRate, 1.0f));
    // Every channel takes the same ramp from where the fade stands; without a buffer the fade still passes.
    float gain = std::max(m_gate.m_fadeGain - step * static_cast<float>(frames), 0.0f);
    for (int channel = 0; channel < channels; ++channel)
    {
        if (outputs[channel] != nullptr)
            gain = FadeOutScalar(outputs[channel], frames, m_gate.m_fadeGain, step);
    }
    m_gate.m_fadeGain = gain;
    if (gain <= 0.0f)
    {
        int fading = kFading;
        m_gate.m_state.compare_exchange_strong(fading, kHeld);
    }
}

// ---- Holders -------------------------------------------------------------------------------------------

bool CAudioThreadGate::CanFade() const
{
    // Only a block can fade: none comes while the host has the instance suspended, and none while the
    // caller is itself the thread that renders (it is here, not in a block).
    return IsRendering() && !IsAudioThread();
}

void CAudioThreadGate::Hold(float blockMs)
{
    bool fade = false;
    {
        const std::lock_guard<std::mutex> lock(m_holdLock);
        if (m_holders++ == 0)
        {
            fade = CanFade();
            m_state.store(fade ? kFading : kHeld);
        }
        else
            fade = m_state.load() == kFading;
    }
    if (fade)
        WaitForFade(blockMs);
    {
        // A fade that did not end in time (the host stopped rendering) ends here, as a cut.
        const std::lock_guard<std::mutex> lock(m_holdLock);
        m_state.store(kHeld);
    }
    WaitForBlockInFlight();
}

void CAudioThreadGate::Release()
{
    const std::lock_guard<std::mutex> lock(m_holdLock);
    if (m_holders > 0 && --m_holders == 0)
        m_state.store(kOpen);
}

void CAudioThreadGate::WaitForFade(float blockMs)
{
    const float boundMs =
        std::min(kFadeMs + 2.0f * std::max(blockMs, 0.0f) + kFadeWaitMarginMs, kMaxFadeWaitMs);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(static_cast<long long>(boundMs * 1000.0f));
    while (m_state.load() == kFading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
}

void CAudioThreadGate::WaitForBlockInFlight()
{
    // A block that started before the gate closed ends within its own time; a block that starts now finds
    // the gate held and leaves at once. A hold from inside a block (the audio thread's own) has nothing to
    // wait for.
    if (IsAudioThread())
        return;
    while (m_blockInFlight.load())
        std::this_thread::yield();
}
