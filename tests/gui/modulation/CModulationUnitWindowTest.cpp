// The modulation units, each in its own small window: the five matrix units of the main window, and the units
// of the oscillators', filters' and formant effect's parameters where those modules' gauges would be. The
// controls of the unit's layout table in the unit's colours, and a background that tells whether the unit
// drives anything, following changes made elsewhere at the editor's next tick.

#include "gui/modulation/CModulationUnitWindow.h"

#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/effects/CGuiEffectSlotWindows.h"
#include "gui/effects/CGuiEffectWindowMgr.h"
#include "gui/main/CGuiEnv.h"
#include "support/AudioAnalysis.h"
#include "support/MidiTestSupport.h"
#include "tools/bankgen/FactoryPatch.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <thread>

using namespace guitest;

namespace
{
// Source ids of the plug-in's source list.
constexpr float kNoSource = 0.0f;
constexpr float kLfo1Source = 1.0f;
constexpr float kNoteSource = 101.0f;
constexpr float kLfo2Module = 2.0f;

// The window of unit among those of a panel or an effect's window; null when it has none.
CModulationUnitWindow* WindowOf(const CModulationUnit* unit, wxWindow* parent)
{
    for (CModulationUnitWindow* window : ChildrenOfType<CModulationUnitWindow>(parent))
        if (&window->GetUnit() == unit)
            return window;
    return nullptr;
}

class CModulationUnitWindowTest : public EditorTestFixture
{
protected:
    CModulationUnitWindowTest() { Open(); }

    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }
    std::vector<CModulationUnitWindow*> UnitWindows()
    {
        return ChildrenOfType<CModulationUnitWindow>(
            Main()->GetPanel(CPlugInWindow::EPanel::ModulationUnits));
    }
    CGuiBackgroundRenderer* Renderer(int key) { return m_env.FindBackgroundRenderer(key); }
    CGuiWindow* Panel(CPlugInWindow::EPanel panel) { return Main()->GetPanel(panel); }
    CModulationUnitWindow* OscillatorUnitWindow(int oscillator, int id)
    {
        return WindowOf(m_plugIn->GetOscillator(oscillator)->GetUnit(id),
                        Panel(CPlugInWindow::EPanel::Oscillators));
    }
    // The unit window's menu or gauge of the unit's parameter id.
    template <typename T> T* ControlOf(CModulationUnitWindow& window, int id)
    {
        for (T* control : ChildrenOfType<T>(&window))
            if (control->GetParameter() == window.GetUnit().FindParameter(id))
                return control;
        return nullptr;
    }
    // Aims unit at LFO 2's rate with source 1 as given; LFO 2 counts as in use through the first
    // oscillator's own gain unit, so the matrix unit can drive it.
    void Aim(CModulationUnit& unit, float source)
    {
        CVco* oscillator = m_plugIn->GetOscillator(0);
        oscillator->GetUnit(CVco::kGainId)->SetParameterValue(CModulationUnit::kSource1Id, 2.0f);
        unit.SetParameterValue(CModulationUnit::kTargetModuleId, kLfo2Module);
        unit.SetParameterValue(CModulationUnit::kTargetParameterId, CLfo::kRateId);
        unit.SetParameterValue(CModulationUnit::kSource1Id, source);
    }
};

template <typename T> std::size_t Count(wxWindow* window)
{
    return ChildrenOfType<T>(window).size();
}

// A module's unit window: at its target's gauge row, with the fixed-target unit's controls (no target menus)
// and its target gauge on the module's parameter.
void ExpectFixedUnitWindow(const CModulationUnit* unit, wxWindow* parent, const wxPoint& at)
{
    ASSERT_NE(unit, nullptr);
    CModulationUnitWindow* window = WindowOf(unit, parent);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRect(), wxRect(at, wxSize(110, 23)));
    EXPECT_EQ(Count<CGuiParamOptionMenu>(window), 2u);
    EXPECT_EQ(Count<CGuiParamButton>(window), 4u);
    EXPECT_EQ(Count<CGuiParamGauge>(window), 2u);
    ASSERT_NE(window->GetTargetGauge(), nullptr);
    EXPECT_NE(unit->GetTargetParameter(), nullptr);
    EXPECT_EQ(window->GetTargetGauge()->GetParameter(), unit->GetTargetParameter());
}

