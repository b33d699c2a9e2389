#pragma once
// A filter module on its own for the filter tests: the effect variant (one channel, active from the start)
// reading a test-owned input block and adding into a test-owned output block, with the engine's noise as
// the test signal.

#include "engine/core/params/CParameter.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/voice/CNoise.h"
#include "engine/voice/filter/CVcf.h"
#include "engine/voice/filter/CVcfChannelStereo.h"
#include "support/TestEnv.h"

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
};

class FilterRig
{
public:
    explicit FilterRig(float rateHz = 44100.0f, bool fourLane = true) : m_env(testsupport::MakeEnv())
    {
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
