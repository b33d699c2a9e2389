// The oscillator module: what the host sees of it, how programs of older versions are read, and the global
// settings and the pitch wheel that reach its channels.

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/voice/osc/CVcoChannel.h"

#include "OscTestSupport.h"
#include "support/AudioAnalysis.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Checks the oscillator module through a plug-in instance, from its parameter layout down to the
// frequencies and samples of its voice channels. The sound tests use OscPlugIn, which starts with
// only the first oscillator on and routed straight to the output; they change a parameter, render
// at least one tick and then read the channel or the bus. The program and ADSR tests work on a
// bare plug-in and drive the oscillator with parameter values and program events, without
// rendering. Each test builds its own instance, but settings made within a test carry over to its
// later steps unless they are put back.
TEST(CVco, HostSeesNineParametersOfEachOscillatorAfterTheProgramParametersAndTheLfos)
{
    osctest::OscPlugIn synth;
    CParamContainerMgr& manager = *synth.PlugIn().GetParamContainerMgr();
    // The order here is the order in which the host must see the parameters, and names runs
    // parallel to it. "Depth" occurs twice, so only the id tells the modulation depth from the mix
    // depth.
    const int ids[] = {CVco::kModDepthId, CVco::kMixDepthId, CVco::kTuneId,   CVco::kGlideId, CVco::kPanId,
                       CVco::kGainId,     CVco::kHalfsId,    CVco::kHalfs2Id, CVco::kTune2Id};
    const char* names[] = {"Depth", "Depth", "Tune",      "Gliding", "Panning",
                           "Gain",  "Halfs", "Halfs 2nd", "Tune 2nd"};
    constexpr int kExported = 9;
    // The four LFOs, built before the oscillators, export four parameters each.
    const int first = CPlugIn::kProgramParameterCount + 4 * 4;
    for (int osc = 0; osc < CPlugIn::kOscillatorCount; ++osc)
    {
        for (int i = 0; i < kExported; ++i)
        {
            // The parameters lie oscillator by oscillator, nine in a row: "Tune" (i = 2) of the
            // second oscillator (osc = 1) is expected at first + 9 + 2 = first + 11.
            const int index = first + osc * kExported + i;
            const CParameter* pParameter = manager.GetAutomatableParameter(index);
            ASSERT_NE(pParameter, nullptr);
            EXPECT_EQ(pParameter->GetContainer()->GetId(), CVco::kFirstContainerId + osc);
            EXPECT_EQ(pParameter->GetId(), ids[i]) << "host index " << index;
            EXPECT_EQ(pParameter->GetName(), names[i]) << "host index " << index;
        }
        // Stored with programs but not the host's: the shaper choice and its depth, the sample name, and
        // "Freq." and "Noise", which change nothing in the sound.
        for (const int id :
             {CVco::kShaperId, CVco::kShaperDepthId, CVco::kSampleNameId, CVco::kFreqId, CVco::kNoiseId})
        {
            const CParameter* pParameter = synth.Osc(osc).FindParameter(id);
            ASSERT_NE(pParameter, nullptr) << id;
            EXPECT_EQ(pParameter->GetAutomatableIndex(), -1) << id;
            EXPECT_GE(pParameter->GetStorageIndex(), 0) << id;
        }
    }
    // "Shaper" offers none and the three shapers by their container ids.
    const CParameter* pShaper = synth.Osc(1).FindParameter(CVco::kShaperId);
    EXPECT_EQ(pShaper->GetName(), "Shaper");
    EXPECT_EQ(synth.Osc(1).FindParameter(CVco::kShaperDepthId)->GetName(), "Depth");
    const CParamOptionList* pShapers = pShaper->GetValueList();
    ASSERT_NE(pShapers, nullptr);
    constexpr int kOrdinary = CParamOptionList::kOrdinaryOnly;
    ASSERT_EQ(pShapers->GetCount(kOrdinary), 4);
    EXPECT_EQ(pShapers->GetEntry(0, kOrdinary)->m_name, "---");
    EXPECT_EQ(pShapers->GetEntry(0, kOrdinary)->m_valueId, 0);
    EXPECT_EQ(pShapers->GetEntry(3, kOrdinary)->m_name, "3");
    EXPECT_EQ(pShapers->GetEntry(3, kOrdinary)->m_longName, "Wave Shaper 3");
    // Entry 0 is taken by "---", so the third shaper stands at entry 3 but carries index 2: 49 *
    // 256 + 2 = 12546.
    EXPECT_EQ(pShapers->GetEntry(3, kOrdinary)->m_valueId, 49 * 256 + 2);
    // The fixed-target units store under (module id + 50) x 256 + their index.
    const int units[][2] = {{CVco::kModDepthId, 0}, {CVco::kTuneId, 2},        {CVco::kGlideId, 3},
                            {CVco::kPanId, 4},      {CVco::kGainId, 5},        {CVco::kHalfsId, 6},
                            {CVco::kNoiseId, 7},    {CVco::kMixDepthId, 9},    {CVco::kHalfs2Id, 20},
                            {CVco::kTune2Id, 21},   {CVco::kShaperDepthId, 8}, {CVco::kAdsrInUseId, 8}};
    for (const auto& unit : units)
    {
        ASSERT_NE(synth.Osc(2).GetUnit(unit[0]), nullptr) << unit[0];
        // For this oscillator the base is 93 * 256 = 23808, so "Tune" with index 2 gives 23810.
        // The shaper depth and the ADSR choice share index 8, so both parameter ids must lead to a
        // unit with the same id.
        EXPECT_EQ(synth.Osc(2).GetUnit(unit[0])->GetId(), (43 + 50) * 256 + unit[1]) << unit[0];
    }
    EXPECT_EQ(synth.Osc(0).CParamContainer::GetName(), "OSC 1");
    EXPECT_EQ(synth.Osc(2).GetHelpLink(), "/oscillators");
}