// A control of the same kind, parameter and place in the default colours.
CGuiParamValueControl* OrdinaryTwin(CGuiParamGauge& gauge)
{
    return new CGuiParamGauge(static_cast<CGuiWindow*>(gauge.GetParent()), gauge.GetParameter(),
                              gauge.GetPosition(), gauge.GetSize());
}
CGuiParamValueControl* OrdinaryTwin(CGuiParamOptionMenu& menu)
{
    // A menu fills its rectangle less a pixel on every side.
    auto* twin = new CGuiParamOptionMenu(static_cast<CGuiWindow*>(menu.GetParent()), menu.GetParameter(),
                                         menu.GetPosition() - wxPoint(1, 1), menu.GetSize() + wxSize(2, 2));
    twin->SetNoBar(true);
    twin->ShowArrow(false);
    return twin;
}

// How much lighter the control draws than its ordinary twin, summed over its pixels: above 0 with lighter
// text, below 0 with darker text, 0 when both draw alike (the small font's antialiased strokes never show a
// text colour itself, so the colours are told apart by comparison).
template <typename T> long LighterThanOrdinary(T& control)
{
    CGuiParamValueControl* twin = OrdinaryTwin(control);
    const wxImage own = RenderedLook(control), ordinary = RenderedLook(*twin);
    twin->Destroy();
    long lighter = 0;
    for (int y = 0; y < own.GetHeight(); ++y)
        for (int x = 0; x < own.GetWidth(); ++x)
            lighter += own.GetRed(x, y) + own.GetGreen(x, y) + own.GetBlue(x, y) - ordinary.GetRed(x, y) -
                       ordinary.GetGreen(x, y) - ordinary.GetBlue(x, y);
    return lighter;
}

wxMouseEvent Mouse(wxEventType type, int x)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, 5));
    event.m_leftDown = type != wxEVT_LEFT_UP;
    return event;
}
} // namespace

TEST_F(CModulationUnitWindowTest, EachMatrixUnitHasItsWindowWithTheControlsOfItsLayout)
{
    const std::vector<CModulationUnitWindow*> windows = UnitWindows();
    ASSERT_EQ(windows.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        CModulationUnitWindow* window = windows[static_cast<std::size_t>(i)];
        EXPECT_EQ(&window->GetUnit(), m_plugIn->GetModulationUnit(i));
        EXPECT_EQ(window->GetRect(), wxRect(20, 35 + 25 * i, 170, 23));
        EXPECT_EQ(Count<CGuiParamOptionMenu>(window), 4u); // two sources, target module and parameter
        EXPECT_EQ(Count<CGuiParamButton>(window), 4u);     // two inverts, combination, mode
        EXPECT_EQ(Count<CGuiParamGauge>(window), 2u);      // the target's value and the amount
    }
    // The buttons step on the press, the menus draw no bar, and the target gauge shows no parameter
    // while the unit has no target.
    CModulationUnitWindow* first = windows[0];
    for (CGuiParamButton* button : ChildrenOfType<CGuiParamButton>(first))
        EXPECT_TRUE(button->IsActOnPress());
    for (CGuiParamOptionMenu* menu : ChildrenOfType<CGuiParamOptionMenu>(first))
        EXPECT_EQ(menu->GetBarLength(), 0);
    ASSERT_NE(first->GetTargetGauge(), nullptr);
    EXPECT_EQ(first->GetTargetGauge()->GetParameter(), nullptr);
}

TEST_F(CModulationUnitWindowTest, ButtonsStepTheirParameterOnThePress)
{
    CModulationUnitWindow* window = UnitWindows()[0];
    CModulationUnit& unit = window->GetUnit();
    for (CGuiParamButton* button : ChildrenOfType<CGuiParamButton>(window))
    {
        const int id = button->GetControlId();
        SCOPED_TRACE(id);
        const float before = unit.FindParameter(id)->GetValue();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(wxPoint(2, 2));
        press.SetLeftDown(true);
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
        EXPECT_NE(unit.FindParameter(id)->GetValue(), before);
    }
}

