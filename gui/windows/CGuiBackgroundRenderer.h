#pragma once
// Paints window backgrounds. Most of the editor's windows share the environment's line renderers: thin
// alternating lines in two colours, continued seamlessly across nested windows because every window paints
// with its offset inside its top-level panel. A renderer tells its listeners (the windows using it) to
// repaint with event 100 when its colours change.

#include "engine/core/events/vmEventSource.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxDC;

class CGuiBackgroundRenderer : public vmEventSource
{
public:
    static constexpr int kRepaintEvent = 100;

    virtual ~CGuiBackgroundRenderer() = default;
    // Paints size at the window's position; offset is the window's origin inside its top-level panel. The
    // base paints white.
    virtual void Paint(wxDC& dc, const wxPoint& position, const wxSize& size, const wxPoint& offset);
};

class CGuiBackgroundRendererLines : public CGuiBackgroundRenderer
{
public:
    CGuiBackgroundRendererLines(const wxColour& even, const wxColour& odd) : m_even(even), m_odd(odd) {}

    // Row i gets the even colour when i + offset.y is even.
    void Paint(wxDC& dc, const wxPoint& position, const wxSize& size, const wxPoint& offset) override;
    // A palette entry the renderer uses changed: take it and have the windows repaint.
    void SetColours(const wxColour& even, const wxColour& odd);

private:
    wxColour m_even;
    wxColour m_odd;
};
