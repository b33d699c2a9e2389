/*
 * Switches tabs by moving every listed page on each call, so a listed page must outlive the last
 * call.
 */
#include "gui/windows/CGuiTabParentWindow.h"

#include "gui/env/vmUniqueList.h"

void CGuiTabParentWindow::AddTabPage(CGuiWindow* page)
{
    vmUniqueList::Add(m_pages, page);
}

void CGuiTabParentWindow::ShowTabPage(int n)
{
    for (int i = 0; i < GetTabPageCount(); ++i)
        m_pages[static_cast<size_t>(i)]->Move(i == n ? wxPoint(0, 0) : wxPoint(kOutOfSight, kOutOfSight));
}
