// The modulation editors' controls in a wxWidgets host: the envelope control's view state through close,
// program and reopen (also a damaged one), repaints at the next timer tick after changes made on other
// threads, and the step editor and shaper curve following their data.

#include "gui/modulation/CEnvelopeControl.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"
#include "gui/modulation/vmWaveShaperControl.h"

#include "engine/instance/CPlugIn.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaper.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "gui/controls/CGuiThreadCheck.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/StreamableBytes.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace streamtest;

namespace
{
const wxSize kEnvelopeSize(655, 98);

class ModulationControlsTest : public ::testing::Test
{
protected:
    ModulationControlsTest() : m_plugIn(testsupport::MakePlugIn(false)), m_env(m_plugIn.get(), true)
    {
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        m_env.open(m_frame);
        m_frame->Show();
        wxTheApp->ProcessPendingEvents();
    }
    ~ModulationControlsTest() override
    {
        m_env.close();
        wxTheApp->ProcessPendingEvents();
    }

    CEnvelope& Envelope() { return *m_plugIn->GetEnvelopeMgr()->GetEnvelope(0); }
    CGuiWindow* Window() { return m_env.GetMainWindow(); }
    std::unique_ptr<CEnvelopeControl> OpenEnvelope()
    {
        auto control =
            std::make_unique<CEnvelopeControl>(Window(), wxPoint(10, 10), kEnvelopeSize, Envelope());
        control->Update();
        return control;
    }
    // The editor's timer tick, as the 100 ms timer runs it.
    void Tick() { m_env.Notify(); }
    // Paints now what was asked for, as the toolkit would at its next idle time.
    static void Settle(wxWindow& window)
    {
        wxTheApp->ProcessPendingEvents();
        window.Update();
    }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CGuiPluginMainFrame* m_frame = nullptr;
};

Bytes ViewBytes(double zoom, double scroll, int gridFlag, double gridStep, int divisions)
{
    Bytes out;
    PutInt(out, CEnvelopeViewState::kVersion);
    PutFloat(out, zoom);
    PutFloat(out, scroll);
    PutInt(out, 0);
    PutInt(out, gridFlag);
    PutFloat(out, gridStep);
    PutInt(out, divisions);
    PutFloat(out, 1.0);
    return out;
}
} // namespace

TEST_F(ModulationControlsTest, GridNoneSurvivesCloseSaveAndReopen)
{
    {
        auto control = OpenEnvelope();
        EXPECT_EQ(control->GetState().GetGridMode(), 4);
        control->SetGridMode(0);
    } // closing the view stores its state in the envelope's model
    const Bytes program = Write(Envelope());
    Envelope().CGuiModel::Reset();
    Read(Envelope(), program);
    auto reopened = OpenEnvelope();
    EXPECT_EQ(reopened->GetState().GetGridMode(), 0);
}

TEST_F(ModulationControlsTest, AStoredViewWithZeroOrNanZoomOrANegativeGridOpensAndDraws)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Bytes& stored :
         {ViewBytes(0, 0, 1, 250, 4), ViewBytes(nan, nan, 1, nan, 4), ViewBytes(-5, -100, 1, -250, -3)})
    {
        Envelope().SetViewData(stored);
        auto control = OpenEnvelope(); // paints: a hang or a division by zero would stop here
        EXPECT_GE(control->GetState().GetZoom(), CEnvelopeViewState::kMinZoom);
        EXPECT_GE(control->GetState().GetScroll(), 0.0f);
        EXPECT_GT(control->GetState().GetGridStep(), 0.0f);
        control->Refresh();
        Settle(*control);
    }
}

TEST_F(ModulationControlsTest, ChangesOnAnotherThreadRepaintAtTheNextTick)
{
    auto control = OpenEnvelope();
    Tick();
    ASSERT_FALSE(control->IsRepaintPending());
    CGuiThreadCheck::Reset();
    CGuiThreadCheck::Enable(true);
    // A program loaded by the host: the curve's parameter tells the model, which tells its views.
    std::thread host([this] { Envelope().FindParameter(CEnvelope::kCurveId)->SetValue(0.0f); });
    host.join();
    EXPECT_EQ(CGuiThreadCheck::GetViolationCount(), 0) << CGuiThreadCheck::GetFirstViolation();
    CGuiThreadCheck::Enable(false);
    EXPECT_TRUE(control->IsRepaintPending());
    Tick();
    EXPECT_FALSE(control->IsRepaintPending());
}

TEST_F(ModulationControlsTest, TheStepEditorFollowsItsDataAndHandsOverADrawnStep)
{
    vmMonoSeqSimpleData& data = *m_plugIn->GetSequencerMgr()->GetSequencer(0)->GetData();
    vmMonoSeqSimpleControl control(Window(), wxPoint(10, 120), wxSize(321, 120), data);
    Settle(control);
    const unsigned seen = control.GetSeenChangeCount();
    // A program or data file changes the steps: the next tick sees it.
    float steps[32] = {};
    steps[0] = 0.5f;
    data.SetSteps(steps, 32);
    EXPECT_EQ(control.GetSeenChangeCount(), seen);
    Tick();
    EXPECT_NE(control.GetSeenChangeCount(), seen);

    // A click at the top of column 2 and the release: the data hold the new step.
    const unsigned before = data.GetChangeCount();
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(25, 10));
        event.SetEventObject(&control);
        control.ProcessWindowEvent(event);
    }
    EXPECT_EQ(data.GetStep(2), 1.0f);
    EXPECT_GT(data.GetChangeCount(), before);
    Settle(control);
}

TEST_F(ModulationControlsTest, TheShaperCurveRepaintsAfterARebuild)
{
    vmWaveShaper& shaper = *m_plugIn->GetWaveShaperMgr()->GetShaper(0);
    vmWaveShaperControl control(Window(), wxPoint(10, 250), wxSize(201, 201), shaper);
    Settle(control);
    const unsigned seen = control.GetSeenCurveCount();
    shaper.FindParameter(vmWaveShaper::kSaturationId)->SetValue(0.8f);
    shaper.ComputeCurve();
    Tick();
    EXPECT_NE(control.GetSeenCurveCount(), seen);
    Settle(control);
}