TEST_F(CModulationUnitWindowTest, BackgroundAndTargetGaugeFollowTheUnitAtTheNextTick)
{
    CModulationUnitWindow* window = UnitWindows()[1];
    CModulationUnit& unit = window->GetUnit();
    EXPECT_FALSE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kInactiveRendererKey));

    // From another thread, as a host's automation or a program load would.
    std::thread host([&] { Aim(unit, kNoteSource); });
    host.join();
    ASSERT_TRUE(unit.IsActive());
    EXPECT_FALSE(window->IsShownActive()) << "nothing of the editor runs on the thread that changed it";
    Tick();
    EXPECT_TRUE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kActiveRendererKey));
    EXPECT_EQ(window->GetTargetGauge()->GetParameter(), unit.GetTargetParameter());
    EXPECT_TRUE(window->GetTargetGauge()->IsControlEnabled());

    // No source: inactive again, and its controls dimmed.
    unit.SetParameterValue(CModulationUnit::kSource1Id, kNoSource);
    ASSERT_FALSE(unit.IsActive());
    Tick();
    EXPECT_FALSE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kInactiveRendererKey));
    EXPECT_FALSE(window->GetTargetGauge()->IsControlEnabled());
    for (CGuiParamOptionMenu* menu : ChildrenOfType<CGuiParamOptionMenu>(window))
        EXPECT_FALSE(menu->IsControlEnabled());
}

TEST_F(CModulationUnitWindowTest, AnActiveUnitOpensWithTheActiveBackground)
{
    CModulationUnit& unit = *m_plugIn->GetModulationUnit(4);
    Aim(unit, kLfo1Source);
    ASSERT_TRUE(unit.IsActive());
    m_env.close();
    Open();
    CModulationUnitWindow* window = UnitWindows()[4];
    EXPECT_TRUE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kActiveRendererKey));
    EXPECT_EQ(window->GetTargetGauge()->GetParameter(), unit.GetTargetParameter());
}

TEST_F(CModulationUnitWindowTest, OscillatorPanelsShowTheirUnitsWindowsWhereTheModulatedParametersGaugesWere)
{
    CGuiWindow* panel = Panel(CPlugInWindow::EPanel::Oscillators);
    // Ten gauge rows per oscillator ("Noise" has a unit but no row).
    EXPECT_EQ(Count<CModulationUnitWindow>(panel), 30u);
    struct Case
    {
        int oscillator;
        int id;
        wxPoint at; // the module's origin on the panel plus its gauge row
    };
    const Case cases[] = {
        {0, CVco::kTuneId, {10 + 50, 10 + 230}}, {0, CVco::kModDepthId, {10 + 50, 10 + 100}},
        {1, CVco::kTuneId, {180, 10 + 230}},     {2, CVco::kGainId, {300, 10 + 355}},
        {2, CVco::kHalfsId, {300, 10 + 205}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.oscillator << " " << c.id);
        CVco* oscillator = m_plugIn->GetOscillator(c.oscillator);
        ExpectFixedUnitWindow(oscillator->GetUnit(c.id), panel, c.at);
        EXPECT_EQ(oscillator->GetUnit(c.id)->GetTargetParameter(), oscillator->FindParameter(c.id));
    }
    // The unit's target gauge is the parameter's only gauge: the panel builds no second one beside it.
    for (const CGuiParamControl* control : panel->GetParamControls())
        for (int i = 0;
             i < CPlugIn::kOscillatorCount && control->GetControlKind() == CGuiParamControl::kKindValue; ++i)
            for (int id : {CVco::kTuneId, CVco::kGainId, CVco::kModDepthId})
                EXPECT_NE(control->GetParameter(), m_plugIn->GetOscillator(i)->FindParameter(id));
}

TEST_F(CModulationUnitWindowTest, TheTargetGaugeOfAModulesUnitEditsTheModulesParameter)
{
    CModulationUnitWindow* window = OscillatorUnitWindow(0, CVco::kTuneId);
    ASSERT_NE(window, nullptr);
    CGuiParamGauge& gauge = *window->GetTargetGauge();
    CParameter* tune = m_plugIn->GetOscillator(0)->FindParameter(CVco::kTuneId);
    const float before = tune->GetValue();
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP})
    {
        wxMouseEvent event = Mouse(type, type == wxEVT_LEFT_DOWN ? 5 : 45);
        gauge.OnMouse(event);
    }
    EXPECT_GT(tune->GetValue(), before);
    EXPECT_EQ(window->GetUnit().FindParameter(CModulationUnit::kAmountId)->GetValue(), 0.5f)
        << "the unit's own settings stay";
}

