#pragma once
// The horizontal value gauge: a shaded bar of the parameter's value with its text, dragged with the mouse
// (0.005 per pixel right or up, 1/600 with Shift), Alt-click for MIDI learn, Control-click for the default.
// The only control that reports its edits to the host as automation: each press is one host gesture,
// begin edit, automated values, end edit, also when the drag loses the mouse to another window.
//
// GUI thread (value changes from other threads arrive through CGuiParamControl).

#include "gui/controls/CGuiParamValueControl.h"
#include "gui/controls/CGuiShadedBar.h"

class CGuiParamGauge : public CGuiParamValueControl
{
public:
    static constexpr double kDragStep = 0.005;
    static constexpr double kFineDragStep = 1.0 / 600.0;

    CGuiParamGauge(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position, const wxSize& size);

    // Text only: no bar (layout kind 4).
    void SetTextOnly(bool textOnly);
    bool IsTextOnly() const { return m_textOnly; }
    bool IsDragging() const { return m_dragging; }
    bool IsHostEditOpen() const { return m_editOpen; }

    void Draw(wxDC& dc) override;
    // Pixels of bar for the parameter's value.
    int GetBarLength() const;

    // The mouse handlers, public for tests that feed events without a pointer.
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

private:
    void OnLeftDown(const wxMouseEvent& event);
    void OnDrag(const wxMouseEvent& event);
    void EndGesture();
    void DrawControllerMark(wxDC& dc, const wxColour& colour) const;
    // The host hears gestures of the parameters it knows only: a parameter without host index is set
    // directly and brackets nothing.
    void BeginHostEdit();
    void EndHostEdit();
    void SetAutomated(float normalised);

    bool m_textOnly = false;
    CGuiShadedBar m_bar;
    bool m_dragging = false;
    bool m_editOpen = false;
    int m_editIndex = -1;
    double m_dragValue = 0.0;
    wxPoint m_lastPosition;
};
