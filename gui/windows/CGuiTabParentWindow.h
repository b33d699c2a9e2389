#pragma once
// A window whose embedded pages are shown one at a time: the page shown sits at the page position, the others
// wait out of sight (moved away, never hidden, so their controls keep their state and their stripes).

#include "gui/windows/CGuiWindow.h"

#include <vector>

class CGuiTabParentWindow : public CGuiWindow
{
public:
    // Where the pages not shown wait.
    static constexpr int kOutOfSight = 5000;

    using CGuiWindow::CGuiWindow;

    void AddTabPage(CGuiWindow* page);
    // Page n at the page position (0, 0), every other page out of sight; an n naming no page moves all away.
    void ShowTabPage(int n);
    int GetTabPageCount() const { return static_cast<int>(m_pages.size()); }

private:
    std::vector<CGuiWindow*> m_pages;
};