TEST_F(CModulationUnitWindowTest, FilterPanelsAndTheFormantAndFilterEffectWindowsShowTheirUnits)
{
    CGuiWindow* filters = Panel(CPlugInWindow::EPanel::Filters);
    EXPECT_EQ(Count<CModulationUnitWindow>(filters), 12u);
    // Units in the order Cutoff L, Cutoff R, Width, Resonan., Sense, Saturat.; filter 1 at (10, 10) with its
    // gauges at x 45, filter 2 at (175, 10) with its gauges at x 0.
    const int rows[] = {35, 75, 100, 125, 150, 175};
    for (int unit = 0; unit < CVcf::kUnitCount; ++unit)
    {
        SCOPED_TRACE(unit);
        ExpectFixedUnitWindow(m_plugIn->GetFilter(0)->GetUnit(unit), filters, {55, 10 + rows[unit]});
        ExpectFixedUnitWindow(m_plugIn->GetFilter(1)->GetUnit(unit), filters, {175, 10 + rows[unit]});
    }

    // The oscillators play into "Effect 1", so that slot is on and opens its effect's window.
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
        m_plugIn->GetOscillator(i)->SetParameterValue(CVco::kOutputId, 2.0f);
    CEffectMgr& slot = *m_plugIn->GetEffectSlot(0);
    slot.GetWindowParameter()->SetValue(1.0f);
    struct EffectCase
    {
        int type;
        CEffect* effect;
        std::vector<wxPoint> unitsAt; // in the order of the effect's units
    };
    const EffectCase effects[] = {
        {CEffectMgr::kTypeFormant, slot.GetFormant(), {{45, 20}, {45, 45}, {45, 70}, {45, 95}}},
        {CEffectMgr::kTypeFilter,
         slot.GetFilter(),
         {{45, 45}, {45, 70}, {45, 95}, {45, 120}, {45, 145}, {45, 170}}},
    };
    for (const EffectCase& c : effects)
    {
        SCOPED_TRACE(c.type);
        slot.GetTypeParameter()->SetValue(static_cast<float>(c.type));
        Tick();
        CGuiWindow* window = m_env.GetEffectSlotWindows(0)->FindWindowMgr(c.effect)->GetWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Count<CModulationUnitWindow>(window), c.unitsAt.size());
        for (std::size_t i = 0; i < c.unitsAt.size(); ++i)
        {
            const int index = static_cast<int>(i);
            const CModulationUnit* unit = c.type == CEffectMgr::kTypeFormant
                                              ? slot.GetFormant()->GetUnit(index)
                                              : slot.GetFilter()->GetUnit(index);
            ExpectFixedUnitWindow(unit, window, c.unitsAt[i]);
        }
    }
}

