// What every parameter control shares, in a wxWidgets host: building from layout rows, the parameter's
// four-control limit, detaching when the window goes, the controller number on the editor's timer, and
// values changed on other threads shown by the next tick (also after ticks at rest) without a toolkit call
// from those threads.

#include "engine/core/params/CGuiControlFactory.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/controls/CGuiStandardControls.h"
#include "gui/controls/CGuiThreadCheck.h"

#include "gui/controls/ControlsTestSupport.h"

#include <atomic>
#include <thread>

using namespace controlstest;

namespace
{
// Every kind once, in order, with row positions 30 pixels apart.
const CLayoutRow kEveryKind[] = {
    {kList3Id, 0, 0, 1, 0.0f},     {kFloatId, 30, 0, 2, 0.0f},   {kList2Id, 60, 0, 3, 0.0f},
    {kFloatId, 90, 0, 4, 0.0f},    {kFloatId, 10, 20, 5, 0.0f},  {kList3Id, 120, 0, 6, 0.0f},
    {kList3Id, 150, 0, 7, 0.0f},   {kFloatId, 180, 0, 8, 0.0f},  {kFloatId, 0, 90, 9, 0.0f},
    {kFloatId, 0, 120, 10, 0.0f},  {kFloatId, 0, 130, 11, 0.0f}, {kFloatId, 0, 140, 12, 0.0f},
    {kFloatId, 0, 150, 13, 0.0f},  {kFloatId, 0, 160, 14, 0.0f}, {kFloatId, 0, 170, 15, 0.0f},
    {99, 200, 0, 16, 0.0f},        {99, 200, 20, 17, 0.0f},      {99, 200, 40, 18, 0.0f},
    {99, 200, 60, 19, 0.0f},       {99, 200, 80, 20, 0.0f},      {kFloatId, 250, 0, 21, 0.0f},
    {kList2Id, 250, 20, 22, 0.0f}, {kList1Id, 300, 0, 23, 0.0f}, LAYOUT_END_LISTED};

class CGuiParamControlTest : public CControlsTest
{
protected:
    CGuiParamControlTest() : CControlsTest(kEveryKind) {}

    CGuiParamGauge* MakeGauge(CParameter* parameter)
    {
        return new CGuiParamGauge(m_window, parameter, wxPoint(0, 0), wxSize(46, 11));
    }

    // One tick of the editor's 100 ms timer.
    void Tick() { m_env.Notify(); }

    // The toolkit control at a position in the test window, or null.
    wxWindow* ControlAt(const wxPoint& position) const
    {
        for (wxWindow* child : m_window->GetChildren())
            if (child->GetPosition() == position)
                return child;
        return nullptr;
    }
};
} // namespace

TEST_F(CGuiParamControlTest, LayoutRowsBuildTheirKindsAtTheirPlacesAndKindsWithoutControlBuildNothing)
{
    m_module.CreateControls(m_window, 5, 7);
    const wxPoint origin(5, 7);
    const struct
    {
        wxPoint position;
        wxSize size;
        const char* what;
    } built[] = {
        {wxPoint(1, 1), wxSize(46, 11), "option menu"},    {wxPoint(90, 0), wxSize(35, 10), "text gauge"},
        {wxPoint(11, 21), wxSize(46, 11), "gauge"},        {wxPoint(121, 1), wxSize(46, 27), "small curve"},
        {wxPoint(151, 1), wxSize(108, 63), "large curve"}, {wxPoint(250, 20), wxSize(20, 10), "narrow gauge"},
    };
    for (const auto& b : built)
    {
        SCOPED_TRACE(b.what);
        wxWindow* control = ControlAt(b.position + origin);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetSize(), b.size);
    }
    EXPECT_NE(dynamic_cast<CGuiParamOptionMenu*>(ControlAt(wxPoint(1, 1) + origin)), nullptr);
    EXPECT_NE(dynamic_cast<CGuiCurveDisplayWithMenu*>(ControlAt(wxPoint(121, 1) + origin)), nullptr);
    auto* textGauge = dynamic_cast<CGuiParamGauge*>(ControlAt(wxPoint(90, 0) + origin));
    ASSERT_NE(textGauge, nullptr);
    EXPECT_TRUE(textGauge->IsTextOnly());
    EXPECT_EQ(textGauge->GetParameter(), m_module.m_pFloat);
    // Kinds 2, 8, 21 and unknown ones build nothing; the rows after them still build.
    for (const wxPoint at : {wxPoint(30, 0), wxPoint(180, 0), wxPoint(250, 0), wxPoint(300, 0)})
        EXPECT_EQ(ControlAt(at + origin), nullptr) << at.x;
    EXPECT_EQ(m_module.GetGuiWindow(), m_window);
}

