#pragma once
// Paints window backgrounds. Most of the editor's windows share the environment's line renderers: thin
// alternating lines in two colours, continued seamlessly across nested windows because every window paints
// with its offset inside its top-level panel. A renderer tells its listeners (the windows using it) to
// repaint with event 100 when its colours change.

#include "engine/core/events/vmEventSource.h"
#include "gui/palette/CGuiColorUser.h"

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

// Lines in palette entries a (even rows) and b (odd rows).
class CGuiBackgroundRendererLines : public CGuiBackgroundRenderer, public CGuiColorUser
{
public:
    CGuiBackgroundRendererLines(CGuiColorTable* pTable, int indexA, int indexB);

    // Row i gets colour a when i + offset.y is even.
    void Paint(wxDC& dc, const wxPoint& position, const wxSize& size, const wxPoint& offset) override;
    // Entry a or b changed: take it and have the windows using the renderer repaint (event 100).
    void OnColourChanged(int index, const wxColour& colour) override;

private:
    int m_indexA;
    int m_indexB;
    wxColour m_colourA;
    wxColour m_colourB;
};