TEST_F(CModulationUnitWindowTest, ASourceChosenInAModulesUnitLightsItAtTheNextTickAndModulatesTheSound)
{
    constexpr double kRate = 44100.0;
    constexpr int kBlock = 256;
    m_plugIn->setSampleRate(static_cast<float>(kRate));
    m_plugIn->setBlockSize(kBlock);
    m_plugIn->resume();
    bankgen::Patch patch(*m_plugIn);
    patch.Reset();
    patch.InitialState();
    patch.Voices(1);
    patch.Osc(1, CVco::kWaveSine, 0, 0.7f);
    patch.Lfo(1, CLfo::kWaveSine, 1.0f);
    Tick();
    // A note held for a second: the pitch heard in each tenth of it, highest over lowest.
    const auto pitchSpread = [&]
    {
        std::vector<float> left(kBlock), right(kBlock), heard;
        float* outputs[2] = {left.data(), right.data()};
        const int blocks = static_cast<int>(kRate / kBlock);
        for (int block = 0; block <= blocks; ++block)
        {
            miditest::HostEvents events;
            events.Midi(0, 0x90, 57, 100);
            if (block == blocks)
                events.Midi(0, 0xB0, 123, 0);
            m_plugIn->processEvents(events.Get());
            m_plugIn->processReplacing(nullptr, outputs, kBlock);
            heard.insert(heard.end(), left.begin(), left.end());
        }
        std::vector<double> pitches;
        const std::size_t tenth = static_cast<std::size_t>(kRate / 10);
        for (std::size_t begin = tenth; begin + tenth <= heard.size(); begin += tenth)
            pitches.push_back(
                audiotest::ZeroCrossingFrequency(audiotest::Slice(heard, begin, begin + tenth), kRate));
        const auto [low, high] = std::minmax_element(pitches.begin(), pitches.end());
        return *high / *low;
    };
    EXPECT_LT(pitchSpread(), 1.01);

    CModulationUnitWindow* window = OscillatorUnitWindow(0, CVco::kTuneId);
    ASSERT_NE(window, nullptr);
    CModulationUnit& unit = window->GetUnit();
    unit.SetParameterValue(CModulationUnit::kAmountId, 1.0f);
    ASSERT_FALSE(unit.IsActive());
    Tick();
    ASSERT_FALSE(window->IsShownActive());
    LabelMenuSink sink;
    sink.answer = "LFO 1";
    CGuiMenuSink::Install(&sink);
    CGuiParamOptionMenu* source1 = ControlOf<CGuiParamOptionMenu>(*window, CModulationUnit::kSource1Id);
    ASSERT_NE(source1, nullptr);
    wxMouseEvent click = Mouse(wxEVT_LEFT_DOWN, 4);
    source1->OnMouse(click);
    CGuiMenuSink::Install(nullptr);
    EXPECT_EQ(unit.FindParameter(CModulationUnit::kSource1Id)->GetValue(), kLfo1Source);
    ASSERT_TRUE(unit.IsActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kInactiveRendererKey))
        << "until the tick";
    Tick();
    EXPECT_TRUE(window->IsShownActive());
    EXPECT_EQ(window->GetRenderer(), Renderer(CModulationUnitWindow::kActiveRendererKey));
    // One semitone either way at the LFO's peaks.
    EXPECT_GT(pitchSpread(), 1.05);
}

TEST_F(CModulationUnitWindowTest,
       TheUnitsMenusAndAmountDrawInTheirPaletteColoursAndTheTargetGaugeInTheDefault)
{
    // The units' text colours 14 (light) and 15 (nearly black) against the ordinary 11 (nearly black) and 10
    // (the panel's own grey, in which an inactive unit's settings would vanish).
    CModulationUnitWindow* fixed = OscillatorUnitWindow(0, CVco::kGainId);
    CModulationUnitWindow* matrix =
        WindowOf(m_plugIn->GetModulationUnit(0), Panel(CPlugInWindow::EPanel::ModulationUnits));
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(matrix, nullptr);
    for (bool active : {false, true})
    {
        if (active)
        {
            // Aim gives the first oscillator's gain unit a source too.
            Aim(*m_plugIn->GetModulationUnit(0), kLfo1Source);
            Tick();
        }
        for (CModulationUnitWindow* window : {fixed, matrix})
        {
            SCOPED_TRACE(testing::Message()
                         << (window->GetUnit().IsMatrix() ? "matrix" : "fixed") << " active " << active);
            ASSERT_EQ(window->IsShownActive(), active);
            CGuiParamOptionMenu* menu = ControlOf<CGuiParamOptionMenu>(*window, CModulationUnit::kSource1Id);
            CGuiParamGauge* amount = ControlOf<CGuiParamGauge>(*window, CModulationUnit::kAmountId);
            ASSERT_NE(menu, nullptr);
            ASSERT_NE(amount, nullptr);
            if (active)
            {
                EXPECT_GT(LighterThanOrdinary(*menu), 0);
                EXPECT_GT(LighterThanOrdinary(*amount), 0);
            }
            else
            {
                EXPECT_LT(LighterThanOrdinary(*menu), 0);
                EXPECT_LT(LighterThanOrdinary(*amount), 0);
            }
            // The target's gauge draws as the module's other gauges.
            if (window->GetTargetGauge()->GetParameter() != nullptr)
            {
                EXPECT_EQ(LighterThanOrdinary(*window->GetTargetGauge()), 0);
            }
        }
    }
}
