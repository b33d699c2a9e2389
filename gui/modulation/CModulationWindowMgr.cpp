/*
 * Runs the life of a modulation editor's window: it places the copy/paste bar, has the derived
 * manager build the page, and rebuilds the window when the selected page differs from m_builtPage.
 * Closing destroys the registered module views and empties their list for the next window.
 */
#include "gui/modulation/CModulationWindowMgr.h"

#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiFrame.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/window.h>

namespace
{
constexpr int kMainRendererKey = 0;
} // namespace

CModulationWindowMgr::CModulationWindowMgr(CGuiServices* pGuiEnv, const wxString& title, const wxSize& size)
    : CGuiWindowMgr(title, size, kMainRendererKey), CGuiIdleEventListener(pGuiEnv),
      m_copyPasteBar(CGuiCopyPasteBar::kAllButtons, this)
{
    Init(nullptr, true, nullptr, wxPoint(0, 0));
}

CModulationWindowMgr::~CModulationWindowMgr()
{
    CloseWindow();
}

int CModulationWindowMgr::OnEvent(int event, int value, void* sender)
{
    // A going-away event passes to the base whatever its value, so it cannot be taken for a bar
    // command.
    if (event != CGuiWindow::kGoingAwayEvent && value >= CGuiCopyPasteBar::kRead &&
        value <= CGuiCopyPasteBar::kPaste)
    {
        RunDataCommand(value);
        return 1;
    }
    return CGuiWindowMgr::OnEvent(event, value, sender);
}

void CModulationWindowMgr::OnIdle()
{
    CGuiWindow* window = GetWindow();
    if (window == nullptr || GetSelectedPage() == m_builtPage)
        return;
    // Parent and position are fetched before CloseWindow, as the old window cannot be asked
    // afterwards.
    CGuiWindow* parent = m_pIdleGuiEnv->GetMainWindow();
    CGuiFrame* frame = window->GetOwnFrame();
    const wxPoint position = frame != nullptr ? frame->GetPosition() : window->GetPosition();
    CloseWindow();
    OpenWindow(parent, position);
}

void CModulationWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    m_builtPage = GetSelectedPage();
    m_copyPasteBar.CreateTopRight(window);
    BuildPage(window);
}

void CModulationWindowMgr::OnWindowClose(CGuiWindow* /*window*/, bool /*closedByUser*/)
{
    for (wxWindow* view : m_moduleViews)
        view->Destroy();
    m_moduleViews.clear();
}