TEST(CVco, OldProgramsMoveCustomWavesAndMixModes)
{
    auto plugIn = testsupport::MakePlugIn(true);
    CVco& osc = *plugIn->GetOscillator(1);
    CParameter* pWave = osc.FindParameter(CVco::kWaveId);
    // Version 300 is the last whose wave 7 is moved, to 102; from 301 on the number is taken as it
    // stands.
    EXPECT_EQ(osc.ConvertProgramValue(7.0f, pWave, 300), 102.0f);
    EXPECT_EQ(osc.ConvertProgramValue(7.0f, pWave, 301), 7.0f);
    // Wave 2 keeps its number even from version 200, but the conversion must leave a line in the
    // log, which the next check looks for.
    EXPECT_EQ(osc.ConvertProgramValue(2.0f, pWave, 200), 2.0f);
    EXPECT_NE(enginetest::CurrentLog(*plugIn).find("CVco::ConvertProgramValue(Wave, version <= 200"),
              std::string::npos);

    // An old program with "Ring" in "Mod Type", whether its depth comes before or after the mode.
    for (const bool depthFirst : {true, false})
    {
        // The two program events bracket the load. Mode and depth may arrive in either order
        // between them, so the result is read only after the closing event: mode 40 and depth 0.6
        // have then gone to the mix side, and the modulation side is back at 0.
        osc.OnEvent(kEventProgramChanging, 0, nullptr);
        if (depthFirst)
            osc.SetParameterValue(CVco::kModDepthId, 0.6f);
        osc.SetParameterValue(CVco::kModTypeId, 40.0f);
        if (!depthFirst)
            osc.SetParameterValue(CVco::kModDepthId, 0.6f);
        osc.OnEvent(kEventProgramChanged, 0, nullptr);
        EXPECT_EQ(osc.FindParameter(CVco::kModTypeId)->GetValue(), 0.0f) << depthFirst;
        EXPECT_EQ(osc.FindParameter(CVco::kMixTypeId)->GetValue(), 40.0f) << depthFirst;
        EXPECT_FLOAT_EQ(osc.FindParameter(CVco::kMixDepthId)->GetValue(), 0.6f) << depthFirst;
        EXPECT_EQ(osc.FindParameter(CVco::kModDepthId)->GetValue(), 0.0f) << depthFirst;
        // Clears the mix side between passes; otherwise the second pass would find 40 and 0.6 left
        // by the first, and those two checks would hold even if nothing had been moved.
        osc.SetParameterValue(CVco::kMixTypeId, 0.0f);
        osc.SetParameterValue(CVco::kMixDepthId, 0.0f);
    }
    // Outside a program load a depth is just a depth.
    osc.SetParameterValue(CVco::kModDepthId, 0.4f);
    EXPECT_FLOAT_EQ(osc.FindParameter(CVco::kModDepthId)->GetValue(), 0.4f);
}

