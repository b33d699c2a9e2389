// The formant effect on audio the plug-in renders through processReplacing: oscillator 1 plays the engine's
// white noise into effect slot 1, which sends to the output. Each vowel is compared with the slot passing
// the noise through (" --- ") on the same noise (two instances whose generators are seeded alike).

#include "engine/effects/CEffectMgr.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/effects/formant/CFormantChannel.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/lfo/CLfo.h"
#include "support/AudioAnalysis.h"

#include "FormantTestSupport.h"

#include "../../voice/osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kRate = 44100.0f;
constexpr unsigned kNoiseSeed = 20261213u;
constexpr float kNoiseGain = 0.3f;
// Oscillator 1's "Output" choice for effect slot 1, and the slot's for the output bus.
constexpr float kOscToEffect1 = 2.0f;
constexpr float kSlot1ToOutput = 1.0f;

struct SlotSettings
{
    int type = CEffectMgr::kTypeFormant;
    int vowelL = 0;
    int vowelR = 0;
    float dryWet = 1.0f;
};

float VowelValue(int vowel)
{
    return (static_cast<float>(vowel) + 0.5f) / 5.0f;
}

// Noise into slot 1, the slot to the output, a note held; the first tenth of a second is dropped.
class FormantRig
{
public:
    explicit FormantRig(const SlotSettings& s)
    {
        CPlugIn& plugIn = m_rig.PlugIn();
        // Same seed, then a rate change and back: the noise buffer is drawn anew from the seeded generator.
        plugIn.GetRandom().Seed(kNoiseSeed);
        testsupport::ApplySampleRate(plugIn, 48000.0f);
        testsupport::ApplySampleRate(plugIn, kRate);
        m_rig.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveNoise));
        m_rig.Set(0, CVco::kGainId, kNoiseGain);
        m_rig.Set(0, CVco::kOutputId, kOscToEffect1);
        CEffectMgr& slot = Slot();
        slot.SetParameterValue(CEffectMgr::kOutputId, kSlot1ToOutput);
        CFormant& formant = *slot.GetFormant();
        formant.SetParameterValue(CFormant::kVowelLId, VowelValue(s.vowelL));
        formant.SetParameterValue(CFormant::kVowelRId, VowelValue(s.vowelR));
        formant.SetParameterValue(CFormant::kDryWetId, s.dryWet);
        slot.SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(s.type));
        m_rig.NoteOn(60);
        m_rig.Flush();
        m_rig.Render(static_cast<int>(kRate / 10));
    }

    CEffectMgr& Slot() { return *m_rig.PlugIn().GetEffectSlot(0); }
    osctest::OscPlugIn& Rig() { return m_rig; }

private:
    osctest::OscPlugIn m_rig;
};
} // namespace

TEST(FormantPlugIn, StrongestBandOfEachVowelAndDryWetZeroAsThePlainSlot)
{
    constexpr int kFft = 8192;
    const int frames = static_cast<int>(kRate);
    SlotSettings plain;
    plain.type = CEffectMgr::kTypeNone;
    const osctest::Stereo dry = FormantRig(plain).Rig().Render(frames);
    ASSERT_GT(audiotest::Rms(dry.left), 0.01);
    for (int vowel = 0; vowel < 5; ++vowel)
    {
        SlotSettings s;
        s.vowelL = vowel;
        s.vowelR = (vowel + 3) % 5;
        const osctest::Stereo wet = FormantRig(s).Rig().Render(frames);
        const double leftHz =
            formanttest::StrongestBandHz(audiotest::ResponseDb(dry.left, wet.left, kFft), kFft, kRate);
        const double rightHz =
            formanttest::StrongestBandHz(audiotest::ResponseDb(dry.right, wet.right, kFft), kFft, kRate);
        EXPECT_NEAR(leftHz / formanttest::kStrongestFormantHz[vowel], 1.0, 0.015) << vowel;
        EXPECT_NEAR(rightHz / formanttest::kStrongestFormantHz[s.vowelR], 1.0, 0.015) << s.vowelR;
    }

    // All dry, the formant is the plain slot to the bit.
    SlotSettings allDry;
    allDry.vowelL = 3;
    allDry.dryWet = 0.0f;
    const osctest::Stereo unfiltered = FormantRig(allDry).Rig().Render(frames);
    EXPECT_EQ(unfiltered.left, dry.left);
    EXPECT_EQ(unfiltered.right, dry.right);
}

