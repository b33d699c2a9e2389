#pragma once
// The effect slots without oscillators: a test source that reaches a slot (which switches the slot on, as
// a sounding oscillator would), and a slot fixture on a bare environment whose output goes to a capture
// block, so a test writes a tick into the slot's input and reads what the slot made of it.

#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/effects/CEffectMgr.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace effecttest
{
// Uniform noise in -1..1 from a xorshift state of the test's own (independent of the engine's
// generators); the state must not be 0.
inline float NextNoise(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state % 20001u) / 10000.0f - 1.0f;
}

// A source whose output leads to target: the signal-flow manager then switches the target on.
class FeedingSource : public CSignalFlowComponent
{
public:
    FeedingSource(CAEEnv* pEnv, CSignalFlowComponent* pTarget)
        : CSignalFlowComponent(pEnv, SFC_TYPE_SOURCE, "")
    {
        m_targets.Add(0, pTarget, 0, 1.0f);
        SetOutputTargets(&m_targets);
        SetOutputById(0);
    }

private:
    COutputTargetList m_targets;
};

// Stereo audio as two vectors.
struct Stereo
{
    explicit Stereo(int frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    int Frames() const { return static_cast<int>(left.size()); }
    std::vector<float> left;
    std::vector<float> right;
};

// Independent noise on both channels.
inline Stereo Noise(int frames, float amplitude, std::uint32_t seed = 88172645u)
{
    Stereo s(frames);
    for (int i = 0; i < frames; ++i)
    {
        s.left[i] = amplitude * NextNoise(seed);
        s.right[i] = amplitude * NextNoise(seed);
    }
    return s;
}

class SlotFixture
{
public:
    // reached: a source leads to the slot, so it is on. withSourceList: the slot gets a source list (with
    // " --- " alone), so it builds the effects whose parameters carry modulation units.
    explicit SlotFixture(float rateHz = 48000.0f, bool reached = true, bool withSourceList = false)
    {
        sources.Add(" --- ", nullptr, 0);
        env = testsupport::MakeEnv();
        testsupport::ApplySampleRate(*env, rateHz);
        capture = std::make_unique<CSignalFlowComponent>(env.get(), SFC_TYPE_DRAIN, "");
        // Owned by the container manager.
        slot = new CEffectMgr(env.get(), 151, CEffectMgr::kSlotLayout, withSourceList ? &sources : nullptr,
                              nullptr);
        targets.Add(0, capture.get(), 0, 1.0f);
        slot->ConnectOutputs(&targets);
        if (reached)
            source = std::make_unique<FeedingSource>(env.get(), slot);
    }

    int SamplesPerTick() const { return env->GetSampleRateInfo().GetSamplesPerTick(); }

    // Renders the input tick by tick (its length rounded up to whole ticks) and returns what reached the
    // capture block. The scheduler runs as in the block loop, so smoothed parameters move.
    Stereo Render(const Stereo& input)
    {
        const int n = SamplesPerTick();
        const int ticks = (input.Frames() + n - 1) / n;
        Stereo output(ticks * n);
        for (int tick = 0; tick < ticks; ++tick)
        {
            slot->ClearInputBlocks();
            vmSampleBlock& in = *slot->GetInputBlock(0);
            vmSampleBlock& out = *capture->GetInputBlock(0);
            out.Clear();
            for (int i = 0; i < n; ++i)
            {
                const int frame = tick * n + i;
                in.GetLeft()[i] = frame < input.Frames() ? input.left[frame] : 0.0f;
                in.GetRight()[i] = frame < input.Frames() ? input.right[frame] : 0.0f;
            }
            {
                wxCriticalSectionLocker lock(env->GetProgramLock());
                slot->Process();
            }
            std::copy(out.GetLeft(), out.GetLeft() + n, output.left.begin() + tick * n);
            std::copy(out.GetRight(), out.GetRight() + n, output.right.begin() + tick * n);
            env->GetScheduler()->Advance(n);
        }
        return output;
    }

    Stereo RenderSilence(int frames) { return Render(Stereo(frames)); }
    // Long enough for smoothed parameters to reach their values.
    void Settle() { RenderSilence(300 * SamplesPerTick()); }

    void SetType(int type) { slot->GetTypeParameter()->SetValue(static_cast<float>(type)); }

    // Outlives the slot, whose units hold on to it.
    CModulationSourceList sources;
    std::unique_ptr<testsupport::CTestEnv> env;
    std::unique_ptr<CSignalFlowComponent> capture;
    CEffectMgr* slot = nullptr;
    std::unique_ptr<FeedingSource> source;
    COutputTargetList targets;
};
} // namespace effecttest
