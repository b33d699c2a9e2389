#pragma once
// The controls' test host (ControlsTestSupport.h) with real input: mouse and keys through the toolkit's input
// simulator (XTest under X11, guitest::RealInput), a recorder of control events, list and text parameters of
// the test module, and palette colours set as the colour dialog sets them.

#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "gui/palette/CGuiColourDialogSink.h"

#include "gui/GuiEventLoop.h"
#include "gui/controls/ControlsTestSupport.h"

#include <string>
#include <vector>

namespace controltest
{
// Long enough for the toolkit to map and paint a new window.
constexpr int kInputSettleMs = 60;
// Parameter ids of the test module above those of ControlsTestSupport.h.
constexpr int kFirstOwnId = 10;

// Every event a control sends: (event, value).
class EventRecorder : public vmEventListener
{
public:
    struct Event
    {
        int event;
        int value;
    };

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

    std::vector<Event> events;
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

class ControlTest : public controlstest::CControlsTest
{
protected:
    ControlTest() { Settle(); }

    // A list parameter of the test module with entries "E0", "E1", ... of the given value ids.
    CParameter* MakeListParameter(int id, const std::vector<int>& valueIds, const char* name = "List")
    {
        CParamOptionList list(nullptr);
        for (size_t i = 0; i < valueIds.size(); ++i)
            list.Add(valueIds[i], "E" + std::to_string(i), "");
        return new CParameter(&m_module, PAR_STORE_PROGRAM, 0, id, name, static_cast<float>(valueIds[0]),
                              list);
    }
    CParameter* MakeTextParameter(int id, const std::string& text, const char* name = "Note")
    {
        return new CParameter(&m_module, PAR_STORE_PROGRAM, 0, id, name, text);
    }

    // Palette entry index becomes colour as the colour dialog would make it (its users hear of it).
    void SetPaletteColour(int index, const wxColour& colour)
    {
        CGuiColorTable* table = m_env.GetColorTable();
        table->SetDialogSink(std::make_unique<AnswerColour>(colour));
        table->EditColour(nullptr, index);
    }

    // Real input: the pointer to a point of the window, then the action; each returns once the toolkit has
    // delivered it.
    void MoveTo(wxWindow* window, const wxPoint& point) { m_input.MoveTo(window->ClientToScreen(point)); }
    void Press() { m_input.Press(); }
    void Release() { m_input.Release(); }
    void ClickAt(wxWindow* window, const wxPoint& point, int modifierKey = 0)
    {
        MoveTo(window, point);
        if (modifierKey != 0)
            m_input.SetModifier(modifierKey, true);
        Press();
        Release();
        if (modifierKey != 0)
            m_input.SetModifier(modifierKey, false);
    }
    void TypeKey(int keyCode, int modifiers = wxMOD_NONE) { m_input.TypeKey(keyCode, modifiers); }
    void Settle() { guitest::RunEventLoop(kInputSettleMs); }

    guitest::RealInput m_input;
};
} // namespace controltest
