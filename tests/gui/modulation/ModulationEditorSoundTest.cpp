// The modulation editors heard: real mouse input (XTest, through the toolkit's input simulator) on the
// editors' windows, then audio rendered through the plug-in and measured with the test's own analysis. A
// point dragged in the envelope editor changes the level heard at its time; a step drawn in the sequencer
// adds a burst; a shaper setting dragged changes its curve on screen and the harmonics heard.

#include "gui/modulation/CEnvelopeWindowMgr.h"
#include "gui/modulation/CSequencerWindowMgr.h"
#include "gui/modulation/CShaperWindowMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/envelope/CEvlSplinePoint.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaper.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/modulation/CEnvelopeControl.h"
#include "gui/modulation/logic/StepEditGeometry.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"
#include "gui/modulation/vmWaveShaperControl.h"
#include "support/AudioAnalysis.h"
#include "support/MidiTestSupport.h"
#include "support/guihost/X11TestDisplay.h"
#include "tools/bankgen/FactoryPatch.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <chrono>

using namespace guitest;

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kNote = 57; // A3, 220 Hz
constexpr double kNoteHz = 220.0;
// Long enough for the toolkit to deliver injected input and repaint.
constexpr int kInputSettleMs = 100;
// The tempo the test host's time info leaves the instrument at: envelopes and sequencers run at it.
constexpr double kBeatsPerSecond = 120.0 / 60.0;
constexpr double kEnvelopeUnitsPerBeat = 1000.0;

class ModulationEditorSoundTest : public EditorTestFixture
{
protected:
    ModulationEditorSoundTest() : m_patch(*m_plugIn)
    {
        m_plugIn->setSampleRate(static_cast<float>(kRate));
        m_plugIn->setBlockSize(kBlock);
        m_plugIn->resume();
        m_patch.Reset();
        m_patch.InitialState();
        m_patch.Voices(1);
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        // Out of the way of the floating windows, which open at the screen's top left.
        m_frame->Move(1000, 800);
        m_env.open(m_frame);
        m_frame->Show();
        Settle(300);
    }

    template <typename TMgr> TMgr& OpenWindow(int command)
    {
        Command(command);
        Settle(300);
        auto* mgr = static_cast<TMgr*>(m_env.GetModulationWindowMgr(command));
        EXPECT_NE(mgr->GetWindow(), nullptr);
        return *mgr;
    }

    // Real input: the pointer to a point of the window, then the button, with time for the toolkit.
    void MoveTo(wxWindow* window, const wxPoint& point)
    {
        m_input.MouseMove(window->ClientToScreen(point));
        Settle(kInputSettleMs);
    }
    void Drag(wxWindow* window, const wxPoint& from, const wxPoint& to)
    {
        MoveTo(window, from);
        m_input.MouseDown();
        Settle(kInputSettleMs);
        constexpr int kSteps = 4;
        for (int i = 1; i <= kSteps; ++i)
            MoveTo(window, from + (to - from) * i / kSteps);
        m_input.MouseUp();
        Settle(kInputSettleMs);
    }
    static void Settle(int milliseconds)
    {
        RunEventLoop(milliseconds);
        wxTheApp->ProcessPendingEvents();
    }

    // The note held from the first frame for seconds, the left channel; then everything let go and left to
    // fade, so that the next render starts from silence.
    std::vector<float> RenderHeldNote(double seconds)
    {
        std::vector<float> rendered;
        std::vector<float> left(kBlock), right(kBlock);
        float* outputs[2] = {left.data(), right.data()};
        const int blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int block = 0; block < blocks + 2 * static_cast<int>(kRate / kBlock); ++block)
        {
            miditest::HostEvents events;
            if (block == 0)
                events.Midi(0, 0x90, kNote, 100);
            if (block == blocks)
                events.Midi(0, 0xB0, 123, 0);
            m_plugIn->processEvents(events.Get());
            m_plugIn->processReplacing(nullptr, outputs, kBlock);
            if (block < blocks)
                rendered.insert(rendered.end(), left.begin(), left.end());
        }
        return rendered;
    }

    bankgen::Patch m_patch;
    CGuiPluginMainFrame* m_frame = nullptr;
    wxUIActionSimulator m_input;
};

