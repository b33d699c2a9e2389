/*
 * Runs the window in which the user edits the palette. A left click on a colour button arrives in
 * OnEvent, is mapped to a palette entry and opens the colour dialog through the environment's
 * colour table, which then informs the colour users itself.
 */
#include "gui/palette/CGuiPropertyWindowMgr.h"

#include "engine/core/instance/CGuiWindowContainer.h"
#include "gui/env/CGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
constexpr int kRendererKey = 1;
// Palette entries of buttons 100 to 114 in order (112 edits entry 15, 113 entry 14).
constexpr int kPaletteOfButton[CGuiPropertyWindowMgr::kButtonCount] = {2,  3,  4,  5,  6,  7,  8, 9,
                                                                       10, 11, 12, 13, 15, 14, 16};
} // namespace

CGuiPropertyWindowMgr::CGuiPropertyWindowMgr(CGuiEnv* pGuiEnv, CGuiWindowContainer* pContainer)
    : CGuiWindowMgr("Virmol Gui Properties", wxSize(kWidth, kHeight), kRendererKey), m_pGuiEnv(pGuiEnv)
{
    Init(pContainer, true, pContainer->GetTracker(), wxPoint(10, 10));
}

CGuiPropertyWindowMgr::~CGuiPropertyWindowMgr()
{
    CloseWindow();
}

int CGuiPropertyWindowMgr::PaletteIndexOfButton(int id)
{
    // Id 112 is button 12 and gives entry 15; ids outside the button range give -1.
    const int button = id - kFirstButtonId;
    return button >= 0 && button < kButtonCount ? kPaletteOfButton[button] : -1;
}

int CGuiPropertyWindowMgr::OnEvent(int event, int value, void* sender)
{
    const int paletteIndex = PaletteIndexOfButton(value);
    // Other events, and clicks on anything but a colour button, keep the base class's handling.
    if (event != CGuiWindow::kLeftDownEvent || paletteIndex < 0)
        return CGuiWindowMgr::OnEvent(event, value, sender);
    m_pGuiEnv->GetColorTable()->EditColour(m_pGuiEnv->GetMainWindow(), paletteIndex);
    // Answers 1 even if the user cancelled the dialog.
    return 1;
}