TEST(CVco, GlobalSettingsAndTheWheelReachTheChannels)
{
    osctest::OscPlugIn synth;
    // OscPlugIn switches these two off, and the detune check below reads the frequency of all
    // three.
    for (int i = 1; i < 3; ++i)
        synth.Set(i, CVco::kOnOffId, 1.0f);
    synth.NoteOn(45); // 110 Hz
    synth.RenderVoices(2);
    // Taken once the note has started, the cursor gives the index of its voice, which is the same
    // in every oscillator. No further note is played, so it stays good for the whole test.
    const int voice = synth.PlugIn().GetPolySynth()->GetChannelMgr().GetCursor();
    const auto freq = [&](int osc) { return synth.Osc(osc).GetChannel(voice)->GetFrequency(); };

    synth.Global(CGlobalParamMgr::kDetuneId, 1.0f);
    synth.RenderVoices(1);
    // Full detune shifts by fixed amounts in Hz, -1.4, -0.1 and +1.5, which add up to zero.
    EXPECT_NEAR(freq(0), 110.0f - 1.4f, 1e-3f);
    EXPECT_NEAR(freq(1), 110.0f - 0.1f, 1e-3f);
    EXPECT_NEAR(freq(2), 110.0f + 1.5f, 1e-3f);
    synth.Global(CGlobalParamMgr::kDetuneId, 0.0f);

    synth.Global(CGlobalParamMgr::kPitchId, 2.0f);
    synth.RenderVoices(1);
    // "Pitch" acts as a factor on the frequency: 2 turns 110 Hz into 220 Hz. It goes back to 1
    // afterwards because the later expectations start from 110 Hz.
    EXPECT_NEAR(freq(0), 220.0f, 1e-3f);
    synth.Global(CGlobalParamMgr::kPitchId, 1.0f);

    // "Wheel Range" "12": full deflection bends an octave each way; "0" makes the wheel inert.
    synth.Global(CGlobalParamMgr::kWheelRangeId, 11.0f);
    synth.Osc(0).OnPitchBend(1.0f);
    synth.RenderVoices(1);
    // The wheel runs from 0 to 1 with its rest at 0.5. Twelve semitone steps up give a factor of
    // about 2, so 220 Hz; the lower end gives about 55 Hz.
    EXPECT_NEAR(freq(0), 110.0f * std::pow(1.0594631f, 12.0f), 0.01f);
    synth.Osc(0).OnPitchBend(0.0f);
    synth.RenderVoices(1);
    EXPECT_NEAR(freq(0), 110.0f * std::pow(0.9438743f, 12.0f), 0.01f);
    synth.Osc(0).OnPitchBend(0.75f);
    synth.RenderVoices(1);
    // 0.75 is half of the upward travel, and the bend is linear in frequency, not in semitones:
    // 110 * (1 + 0.5 * (2 - 1)) = 165 Hz, where six semitones would give about 155.6 Hz.
    EXPECT_NEAR(freq(0), 110.0f * (1.0f + 0.5f * (std::pow(1.0594631f, 12.0f) - 1.0f)), 0.01f);
    synth.Global(CGlobalParamMgr::kWheelRangeId, -1.0f);
    synth.Osc(0).OnPitchBend(1.0f);
    synth.RenderVoices(1);
    EXPECT_NEAR(freq(0), 110.0f, 1e-3f);
    synth.Osc(0).OnPitchBend(0.5f);

    // "Tune Range" "12": "Tune" at full turns up an octave.
    synth.Global(CGlobalParamMgr::kTuneRangeId, 12.0f);
    synth.Set(0, CVco::kTuneId, 1.0f);
    synth.RenderVoices(1);
    EXPECT_NEAR(freq(0), 220.0f, 0.01f);
}

TEST(CVco, TurningAnOscillatorOffSilencesItAndOnResumes)
{
    osctest::OscPlugIn synth;
    synth.Set(0, CVco::kWaveId, CVco::kWaveSine);
    synth.NoteOn(69);
    synth.RenderVoices(5);
    // Fetched while the note sounds and kept, so that the same channel can be looked at after the
    // oscillator is off.
    CVcoChannel* pChannel =
        synth.Osc(0).GetChannel(synth.PlugIn().GetPolySynth()->GetChannelMgr().GetCursor());
    synth.Osc(0).SetActive(false);
    EXPECT_LT(audiotest::PeakAbs(synth.RenderVoices(10).left), 1e-9);
    // The channel's own buffer must be zeroed too, not just left out of the bus, or a reader would
    // still find its last samples.
    EXPECT_EQ(pChannel->GetOutput()[0], 0.0f);
    synth.Osc(0).SetActive(true);
    // No new note is sent: the one held since before the switch-off has to sound again.
    EXPECT_GT(audiotest::PeakAbs(synth.RenderVoices(10).left), 0.1);
}