TEST_F(CGuiParamControlTest, CurveDisplaysNeedACurveProviderAndKindsOfOtherFamiliesWaitForTheirMakers)
{
    CParamContainer plain(m_plugIn.get(), -1, "Plain", nullptr);
    new CParameter(&plain, PAR_STORE_PROGRAM, 0, kList3Id, "Wave", 0.0f, FormatInt);
    const CLayoutRow rows[] = {{kList3Id, 0, 0, 6, 0.0f}, {kList3Id, 60, 0, 7, 0.0f}, LAYOUT_END_LISTED};
    plain.CreateControls(m_window, 0, 0, rows);
    EXPECT_EQ(m_window->GetChildren().size(), 0u);
    EXPECT_EQ(CGuiStandardControls::FindMaker(0), nullptr);
    EXPECT_FALSE(CGuiStandardControls::RegisterKind(23, nullptr));
    EXPECT_FALSE(CGuiStandardControls::RegisterKind(-1, nullptr));
}

TEST_F(CGuiParamControlTest, AFifthControlOfOneParameterIsNotAttachedButTheOthersStillHearIt)
{
    std::vector<CGuiParamGauge*> gauges;
    for (int i = 0; i < 5; ++i)
        gauges.push_back(MakeGauge(m_module.m_pFloat));
    EXPECT_EQ(m_module.m_pFloat->GetControlCount(), PAR_CONTROL_MAX);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(gauges[static_cast<std::size_t>(i)]->IsAttachedToParameter()) << i;
    EXPECT_FALSE(gauges[4]->IsAttachedToParameter());
    m_module.m_pFloat->SetEnabled(false);
    EXPECT_FALSE(gauges[0]->IsControlEnabled());
    EXPECT_TRUE(gauges[4]->IsControlEnabled());
    // Detaching the unattached one leaves the parameter's four in place.
    gauges[4]->Detach();
    EXPECT_EQ(m_module.m_pFloat->GetControlCount(), PAR_CONTROL_MAX);
}

TEST_F(CGuiParamControlTest, ADestroyedWindowsControlsHearNothingMoreFromTheirParameters)
{
    const int idleBefore = m_env.GetIdleListenerCount();
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    EXPECT_EQ(m_env.GetIdleListenerCount(), idleBefore + 1);
    m_window->Destroy();
    EXPECT_TRUE(gauge->IsDetached());
    EXPECT_EQ(m_module.m_pFloat->GetControlCount(), 0);
    EXPECT_EQ(m_env.GetIdleListenerCount(), idleBefore);
    EXPECT_TRUE(m_window->GetParamControls().empty());
}

TEST_F(CGuiParamControlTest, SetParameterRebindsRangeStateAndList)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    m_module.m_pList3->SetMidiController(5);
    gauge->SetParameter(m_module.m_pList3);
    EXPECT_EQ(m_module.m_pFloat->GetControlCount(), 0);
    EXPECT_EQ(m_module.m_pList3->GetControlCount(), 1);
    EXPECT_EQ(gauge->GetMidiState(), 1);
    EXPECT_EQ(gauge->GetText(), "tri");
    gauge->SetParameter(nullptr);
    EXPECT_EQ(gauge->GetMinimum(), 0.0f);
    EXPECT_EQ(gauge->GetMaximum(), 1.0f);
    EXPECT_EQ(gauge->GetText(), "");
}

TEST_F(CGuiParamControlTest, TheControllerNumberShowsForFiftyTicksOfTheEditorsTimerThenTheState)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    const struct
    {
        int controller;
        const char* text;
    } cases[] = {{130, "PAR 3"}, {12, "12"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_module.m_pFloat->ToggleMidiLearn();
        m_module.m_pFloat->OnController(c.controller, 0.5f); // learns it: shows the number, then the value
        EXPECT_EQ(gauge->GetMidiState(), PAR_STATE_SHOW_CONTROLLER);
        EXPECT_EQ(gauge->GetText(), c.text);
        for (int tick = 1; tick < CGuiParamControl::kShowControllerTicks; ++tick)
            Tick();
        EXPECT_EQ(gauge->GetText(), c.text);
        Tick();
        EXPECT_EQ(gauge->GetMidiState(), 1);
        EXPECT_NE(gauge->GetText(), c.text);
        m_module.m_pFloat->ToggleMidiLearn(); // unbinds
    }
}

TEST_F(CGuiParamControlTest, TheControllerNumberOfAControllerBelowOneIsADash)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    m_module.m_pFloat->SetValue(0.5f, 0, true, true); // controller 0 through the value path
    m_module.m_pFloat->ShowMidiId();
    EXPECT_EQ(gauge->GetText(), "-");
}

