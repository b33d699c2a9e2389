/*
 * Gives each test a plug-in with its editor open, and tears both down afterwards. The plug-in's
 * host callback writes begin, end and automate calls into one list for the whole process, which
 * tests compare with lists they build from the same type. Controls go into an embedded window, get
 * hand-made mouse events, and are drawn into an image over a known colour so that single pixels
 * can be read. The list is emptied when a fixture is built, so a test checking several gestures
 * clears it in between.
 */
#pragma once
// The editor's controls in a wxWidgets host: a plug-in whose host records the automation calls, its editor
// open, an embedded test window to build controls into, and a module of our own with a float, lists of
// three, two and one entries and a curve.

#include "engine/instance/CPlugIn.h"
#include "engine/core/params/CCurveProvider.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <memory>
#include <ostream>
#include <vector>

// Colours in failure messages as (r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* os)
{
    *os << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

namespace controlstest
{
struct HostCall
{
    int opcode;
    int index;
    float value;
    // Opcode and index must match exactly, the value only to within 1e-4: a dragged value is a sum
    // of float steps and rarely hits a decimal such as 0.7 exactly.
    bool operator==(const HostCall& other) const
    {
        return opcode == other.opcode && index == other.index && std::abs(value - other.value) < 1e-4f;
    }
};

// The host callback is a plain function without an object to keep state in, so the list is a
// static. As the function is inline, the test files linked together share one list.
inline std::vector<HostCall>& HostCalls()
{
    static std::vector<HostCall> calls;
    return calls;
}

// A begin or end is stored with value 0 whatever the plug-in passed, so that it equals what Begin
// and End build. Other opcodes are not recorded and, apart from the version query, are answered
// with 0.
inline vst::intptr RecordingHost(vst::AEffect*, vst::int32 opcode, vst::int32 index, vst::intptr, void*,
                                 float value)
{
    if (opcode == vst::audioMasterBeginEdit || opcode == vst::audioMasterEndEdit ||
        opcode == vst::audioMasterAutomate)
        HostCalls().push_back({opcode, index, opcode == vst::audioMasterAutomate ? value : 0.0f});
    // 2400 is how a host reports version 2.4 of the VST interface.
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Begin, Automate and End build expected calls, so that a gesture can be written down as a list in
// the order the host should hear it.
inline HostCall Begin(int index)
{
    return {vst::audioMasterBeginEdit, index, 0.0f};
}
inline HostCall End(int index)
{
    return {vst::audioMasterEndEdit, index, 0.0f};
}
inline HostCall Automate(int index, float value)
{
    return {vst::audioMasterAutomate, index, value};
}

// Counts what the engine side hears of a parameter.
class CountingValueListener : public CValueListener
{
public:
    void OnValue(int /*id*/, float value) override
    {
        ++calls;
        last = value;
    }
    int calls = 0;
    // None of the test module's selectable values is -1, so a listener that was never called
    // cannot pass a check of its last value.
    float last = -1.0f;
};

constexpr int kFloatId = 1;
constexpr int kList3Id = 2;
constexpr int kList2Id = 3;
constexpr int kList1Id = 4;

// A module the host does not know (its parameters have no host index) that draws a curve.
class CTestModule : public CParamContainer, public CCurveProvider
{
public:
    // Tests rely on the defaults given here: a reset has to bring back 0.25 for the float and 1,
    // "tri", for the list of three. The only entry of the last list has value 7 at position 0, so
    // that value and position differ.
    CTestModule(CAEEnv* pEnv, const CLayoutRow* pLayout) : CParamContainer(pEnv, -1, "Test", pLayout)
    {
        m_pFloat = new CParameter(this, PAR_STORE_PROGRAM, 0, kFloatId, "Level", 0.25f, FormatPercent);
        m_pList3 = new CParameter(this, PAR_STORE_PROGRAM, 0, kList3Id, "Wave", 1.0f, kThree);
        m_pList2 = new CParameter(this, PAR_STORE_PROGRAM, 0, kList2Id, "Mode", 0.0f, kTwo);
        m_pList1 = new CParameter(this, PAR_STORE_PROGRAM, 0, kList1Id, "Only", 7.0f, kOne);
    }
    // The curve is flat, so a test knows its height in any column it probes.
    void GetCurve(float* points, int n) override
    {
        ++curveCalls;
        for (int i = 0; i < n; ++i)
            points[i] = curveValue;
    }
    // The value is set before the change is counted, so that a display fetching the curve because
    // of the change gets the new one.
    void ChangeCurve(float value)
    {
        curveValue = value;
        CountCurveChange();
    }

    CParameter* m_pFloat;
    CParameter* m_pList3;
    CParameter* m_pList2;
    CParameter* m_pList1;
    int curveCalls = 0;
    float curveValue = 0.0f;

private:
    // A row holds the short name, the long name and the value. The SEPARATOR row becomes a line in
    // the pop-up and is not an entry, so these four rows make three entries. "tri" has no long
    // name, and the menu shows its short one instead.
    static constexpr CValueTableRow kThree[] = {
        {"sin", "Sine", 0}, {"SEPARATOR", "", -1}, {"tri", "", 1}, {"saw", "Saw", 2}, VALUE_TABLE_END};
    static constexpr CValueTableRow kTwo[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};
    static constexpr CValueTableRow kOne[] = {{"one", "", 7}, VALUE_TABLE_END};
};

class CControlsTest : public ::testing::Test
{
protected:
    explicit CControlsTest(const CLayoutRow* pLayout = nullptr)
        : m_plugIn(testsupport::MakePlugIn(false, &RecordingHost)), m_env(m_plugIn.get(), true),
          m_module(m_plugIn.get(), pLayout)
    {
        // The list outlives the fixtures, so calls from an earlier test, or from building this
        // plug-in, are dropped here.
        HostCalls().clear();
        // The order matters: the editor is opened into the frame, and only then is there a main
        // window to serve as parent of the test window.
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        m_frame->Move(60, 40);
        m_env.open(m_frame);
        m_frame->Show();
        m_window = new CGuiWindow(m_env.GetMainWindow(), "Controls", wxPoint(0, 0), wxSize(400, 200), false,
                                  nullptr, nullptr);
        // Handles what opening the editor has queued. It does not wait for windows to be mapped or
        // painted; tests with real input run the event loop for that.
        wxTheApp->ProcessPendingEvents();
    }

    // Queued events are handled while the environment, the module and the plug-in still exist,
    // since members are destroyed only after this body.
    ~CControlsTest() override
    {
        m_env.close();
        wxTheApp->ProcessPendingEvents();
    }

    // A float parameter the host knows: the first automatable one that is neither list nor text.
    CParameter* HostFloatParameter() const
    {
        CParamContainerMgr* mgr = m_plugIn->GetParamContainerMgr();
        // The first null ends the walk, so the automatable indices are taken to run from 0 without
        // gaps. Null is also the result when no parameter fits, which is why callers assert on it.
        for (int index = 0;; ++index)
        {
            CParameter* parameter = mgr->GetAutomatableParameter(index);
            if (parameter == nullptr)
                return nullptr;
            if (parameter->GetKind() == PAR_KIND_FLOAT || parameter->GetKind() == PAR_KIND_SMOOTHED)
                return parameter;
        }
    }

    const wxColour& Palette(int index) const { return m_env.GetColorTable()->GetColour(index); }

    // The control's look drawn into an image over a known background.
    template <typename Control> wxImage Render(Control& control) const
    {
        // Draw is called directly, so the control need not be visible. The image has the size of
        // the client area, which makes its coordinates those of the control.
        const wxSize size = control.GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            // The inner block ends the life of the memory DC, which releases the bitmap before it
            // is converted.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(kBackground));
            dc.Clear();
            control.Draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    static int CountPixels(const wxImage& image, const wxColour& colour)
    {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += Pixel(image, x, y) == colour ? 1 : 0;
        return count;
    }

    // Pixels of about colour: antialiased text has few of exactly its colour.
    static int CountPixelsNear(const wxImage& image, const wxColour& colour, int tolerance = 40)
    {
        // Each channel is compared by itself and the limit is included: with a tolerance of 40, a
        // channel of 100 accepts 60 to 140.
        const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                const wxColour pixel = Pixel(image, x, y);
                count += near(pixel.Red(), colour.Red()) && near(pixel.Green(), colour.Green()) &&
                                 near(pixel.Blue(), colour.Blue())
                             ? 1
                             : 0;
            }
        return count;
    }

    // A motion event has the left button down, so it counts as part of a drag; a mere hover cannot
    // be made with this. A release has the button up.
    static wxMouseEvent Mouse(wxEventType type, int x, int y, int modifiers = 0)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        return event;
    }

    // Tests read this colour as "nothing was drawn here", so a colour they expect from a control
    // must differ from it.
    static inline const wxColour kBackground{1, 2, 3};

    // The order of these members matters: the environment and the module are built from the
    // plug-in's pointer, and being declared later they are destroyed before it.
    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CTestModule m_module;
    // Both windows belong to the toolkit's window tree and are not deleted here. A test may
    // destroy m_window itself, as the one for a window closed during a drag does.
    CGuiPluginMainFrame* m_frame = nullptr;
    CGuiWindow* m_window = nullptr;
};
} // namespace controlstest