TEST(CVco, CurveShowsOnePeriodOfTheWave)
{
    osctest::OscPlugIn synth;
    CVco& osc = synth.Osc(0);
    std::vector<float> points(200);
    for (const int wave : {CVco::kWaveSine, CVco::kWaveSquare, CVco::kWaveSaw})
    {
        osc.SetParameterValue(CVco::kWaveId, static_cast<float>(wave));
        const unsigned changes = osc.GetCurveChangeCount();
        osc.SetParameterValue(CVco::kModDepthId, 0.0f);
        // From the second wave on, the depth was already set to 0 by the pass before, so the
        // counter must rise even when the same value is set again.
        EXPECT_GT(osc.GetCurveChangeCount(), changes) << "a depth change redraws the curve";
        osc.GetCurve(points.data(), static_cast<int>(points.size()));
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        EXPECT_LT(*low, -0.8f) << wave;
        EXPECT_GT(*high, 0.8f) << wave;
        // A peak somewhat above 1 is accepted, up to 1.3.
        EXPECT_LT(*high, 1.3f) << wave;
        int upward = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            upward += points[i - 1] < 0.0f && points[i] >= 0.0f ? 1 : 0;
        // Counts steps from below zero to zero or above: -0.1 to 0 counts, 0 to 0.1 does not. More
        // than two would mean that the curve shows more than one period.
        EXPECT_LE(upward, 2) << wave;
    }
    float few[2] = {5.0f, 5.0f};
    // Two points are too few for a curve. The buffer starts at 5, so the zeros prove that GetCurve
    // wrote to it instead of returning early.
    osc.GetCurve(few, 2);
    EXPECT_EQ(few[0], 0.0f);
    EXPECT_EQ(few[1], 0.0f);
}

TEST(CVco, NoAdsrLeavesTheAdsrUnitAtRestWithoutARefusedValue)
{
    auto plugIn = testsupport::MakePlugIn(true);
    CVco& osc = *plugIn->GetOscillator(0);
    CModulationUnit* pUnit = osc.GetUnit(CVco::kAdsrInUseId);
    ASSERT_NE(pUnit, nullptr);
    osc.SetParameterValue(CVco::kAdsrId, 2.0f); // "ADSR 3"
    EXPECT_TRUE(pUnit->IsUnitEnabled());
    // The ADSR choice counts from zero and is passed on unchanged as the unit's first source.
    EXPECT_EQ(pUnit->FindParameter(CModulationUnit::kSource1Id)->GetValue(), 2.0f);
    osc.SetParameterValue(CVco::kAdsrId, -1.0f); // " --- "
    EXPECT_FALSE(pUnit->IsUnitEnabled());
    // -1 stands for no ADSR and must switch the unit off without reaching the source parameter as
    // a value outside its range.
    EXPECT_FALSE(pUnit->FindParameter(CModulationUnit::kSource1Id)->HasRangeError());
}

TEST(CVco, LinkButtonsMakeTheNextOscillatorFollow)
{
    osctest::OscPlugIn synth;
    // The lookup is by container id, and the cast yields null if the container found is of another
    // type, which the assertion below catches.
    auto* pLinks = dynamic_cast<CBuddyConnectorMgr*>(
        synth.PlugIn().GetParamContainerMgr()->FindParamContainer(CVco::kFirstBuddyContainerId));
    ASSERT_NE(pLinks, nullptr);
    ASSERT_NE(synth.PlugIn().GetParamContainerMgr()->FindParamContainer(CVco::kFirstBuddyContainerId + 1),
              nullptr);
    // A link is switched by the id of the parameter it couples, here "Tune". It is on before the
    // first oscillator changes, so the change itself has to be carried over.
    pLinks->SetParameterValue(CVco::kTuneId, 1.0f);
    synth.Set(0, CVco::kTuneId, 0.25f);
    EXPECT_FLOAT_EQ(synth.Osc(1).FindParameter(CVco::kTuneId)->GetValue(), 0.25f);
    // The third oscillator stays at 0: the value copied to the second does not run on, as only the
    // first link container was switched.
    EXPECT_EQ(synth.Osc(2).FindParameter(CVco::kTuneId)->GetValue(), 0.0f);
}