TEST_F(CGuiParamControlTest, ValuesFromAnotherThreadShowAtTheNextTickWithoutAToolkitCallFromThatThread)
{
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    m_module.m_pFloat->SetValue(0.0f);
    CGuiThreadCheck::Reset();
    CGuiThreadCheck::Enable(true);
    std::thread audio(
        [this]
        {
            for (int i = 1; i <= 200; ++i)
                m_module.m_pFloat->SetValue(static_cast<float>(i) / 200.0f);
            m_module.m_pFloat->SetEnabled(false);
            m_module.m_pFloat->SetMidiController(20);
            m_module.m_pFloat->ShowMidiId();
        });
    audio.join();
    EXPECT_EQ(CGuiThreadCheck::GetViolationCount(), 0) << CGuiThreadCheck::GetFirstViolation();
    EXPECT_TRUE(gauge->IsControlEnabled()); // not before the tick
    EXPECT_EQ(gauge->GetMidiState(), 0);
    Tick();
    EXPECT_FALSE(gauge->IsControlEnabled());
    EXPECT_EQ(gauge->GetMidiState(), PAR_STATE_SHOW_CONTROLLER);
    EXPECT_EQ(gauge->GetText(), "20");
    EXPECT_EQ(gauge->GetBarLength(), 46);

    // The check itself: a toolkit call attempted off the GUI thread is refused and counted.
    std::thread stray([gauge] { gauge->Repaint(); });
    stray.join();
    EXPECT_EQ(CGuiThreadCheck::GetViolationCount(), 1);
    EXPECT_STREQ(CGuiThreadCheck::GetFirstViolation(), "CGuiControl::Repaint");
    CGuiThreadCheck::Enable(false);
    CGuiThreadCheck::Reset();
}

// Ticks at rest skip the parameters (no change was counted off the GUI thread since the last look): a value
// or an enabled flag changed on another thread after them still shows at the next tick, in every control of
// the parameter.
TEST_F(CGuiParamControlTest, AChangeFromAnotherThreadAfterTicksAtRestShowsAtTheNextTick)
{
    CGuiParamGauge* first = MakeGauge(m_module.m_pFloat);
    CGuiParamGauge* second = MakeGauge(m_module.m_pFloat);
    m_module.m_pFloat->SetValue(0.0f);
    Tick();
    Tick();
    std::thread([this] { m_module.m_pFloat->SetValue(0.5f); }).join();
    Tick();
    EXPECT_EQ(first->GetBarLength(), 23);
    EXPECT_EQ(second->GetBarLength(), 23);
    Tick();
    std::thread([this] { m_module.m_pFloat->SetEnabled(false); }).join();
    Tick();
    EXPECT_FALSE(first->IsControlEnabled());
    EXPECT_FALSE(second->IsControlEnabled());
}

namespace
{
// Counts the calls a parameter makes into it from threads other than the one that made it.
class CallThreadRecorder : public CParamControl
{
public:
    void UpdateValue() override { Record(); }
    void SetEnabled(bool) override { Record(); }
    void SetMidiState(int) override { Record(); }
    int OffThreadCalls() const { return m_offThreadCalls.load(); }
    int Calls() const { return m_calls.load(); }

private:
    void Record()
    {
        ++m_calls;
        if (std::this_thread::get_id() != m_owner)
            ++m_offThreadCalls;
    }
    const std::thread::id m_owner = std::this_thread::get_id();
    std::atomic<int> m_calls{0};
    std::atomic<int> m_offThreadCalls{0};
};
} // namespace

TEST_F(CGuiParamControlTest, AParameterChangedOffTheGuiThreadNeverWalksItsControlsThere)
{
    // Controls join and leave on the GUI thread while host automation or MIDI change the parameter: a walk of
    // the list on their thread would race the joining and leaving (and reach controls already deleted).
    CallThreadRecorder recorder;
    m_module.m_pFloat->AddControl(&recorder);
    std::atomic<bool> stop{false};
    std::thread automation(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                m_module.m_pFloat->SetValue(static_cast<float>(i % 100) / 100.0f);
                m_module.m_pFloat->SetEnabled(i % 2 == 0);
            }
            m_module.m_pFloat->SetValue(0.25f);
            m_module.m_pFloat->SetEnabled(true);
        });
    for (int round = 0; round < 300; ++round)
        delete MakeGauge(m_module.m_pFloat);
    CGuiParamGauge* gauge = MakeGauge(m_module.m_pFloat);
    stop = true;
    automation.join();
    EXPECT_EQ(recorder.OffThreadCalls(), 0);

    Tick();
    EXPECT_TRUE(gauge->IsControlEnabled());
    EXPECT_EQ(gauge->GetBarLength(), 11); // 0.25 of 46 pixels
    m_module.m_pFloat->SetValue(0.5f);    // on the GUI thread the controls hear it at once
    EXPECT_GT(recorder.Calls(), 0);
    m_module.m_pFloat->RemoveControl(&recorder);
}
