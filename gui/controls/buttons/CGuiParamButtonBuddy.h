#pragma once
// The buddy link button: a small wedge that links one module's parameters to another's (CBuddyConnector).
// Light (palette 14) while the link parameter is on, dark (palette 15) while off; it points down when the
// button is at least as wide as high, right when it is higher than wide, towards the module that follows.
// A click toggles the link as an act-on-release button does.
//
// GUI thread only.

#include "gui/controls/buttons/CGuiParamButton.h"

class CGuiParamButtonBuddy : public CGuiParamButton
{
public:
    static constexpr int kOnColour = 14;
    static constexpr int kOffColour = 15;

    CGuiParamButtonBuddy(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                         const wxSize& size, int id, vmEventListener* pListener);

    // One line of the wedge across its breadth: pixels first..last are covered.
    struct Span
    {
        int first;
        int last;
    };
    // Line `line` (0 at the wedge's wide end) of a wedge `length` lines long and `breadth` pixels wide at its
    // wide end. The wedge narrows evenly to its one or two middle pixels at the last line, so the spans
    // follow the outline (0, 0), ((breadth - 1) / 2, length - 1), (breadth / 2, length - 1), (breadth - 1,
    // 0).
    static Span WedgeSpan(int line, int length, int breadth);
    static bool PointsDown(const wxSize& size) { return size.x >= size.y; }

    int GetWedgeColourIndex() const;

    void Paint(wxDC& dc) override;
};
