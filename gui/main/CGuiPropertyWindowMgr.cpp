/*
 * Turns clicks on a column of buttons into edits of the editor's palette. On creation the
 * container's layout is searched for the colour row and the buttons are placed from it, each
 * reporting to this manager under its own id. OnEvent maps that id back to a palette entry and
 * opens the colour dialog for it.
 */
#include "gui/main/CGuiPropertyWindowMgr.h"

#include "engine/instance/CGuiWindowContainer.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/main/CGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
constexpr int kRendererKey = 1;
constexpr int kOrigin = 10;
// Palette entries of buttons 100 to 114 in order (112 edits entry 15, 113 entry 14).
constexpr int kPaletteOfButton[CGuiPropertyWindowMgr::kButtonCount] = {2,  3,  4,  5,  6,  7,  8, 9,
                                                                       10, 11, 12, 13, 15, 14, 16};
// Rows of buttons 100 to 113 below the layout row; button 114 stands apart at the bottom.
constexpr int kButtonRows[CGuiPropertyWindowMgr::kButtonCount - 1] = {0,   21,  40,  61,  125, 150, 175,
                                                                      200, 225, 250, 300, 325, 350, 375};
constexpr int kButtonsX = 200;
const wxPoint kLastButton(200, 425);
} // namespace

CGuiPropertyWindowMgr::CGuiPropertyWindowMgr(CGuiEnv* pGuiEnv, CGuiWindowContainer* pContainer)
    : CGuiWindowMgr("Virmol Gui Properties", wxSize(kWidth, kHeight), kRendererKey), m_pGuiEnv(pGuiEnv),
      m_pContainer(pContainer)
{
    Init(pContainer, true, pContainer->GetTracker(), wxPoint(kOrigin, kOrigin));
}

CGuiPropertyWindowMgr::~CGuiPropertyWindowMgr()
{
    CloseWindow();
}

int CGuiPropertyWindowMgr::PaletteIndexOfButton(int id)
{
    const int button = id - kFirstButtonId;
    // Id 112 is button 12 and gives entry 15; ids 99 and 115 fall outside the table and give -1.
    return button >= 0 && button < kButtonCount ? kPaletteOfButton[button] : -1;
}

void CGuiPropertyWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    // A row with a negative x ends the layout, so the table must keep that last row.
    for (const CLayoutRow* row = m_pContainer->GetLayout(); row->x >= 0; ++row)
        if (row->id == CGuiWindowContainer::kColourButtonsRowId)
            BuildColourButtons(window, wxPoint(kOrigin + row->x, kOrigin + row->y));
}

void CGuiPropertyWindowMgr::BuildColourButtons(CGuiWindow* window, const wxPoint& row)
{
    // Stops one button early because kButtonRows has no entry for the last. A layout row at (0, 0)
    // arrives as (10, 10), which puts button 104 at (210, 135).
    for (int i = 0; i + 1 < kButtonCount; ++i)
        new CGuiParamButton(window, nullptr, wxPoint(row.x + kButtonsX, row.y + kButtonRows[i]),
                            "ButtonRandom", kFirstButtonId + i, this, wxString(), wxPoint(10, 0));
    // Placed in window coordinates, so it stays put when the layout row moves.
    new CGuiParamButton(window, nullptr, kLastButton, "ButtonRandom", kFirstButtonId + kButtonCount - 1, this,
                        wxString(), wxPoint(10, 0));
}

int CGuiPropertyWindowMgr::OnEvent(int event, int value, void* sender)
{
    const int paletteIndex = PaletteIndexOfButton(value);
    // Both tests are needed: another event may carry a number that happens to match a button id.
    if (event != CGuiWindow::kLeftDownEvent || paletteIndex < 0)
        return CGuiWindowMgr::OnEvent(event, value, sender);
    m_pGuiEnv->GetColorTable()->EditColour(m_pGuiEnv->GetMainWindow(), paletteIndex);
    return 1;
}
