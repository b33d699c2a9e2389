#pragma once
// A filter module on its own for the filter tests: the effect variant (one channel, active from the start)
// reading a test-owned input block and adding into a test-owned output block, with the engine's noise as
// the test signal.

#include "engine/core/params/CParameter.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/dsp/CNoise.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/voice/filter/CVcfChannelStereo.h"
#include "support/AudioAnalysis.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace filtertest
{
struct Settings
{
    int type = CVcf::kTypeLowPass12;
    float cutoff = 0.5f;
    float resonance = 0.0f;
    float saturation = 0.0f;
    float width = 0.15f;
    float sense = 0.0f;
    int note = 60; // for the tests that play through the plug-in
};

constexpr double kRate = 44100.0;
constexpr int kFftSize = 4096;

// The low and high passes at a nominal 1 kHz, measured by `measure` (Settings -> response in dB against
// "Off"): the corner 3 dB below the passband, the slope an octave up, and the passband at drive 0.8.
template <class Measure> void ExpectCornersAtNominal1kHz(Measure measure)
{
    struct Case
    {
        int type;
        double cornerHz;
        double cornerTolHz;
        double at2kHzDb; // relative to the passband; 0: not checked
    };
    // High passes sit about 35 % above their nominal corner: the programs were voiced that way.
    const Case cases[] = {
        {CVcf::kTypeLowPass12, 1000.0, 30.0, -12.4},
        {CVcf::kTypeLowPass24, 1000.0, 30.0, -24.3},
        {CVcf::kTypeHighPass12, 1353.0, 40.0, 0.0},
        {CVcf::kTypeHighPass24, 1353.0, 40.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Settings s;
        s.type = c.type;
        s.cutoff = FrequencyToNorm(1000.0f);
        const std::vector<double> r = measure(s);
        const bool lowPass = (c.type & 0xF) == CVcfChannelStereo::kLowPass;
        const double passDb = lowPass ? audiotest::MeanDb(r, 60.0, 250.0, kFftSize, kRate)
                                      : audiotest::MeanDb(r, 12000.0, 18000.0, kFftSize, kRate);
        EXPECT_NEAR(passDb, audiotest::ToDb(0.8), 0.1);
        EXPECT_NEAR(audiotest::CrossingHz(r, passDb - 3.0, lowPass ? 300.0 : 200.0, kFftSize, kRate),
                    c.cornerHz, c.cornerTolHz);
        if (c.at2kHzDb != 0.0)
        {
            EXPECT_NEAR(audiotest::ResponseAt(r, 2000.0, kFftSize, kRate) - passDb, c.at2kHzDb, 1.5);
        }
    }
}

constexpr unsigned kNoiseSeed = 20261212u;

class FilterRig
{
public:
    explicit FilterRig(float rateHz = 44100.0f, bool fourLane = true) : m_env(testsupport::MakeEnv())
    {
        // The environment seeds its generator from the clock: seed it alike in every rig and let a rate
        // change draw the noise buffer anew, so every rig plays the same noise.
        m_env->GetRandom().Seed(kNoiseSeed);
        testsupport::ApplySampleRate(*m_env, rateHz == 48000.0f ? 44100.0f : 48000.0f);
        testsupport::ApplySampleRate(*m_env, rateHz);
        m_input = std::make_unique<vmSampleBlock>(m_env.get());
        m_output = std::make_unique<vmSampleBlock>(m_env.get());
        CEffectSlotLink link;
        link.pEnv = m_env.get();
        link.pInputBlock = m_input.get();
        // Owned by the container manager.
        m_pFilter =
            new CVcf(link, 151 * 256 + CVcf::kEffectChildIndex, CVcf::kEffectLayout, nullptr, nullptr);
        m_pFilter->SetOutputBlock(m_output.get());
        m_pChannel = m_pFilter->GetEffectChannel();
        m_pChannel->SetFourLane(fourLane);
    }

    void Apply(const Settings& s)
    {
        Set(CVcf::kTypeId, static_cast<float>(s.type));
        Set(CVcf::kCutoffLId, s.cutoff);
        Set(CVcf::kCutoffRId, s.cutoff);
        Set(CVcf::kResonanceId, s.resonance);
        Set(CVcf::kSaturationId, s.saturation);
        Set(CVcf::kWidthId, s.width);
        Set(CVcf::kSenseId, s.sense);
    }
    void Set(int id, float value) { m_pFilter->GetParameterById(id)->SetValue(value); }

    int TickFrames() const { return m_input->GetSamplesPerTick(); }

    // Renders whole ticks of a stereo input; the output has the input's length rounded down to ticks.
    void Render(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
                std::vector<float>& outRight)
    {
        const int n = TickFrames();
        const std::size_t ticks = left.size() / static_cast<std::size_t>(n);
        outLeft.assign(ticks * n, 0.0f);
        outRight.assign(ticks * n, 0.0f);
        for (std::size_t t = 0; t < ticks; ++t)
        {
            for (int i = 0; i < n; ++i)
            {
                m_input->GetLeft()[i] = left[t * n + i];
                m_input->GetRight()[i] = right[t * n + i];
            }
            m_output->Clear();
            m_pChannel->Process();
            for (int i = 0; i < n; ++i)
            {
                outLeft[t * n + i] = m_output->GetLeft()[i];
                outRight[t * n + i] = m_output->GetRight()[i];
            }
        }
    }

    // Frames of the engine's white noise (the generator seeded alike in every rig), scaled.
    std::vector<float> Noise(std::size_t frames, float scale, int voice = 0)
    {
        CNoise* pNoise = m_env->GetNoise();
        CNoiseReader reader = pNoise->GetReader(voice);
        std::vector<float> noise(frames);
        const int n = TickFrames();
        for (std::size_t start = 0; start + n <= frames; start += n)
            pNoise->Fetch(reader, noise.data() + start, n);
        for (float& v : noise)
            v *= scale;
        return noise;
    }

    CAEEnv& Env() { return *m_env; }
    CVcf& Filter() { return *m_pFilter; }
    CVcfChannelStereo& Channel() { return *m_pChannel; }
    vmSampleBlock& Output() { return *m_output; }
    vmSampleBlock& Input() { return *m_input; }

private:
    std::unique_ptr<testsupport::CTestEnv> m_env;
    std::unique_ptr<vmSampleBlock> m_input;
    std::unique_ptr<vmSampleBlock> m_output;
    CVcf* m_pFilter = nullptr;
    CVcfChannelStereo* m_pChannel = nullptr;
};
} // namespace filtertest
