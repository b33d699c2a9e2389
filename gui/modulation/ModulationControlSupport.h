#pragma once
// What the modulation editors' controls look up in their window's editor environment: the palette they draw
// with, the small font, the colour table to follow, and the mouse modifiers in the logic's terms. A control
// built without an environment (a test's bare window) draws in the default palette without text.
//
// GUI thread.

#include "gui/modulation/ModulationPalette.h"
#include "gui/modulation/logic/GuiGeometry.h"

#include <wx/event.h>

class CGuiColorTable;
class CGuiServices;
class CGuiWindow;
class wxFont;

namespace ModulationControlSupport
{
CGuiServices* GuiEnvOf(CGuiWindow* pWindow);
CGuiColorTable* ColourTableOf(CGuiWindow* pWindow);
ModulationPalette PaletteOf(CGuiServices* pEnv);
const wxFont* SmallFontOf(CGuiServices* pEnv);
GuiModifiers ModifiersOf(const wxMouseEvent& event);

// Sends the presses of every button to handler, and with drags the release and motion of the left one.
template <typename Control>
void BindMouse(Control* pControl, void (Control::*handler)(wxMouseEvent&), bool drags)
{
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        pControl->Bind(type, handler, pControl);
    if (!drags)
        return;
    for (const auto& type : {wxEVT_LEFT_UP, wxEVT_MOTION})
        pControl->Bind(type, handler, pControl);
}
} // namespace ModulationControlSupport