TEST(FormantPlugIn, LfoThroughTheVowelUnitSwitchesTheVowelOverTime)
{
    // LFO 1 as a 2 Hz square moves "Vowel L" from the middle of the range to either end: A and U by turns.
    SlotSettings s;
    s.vowelL = 2;
    FormantRig rig(s);
    CPlugIn& plugIn = rig.Rig().PlugIn();
    CFormant& formant = *rig.Slot().GetFormant();
    formant.SetParameterValue(CFormant::kVowelLId, 0.5f);
    CModulationUnit& unit = *formant.GetUnit(0);
    unit.SetParameterValue(CModulationUnit::kModeId, 0.0f);
    unit.SetParameterValue(CModulationUnit::kAmountId, 1.0f);
    unit.SetParameterValue(CModulationUnit::kSource1Id, 1.0f); // "LFO 1"
    ASSERT_TRUE(unit.IsActive());
    CLfo& lfo = *plugIn.GetLfo(0);
    lfo.SetParameterValue(CLfo::kWaveId, static_cast<float>(CLfo::kWaveSquare));
    lfo.SetParameterValue(CLfo::kRateId, 2.0f);

    // The vowel in force block by block, and the audio of those blocks.
    constexpr int kBlock = 441;
    constexpr int kBlocks = 150;
    std::vector<int> vowels;
    std::vector<float> audio;
    const CFilterFormantMorphable& left = formant.GetEffectChannel()->GetLeftFilter();
    for (int block = 0; block < kBlocks; ++block)
    {
        const osctest::Stereo out = rig.Rig().Render(kBlock);
        audio.insert(audio.end(), out.left.begin(), out.left.end());
        vowels.push_back(left.IsFading() ? -1 : left.GetSoundingVowel());
    }
    int changes = 0;
    for (std::size_t i = 1; i < vowels.size(); ++i)
        changes += vowels[i] != vowels[i - 1] && vowels[i] >= 0 ? 1 : 0;
    EXPECT_GE(changes, 4);
    EXPECT_NE(std::find(vowels.begin(), vowels.end(), 0), vowels.end());
    EXPECT_NE(std::find(vowels.begin(), vowels.end(), 4), vowels.end());

    // Heard: in every stretch of 10 blocks on one vowel, A has its energy near 800 Hz, U near 320 Hz.
    constexpr int kFft = 1024;
    int heard = 0;
    for (std::size_t first = 0; first + 10 <= vowels.size(); first += 10)
    {
        const int vowel = vowels[first];
        if ((vowel != 0 && vowel != 4) || !std::all_of(vowels.begin() + first, vowels.begin() + first + 10,
                                                       [&](int v) { return v == vowel; }))
            continue;
        const std::vector<float> stretch = audiotest::Slice(audio, first * kBlock, (first + 10) * kBlock);
        const std::vector<double> power = audiotest::WelchPowerSpectrum(stretch, kFft);
        const auto band = [&](double lowHz, double highHz)
        {
            double sum = 0.0;
            for (std::size_t bin = 0; bin < power.size(); ++bin)
            {
                const double hz = audiotest::BinFrequency(static_cast<int>(bin), kFft, kRate);
                sum += hz >= lowHz && hz <= highHz ? power[bin] : 0.0;
            }
            return sum;
        };
        const double aOverU = audiotest::ToDb(std::sqrt(band(700.0, 900.0) / band(260.0, 380.0)));
        if (vowel == 0)
            EXPECT_GT(aOverU, 6.0) << first;
        else
            EXPECT_LT(aOverU, -6.0) << first;
        ++heard;
    }
    EXPECT_GE(heard, 3);
}
