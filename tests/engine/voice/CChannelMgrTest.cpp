// The voice manager renders its active voices in groups of up to four where it can; through the whole
// plug-in, with voices starting, releasing and fading out at different ticks (so the active list is now odd,
// now even, and changes while it is rendered), the output is what rendering voice after voice gives.

#include "engine/voice/CChannelMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/osc/CVco.h"
#include "support/AudioAnalysis.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kBlockFrames = 256;
constexpr int kTotalFrames = 22016; // half a second in whole blocks

// Sixteen staggered notes of at most 0.2 s on three saws through two resonant filters in series, gated by
// ADSR 1; oscillator 3 goes to filter 1 too, or straight to the output bus. Returns left then right.
std::vector<float> RenderStaggeredNotes(bool inGroups, bool thirdOscillatorToBus)
{
    auto plugin = testsupport::MakePlugIn();
    plugin->GetRandom().Seed(17u);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(kBlockFrames);
    plugin->resume();
    plugin->GetPolySynth()->GetChannelMgr().SetVoicesInGroups(inGroups);
    plugin->GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f);
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* pOscillator = plugin->GetOscillator(i);
        pOscillator->SetParameterValue(CVco::kOnOffId, 1.0f);
        pOscillator->SetParameterValue(CVco::kWaveId, static_cast<float>(CVco::kWaveSaw));
        pOscillator->SetParameterValue(CVco::kAdsrId, 0.0f);
        const bool toBus = thirdOscillatorToBus && i == 2;
        pOscillator->SetParameterValue(CVco::kOutputId,
                                       static_cast<float>(toBus ? CVco::kOutputBus : CVco::kOutputFilter1));
    }
    const int types[CPlugIn::kFilterCount] = {CVcf::kTypeLowPass24, CVcf::kTypeHighPass12};
    const float output[CPlugIn::kFilterCount] = {8.0f, 3.0f}; // "Filter 2", "Output"
    for (int i = 0; i < CPlugIn::kFilterCount; ++i)
    {
        CVcf* pFilter = plugin->GetFilter(i);
        pFilter->SetParameterValue(CVcf::kTypeId, static_cast<float>(types[i]));
        pFilter->SetParameterValue(CVcf::kResonanceId, 0.6f);
        pFilter->SetParameterValue(CVcf::kOutputId, output[i]);
    }

    std::vector<float> left(kBlockFrames), right(kBlockFrames), out;
    float* outputs[2] = {left.data(), right.data()};
    std::vector<float> rendered[2];
    for (int start = 0; start < kTotalFrames; start += kBlockFrames)
    {
        miditest::HostEvents events;
        for (int key = 0; key < 16; ++key)
        {
            const int on = 700 * key;
            const int off = on + 2000 + 400 * (key % 5);
            if (on >= start && on < start + kBlockFrames)
                events.Midi(on - start, 0x90, 40 + 3 * key, 100);
            if (off >= start && off < start + kBlockFrames)
                events.Midi(off - start, 0x80, 40 + 3 * key, 0);
        }
        plugin->processEvents(events.Get());
        plugin->processReplacing(nullptr, outputs, kBlockFrames);
        rendered[0].insert(rendered[0].end(), left.begin(), left.end());
        rendered[1].insert(rendered[1].end(), right.begin(), right.end());
    }
    out = rendered[0];
    out.insert(out.end(), rendered[1].begin(), rendered[1].end());
    return out;
}
} // namespace

TEST(CChannelMgr, VoicesInGroupsSoundAsVoiceAfterVoice)
{
    // Every oscillator into its voice's filters: the same sums in the same order, bit for bit.
    const std::vector<float> apart = RenderStaggeredNotes(false, false);
    ASSERT_GT(audiotest::Rms(apart), 0.01);
    EXPECT_EQ(RenderStaggeredNotes(true, false), apart);

    // An oscillator straight to the output bus adds there before the other voice's filters instead of
    // after them: the same sound, up to rounding.
    const std::vector<float> apartToBus = RenderStaggeredNotes(false, true);
    const std::vector<float> groupedToBus = RenderStaggeredNotes(true, true);
    ASSERT_EQ(groupedToBus.size(), apartToBus.size());
    const float peak = audiotest::PeakAbs(apartToBus);
    ASSERT_GT(peak, 0.01f);
    float largest = 0.0f;
    for (std::size_t i = 0; i < apartToBus.size(); ++i)
        largest = std::max(largest, std::fabs(groupedToBus[i] - apartToBus[i]));
    EXPECT_LE(largest, 1e-6f * peak);
}