std::size_t FrameAt(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

// Level over [from, to) seconds.
double RmsBetween(const std::vector<float>& audio, double from, double to)
{
    return audiotest::Rms(audiotest::Slice(audio, FrameAt(from), FrameAt(to)));
}

double EnvelopeSeconds(double units)
{
    return units / kEnvelopeUnitsPerBeat / kBeatsPerSecond;
}

// Rising edges of the level (RMS over 5 ms) through half the loudest level: the bursts heard.
int CountBursts(const std::vector<float>& audio)
{
    const std::size_t window = FrameAt(0.005);
    std::vector<double> levels;
    for (std::size_t begin = 0; begin + window <= audio.size(); begin += window)
        levels.push_back(audiotest::Rms(audiotest::Slice(audio, begin, begin + window)));
    double loudest = 0.0;
    for (double level : levels)
        loudest = std::max(loudest, level);
    int bursts = 0;
    bool above = false;
    for (double level : levels)
    {
        const bool now = level > 0.5 * loudest;
        bursts += now && !above ? 1 : 0;
        above = now;
    }
    return bursts;
}
} // namespace

TEST_F(ModulationEditorSoundTest, APointDraggedInTheEnvelopeEditorChangesTheLevelHeardAtItsTime)
{
    // The first oscillator's gain follows envelope 1, which holds full level until it falls at the end.
    m_patch.OscMod(1, CVco::kGainId, bankgen::source::kEnv1, 1.0f);
    m_patch.OscSet(1, CVco::kGainId, 0.0f);
    m_patch.Envelope(1,
                     {{0, 0.0f, false},
                      {1, 1.0f, false},
                      {1000, 1.0f, false},
                      {2000, 1.0f, false},
                      {3000, 1.0f, false},
                      {3500, 0.0f, false}},
                     3000, 3000, 3500);
    const std::vector<float> before = RenderHeldNote(EnvelopeSeconds(3000));

    auto& window = OpenWindow<CEnvelopeWindowMgr>(CPlugInWindow::kEnvelopesCommand);
    CEnvelopeControl* editor = window.GetEditor(0);
    ASSERT_NE(editor, nullptr);
    const EnvelopeGeometry::Frame frame = editor->GetLogic().GetFrame();
    const int x = EnvelopeGeometry::TimeToX(frame, 2000.0f);
    Drag(editor, wxPoint(x, EnvelopeGeometry::LevelToY(frame, 1.0f)),
         wxPoint(x, EnvelopeGeometry::LevelToY(frame, 0.25f)));
    const CEvlSplinePoint* dragged = m_plugIn->GetEnvelopeMgr()->GetEnvelope(0)->GetCurve().GetPoint(3);
    EXPECT_FLOAT_EQ(dragged->m_time, 2000.0f) << "snapped to its beat";
    ASSERT_NEAR(dragged->m_level, 0.25f, 0.03f);

    const std::vector<float> after = RenderHeldNote(EnvelopeSeconds(3000));
    const auto ratioAround = [&](double units)
    {
        const double from = EnvelopeSeconds(units - 40), to = EnvelopeSeconds(units + 40);
        return RmsBetween(after, from, to) / RmsBetween(before, from, to);
    };
    EXPECT_NEAR(ratioAround(500), 1.0, 0.1) << "before the point's neighbour nothing changed";
    EXPECT_NEAR(ratioAround(2000), 0.25, 0.08) << "the level heard is the point's";
    EXPECT_GT(ratioAround(2500), ratioAround(2000)) << "and rises again towards the next point";
}

TEST_F(ModulationEditorSoundTest, AStepDrawnInTheSequencerAddsABurst)
{
    // Eight sixteenths, one note and seven rests: one burst per half note.
    m_patch.Sequence(1, {1, 0, 0, 0, 0, 0, 0, 0}, 16, 0.5f);
    m_patch.SequencedGain({1}, 1.0f);
    const double seconds = 4.0 / kBeatsPerSecond; // two turns of the sequence
    const std::vector<float> before = RenderHeldNote(seconds);
    EXPECT_EQ(CountBursts(before), 2);

    // The page shown is a global setting, which an earlier instance may have left at another sequencer.
    m_plugIn->GetSequencerMgr()->SetParameterValue(vmMonoSequencerMgr::kPageId, 0.0f);
    auto& window = OpenWindow<CSequencerWindowMgr>(CPlugInWindow::kSequencerCommand);
    vmMonoSeqSimpleControl* steps = window.GetStepEditor();
    ASSERT_NE(steps, nullptr);
    const GuiRect area = StepEditGeometry::StepArea(steps->GetClientSize().x, steps->GetClientSize().y);
    const wxPoint top(area.x + 4 * StepEditGeometry::kColumnWidth + StepEditGeometry::kColumnWidth / 2,
                      area.y + 1);
    Drag(steps, top, top);
    const vmMonoSeqSimpleData* data = m_plugIn->GetSequencerMgr()->GetSequencer(0)->GetData();
    ASSERT_GT(data->GetStep(4), 0.9f) << "a full step drawn in the fifth column";

    const std::vector<float> after = RenderHeldNote(seconds);
    EXPECT_EQ(CountBursts(after), 4);
    // The new burst sounds where its step is: the fifth sixteenth of each turn.
    const double step = 0.25 / kBeatsPerSecond;
    EXPECT_LT(RmsBetween(before, 4.1 * step, 4.4 * step), 0.1 * RmsBetween(before, 0.1 * step, 0.4 * step));
    EXPECT_GT(RmsBetween(after, 4.1 * step, 4.4 * step), 0.5 * RmsBetween(after, 0.1 * step, 0.4 * step));
}

