#pragma once
// The editor open in a wxWidgets host (the test program) with its main window on the display, for tests of
// single controls: real mouse and keys through the toolkit's input simulator (XTest under X11), a recorder
// of control events, a container of test parameters and a value listener standing in for the engine.

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CGuiControlFactory.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "gui/env/CPlugInGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <vector>

namespace controltest
{
// Long enough for the toolkit to deliver injected input and repaint.
constexpr int kInputSettleMs = 60;

// Every event a control sends: (event, value).
class EventRecorder : public vmEventListener
{
public:
    int OnEvent(int event, int value, void* /*sender*/) override
    {
        events.push_back({event, value});
        return 1;
    }
    int Count(int event) const
    {
        int count = 0;
        for (const Event& e : events)
            count += e.event == event ? 1 : 0;
        return count;
    }
    struct Event
    {
        int event;
        int value;
    };
    std::vector<Event> events;
};

// What the engine's side of a parameter hears.
class HeardValues : public CValueListener
{
public:
    void OnValue(int /*id*/, float value) override { values.push_back(value); }
    std::vector<float> values;
};

class AnswerColour : public CGuiColourDialogSink
{
public:
    explicit AnswerColour(const wxColour& colour) : m_colour(colour) {}
    bool ChooseColour(wxWindow*, const wxColour&, const std::vector<wxColour>&, wxColour& chosen) override
    {
        chosen = m_colour;
        return true;
    }

private:
    wxColour m_colour;
};

class ControlTest : public ::testing::Test
{
protected:
    ControlTest()
        : m_plugIn(testsupport::MakePlugIn(false)), m_env(m_plugIn.get(), true),
          m_container(m_plugIn.get(), -1, "ControlTest", g_layoutNoParameters)
    {
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "host");
        m_frame->Move(60, 40);
        m_env.open(m_frame);
        m_frame->Show();
        m_frame->Raise();
        guitest::RunEventLoop(kInputSettleMs);
    }

    ~ControlTest() override
    {
        m_env.close();
        wxTheApp->ProcessPendingEvents();
    }

    CGuiWindow* Window() const { return m_env.GetMainWindow(); }

    // A list parameter of the test container with entries "E0", "E1", ... of the given value ids.
    CParameter* MakeListParameter(int id, const std::vector<int>& valueIds, const char* name = "List")
    {
        CParamOptionList list(nullptr);
        for (size_t i = 0; i < valueIds.size(); ++i)
            list.Add(valueIds[i], "E" + std::to_string(i), "");
        return new CParameter(&m_container, PAR_STORE_PROGRAM, 0, id, name, static_cast<float>(valueIds[0]),
                              list);
    }

    // Palette entry index becomes colour as the colour dialog would make it (its users hear of it).
    void SetPaletteColour(int index, const wxColour& colour)
    {
        CGuiColorTable* table = m_env.GetColorTable();
        table->SetDialogSink(std::make_unique<AnswerColour>(colour));
        table->EditColour(nullptr, index);
    }

    // Real input: the pointer to a point of the window, then the action, then time for the toolkit.
    void MoveTo(wxWindow* window, const wxPoint& point)
    {
        m_input.MouseMove(window->ClientToScreen(point));
        Settle();
    }
    void Press()
    {
        m_input.MouseDown();
        Settle();
    }
    void Release()
    {
        m_input.MouseUp();
        Settle();
    }
    void ClickAt(wxWindow* window, const wxPoint& point, int modifier = 0)
    {
        MoveTo(window, point);
        if (modifier != 0)
            m_input.KeyDown(modifier);
        Press();
        Release();
        if (modifier != 0)
            m_input.KeyUp(modifier);
        Settle();
    }
    void TypeKey(int keyCode, int modifiers = wxMOD_NONE)
    {
        m_input.Char(keyCode, modifiers);
        Settle();
    }
    void Settle() { guitest::RunEventLoop(kInputSettleMs); }

    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CParamContainer m_container;
    CGuiPluginMainFrame* m_frame = nullptr;
    wxUIActionSimulator m_input;
};

// What paint draws into an image of size.
inline wxImage PaintToImage(const wxSize& size, const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

inline wxColour PixelOf(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline int CountPixels(const wxImage& image, const wxColour& colour)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += PixelOf(image, x, y) == colour ? 1 : 0;
    return count;
}
} // namespace controltest
