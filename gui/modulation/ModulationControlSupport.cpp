/*
 * Walks from a window to its environment and on to the colour table or font, testing each link, so
 * that a missing one gives null or default colours and not a crash.
 */
#include "gui/modulation/ModulationControlSupport.h"

#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/event.h>

namespace ModulationControlSupport
{
CGuiServices* GuiEnvOf(CGuiWindow* pWindow)
{
    return pWindow != nullptr ? pWindow->GetGuiEnv() : nullptr;
}

CGuiColorTable* ColourTableOf(CGuiWindow* pWindow)
{
    CGuiServices* env = GuiEnvOf(pWindow);
    return env != nullptr ? env->GetColorTable() : nullptr;
}

ModulationPalette PaletteOf(CGuiServices* pEnv)
{
    if (pEnv != nullptr && pEnv->GetColorTable() != nullptr)
        return ModulationPalette::From(*pEnv->GetColorTable());
    // The palette holds its colours by value, so this local table may go once From has returned.
    const CGuiColorTable defaults;
    return ModulationPalette::From(defaults);
}

const wxFont* SmallFontOf(CGuiServices* pEnv)
{
    CGuiFontMgr* fonts = pEnv != nullptr ? pEnv->GetFontMgr() : nullptr;
    CGuiFont* font = fonts != nullptr ? fonts->GetFont(CGuiFontMgr::kSmall) : nullptr;
    // Points at the font reached through the manager, not at a copy made here, so callers must not
    // delete it.
    return font != nullptr ? &font->GetFont() : nullptr;
}

GuiModifiers ModifiersOf(const wxMouseEvent& event)
{
    return {event.ShiftDown(), event.ControlDown(), event.AltDown()};
}
} // namespace ModulationControlSupport
