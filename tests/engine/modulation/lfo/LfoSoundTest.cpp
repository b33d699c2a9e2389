// LFO 1 driving the gain of oscillator 1 (a sine straight to the output bus) through the oscillator's own
// Gain unit, measured on the audio the plug-in renders: period, tempo lock, Step Rate plateaus and Glide.

#include "engine/core/params/CParameter.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/lfo/CLfo.h"

#include "support/AudioAnalysis.h"
#include "tests/engine/voice/osc/OscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kWindow = 44; // one tick
constexpr int kNote = 105;  // A7
constexpr double kNoteHz = 3520.0;
constexpr int kLfo1SourceId = 1;
constexpr float kModeUp = 2.0f;

class LfoSound : public testing::Test
{
protected:
    LfoSound()
    {
        m_synth.Set(0, CVco::kWaveId, static_cast<float>(CVco::kWaveSine));
        m_synth.Set(0, CVco::kGainId, 0.0f);
        // Gain := LFO 1 (0..1), all the way up.
        CModulationUnit& unit = *m_synth.Osc(0).GetUnit(CVco::kGainId);
        unit.FindParameter(CModulationUnit::kModeId)->SetValue(kModeUp);
        unit.FindParameter(CModulationUnit::kAmountId)->SetValue(1.0f);
        unit.FindParameter(CModulationUnit::kSource1Id)->SetValue(static_cast<float>(kLfo1SourceId));
        Lfo(CLfo::kWaveId, static_cast<float>(CLfo::kWaveSine));
    }

    void Lfo(int id, float value) { m_synth.PlugIn().GetLfo(0)->SetParameterValue(id, value); }
    // The amplitude of the note's sine in every tick of the rendered left channel: a least-squares fit of a
    // sine and a cosine at the note's frequency, so the reading does not depend on where the cycles fall.
    std::vector<double> Envelope(int ticks)
    {
        const std::vector<float> audio = m_synth.RenderLeft(ticks * kWindow);
        const double w = 2.0 * M_PI * kNoteHz / kRate;
        std::vector<double> envelope;
        for (std::size_t start = 0; start + kWindow <= audio.size(); start += kWindow)
        {
            double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0;
            for (std::size_t k = start; k < start + kWindow; ++k)
            {
                const double sn = std::sin(w * static_cast<double>(k));
                const double cs = std::cos(w * static_cast<double>(k));
                ss += sn * sn;
                sc += sn * cs;
                cc += cs * cs;
                xs += audio[k] * sn;
                xc += audio[k] * cs;
            }
            const double det = ss * cc - sc * sc;
            envelope.push_back(std::hypot((xs * cc - xc * sc) / det, (xc * ss - xs * sc) / det));
        }
        return envelope;
    }
    // Samples per period from the upward crossings of the envelope's middle.
    static double PeriodSamples(const std::vector<double>& envelope,
                                std::vector<std::size_t>* pCrossings = nullptr)
    {
        const auto [low, high] = std::minmax_element(envelope.begin(), envelope.end());
        const double middle = (*low + *high) * 0.5;
        std::vector<std::size_t> crossings;
        for (std::size_t i = 1; i < envelope.size(); ++i)
        {
            if (envelope[i - 1] < middle && envelope[i] >= middle)
                crossings.push_back(i);
        }
        if (pCrossings != nullptr)
            *pCrossings = crossings;
        if (crossings.size() < 2)
            return 0.0;
        return static_cast<double>(crossings.back() - crossings.front()) * kWindow /
               static_cast<double>(crossings.size() - 1);
    }
    // Ticks at which the envelope jumps from one held level to another.
    static std::vector<std::size_t> Jumps(const std::vector<double>& envelope, double threshold)
    {
        std::vector<std::size_t> jumps;
        for (std::size_t i = 1; i < envelope.size(); ++i)
        {
            if (std::fabs(envelope[i] - envelope[i - 1]) > threshold &&
                (jumps.empty() || i - jumps.back() > 10))
                jumps.push_back(i);
        }
        return jumps;
    }

    osctest::OscPlugIn m_synth;
};

TEST_F(LfoSound, OneHertzHasAPeriodOf44100Samples)
{
    Lfo(CLfo::kRateId, 1.0f);
    m_synth.NoteOn(kNote, 127);
    ASSERT_TRUE(m_synth.PlugIn().GetLfo(0)->IsInUse());
    EXPECT_NEAR(PeriodSamples(Envelope(6000)), 44100.0, 44100.0 * 0.005);
}

TEST_F(LfoSound, TempoSyncAQuarterAt120BpmIsTwoHertzLockedToTheBeats)
{
    m_synth.Global(CGlobalParamMgr::kTempoId, 120.0f);
    Lfo(CLfo::kRateId, 7.0f);
    Lfo(CLfo::kSyncId, 4.0f); // 1/4
    m_synth.NoteOn(kNote, 127);
    std::vector<std::size_t> crossings;
    EXPECT_NEAR(PeriodSamples(Envelope(5000), &crossings), 22050.0, 22050.0 * 0.005);
    // Every beat restarts the wave: the crossings keep their place on the beat grid, within the LFO step of
    // 5 ticks that the restart waits for, and do not drift.
    ASSERT_GE(crossings.size(), 8u);
    const double offset = std::fmod(static_cast<double>(crossings[1] * kWindow), 22050.0);
    for (std::size_t i = 2; i < crossings.size(); ++i)
        EXPECT_NEAR(std::fmod(static_cast<double>(crossings[i] * kWindow), 22050.0), offset, 6.0 * kWindow)
            << i;
}

TEST_F(LfoSound, StepRateHoldsPlateaus)
{
    Lfo(CLfo::kRateId, 2.0f);
    Lfo(CLfo::kStepRateId, 10.0f);
    m_synth.NoteOn(kNote, 127);
    const std::vector<double> envelope = Envelope(3000);
    const std::vector<std::size_t> jumps = Jumps(envelope, 1e-4);
    ASSERT_GE(jumps.size(), 10u);
    // A value holds for 21 steps of 5 ticks.
    for (std::size_t i = 2; i < jumps.size(); ++i)
        EXPECT_NEAR(static_cast<double>(jumps[i] - jumps[i - 1]), 105.0, 1.0) << i;
}

TEST_F(LfoSound, GlideCoversAFiftyFirstOfTheRestEachStep)
{
    // A standing LFO (Rate 0) whose Triangle sits at its middle (0.5); Square then asks for its top (1), and
    // Glide 250 ms (50 smoother steps) leaves (50/51)^k of the way after k steps of 5 ticks.
    Lfo(CLfo::kRateId, 0.0f);
    Lfo(CLfo::kWaveId, static_cast<float>(CLfo::kWaveTriangle));
    Lfo(CLfo::kGlideId, 250.0f);
    m_synth.NoteOn(kNote, 127);
    const double from = Envelope(2000).back();
    Lfo(CLfo::kWaveId, static_cast<float>(CLfo::kWaveSquare));
    const std::vector<double> envelope = Envelope(3000);
    const double to = envelope.back();
    EXPECT_NEAR(to / from, 2.0, 0.01);
    for (const int steps : {10, 25, 50, 100, 200})
    {
        // The output ramps one step behind the smoother, and the first step comes within 5 ticks.
        const double rest = (to - envelope[static_cast<std::size_t>((steps + 1) * 5 + 2)]) / (to - from);
        EXPECT_NEAR(rest, std::pow(50.0 / 51.0, steps), std::pow(50.0 / 51.0, steps) * 0.03) << steps;
    }
}
} // namespace