TEST_F(ModulationEditorSoundTest, AShaperSettingDraggedChangesItsCurveOnScreenAndTheHarmonicsHeard)
{
    // A sine through shaper 1, all of it the saturation part, whose curve is a straight line at 0.5: the
    // sine stays clean.
    m_patch.Osc(1, CVco::kWaveSine, 0, 0.7f);
    m_patch.Shaper(1, 0.0f, 0.0f, 0.5f, 0.0f);
    m_patch.OscShaper(1, 1, 1.0f);
    vmWaveShaper* shaper =
        m_plugIn->GetWaveShaperMgr()->FindShaper(m_plugIn->GetWaveShaperMgr()->MakeChildId(0));
    shaper->ComputeCurve();
    const auto distortion = [](const std::vector<float>& audio)
    { return audiotest::AnalyseSpectrum(audiotest::Slice(audio, 8192, 16384), 8192, kRate, kNoteHz); };
    const audiotest::SpectrumReport before = distortion(RenderHeldNote(0.5));

    m_plugIn->GetWaveShaperMgr()->SetParameterValue(vmWaveShaperMgr::kPageId, 0.0f);
    auto& window = OpenWindow<CShaperWindowMgr>(CPlugInWindow::kShapersCommand);
    vmWaveShaperControl* curve = window.GetCurveControl();
    ASSERT_NE(curve, nullptr);
    guihost::X11TestDisplay screen;
    ASSERT_TRUE(screen.IsOpen());
    const wxRect onScreen(curve->GetScreenPosition(), curve->GetClientSize());
    const auto pixels = [&]
    {
        std::vector<guihost::Rgb> column;
        for (int y = 0; y < onScreen.height; ++y)
            for (int x = 0; x < onScreen.width; x += 4)
                column.push_back(screen.Pixel(onScreen.x + x, onScreen.y + y));
        return column;
    };
    const std::vector<guihost::Rgb> curveBefore = pixels();
    const unsigned repaintsBefore = curve->GetSeenCurveCount();

    CGuiParamGauge* saturation = nullptr;
    for (CGuiParamGauge* gauge : ChildrenOfType<CGuiParamGauge>(curve->GetParent()))
        if (gauge->GetParameter() == shaper->FindParameter(vmWaveShaper::kSaturationId))
            saturation = gauge;
    ASSERT_NE(saturation, nullptr);
    const wxPoint grip(saturation->GetClientSize().x / 2, saturation->GetClientSize().y / 2);
    Drag(saturation, grip, grip + wxPoint(160, 0));
    ASSERT_GT(shaper->FindParameter(vmWaveShaper::kSaturationId)->GetValue(), 0.9f) << "0.005 per pixel";
    // The rebuild service builds the curve aside; the control repaints at the next tick after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (curve->GetSeenCurveCount() == repaintsBefore && std::chrono::steady_clock::now() < deadline)
        Settle(50);
    Settle(200);
    EXPECT_NE(curve->GetSeenCurveCount(), repaintsBefore);
    const std::vector<guihost::Rgb> curveAfter = pixels();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < curveBefore.size(); ++i)
        changed += curveBefore[i] == curveAfter[i] ? 0 : 1;
    EXPECT_GT(changed, 20u) << "the curve on screen moved";

    const audiotest::SpectrumReport after = distortion(RenderHeldNote(0.5));
    EXPECT_NEAR(after.fundamentalHz, kNoteHz, 2.0);
    EXPECT_GT(after.harmonicDistortionDb, before.harmonicDistortionDb + 6.0) << "saturation adds harmonics";
}
