/*
 * Opens the window that hosts the program list and fills it from the container's layout table,
 * keeping a pointer to the list only while the window is open.
 */
#include "gui/program/CProgramWindowMgr.h"

#include "engine/instance/CGuiWindowContainer.h"
#include "engine/instance/CPlugIn.h"
#include "gui/program/CProgramWindow.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
constexpr int kRendererKey = 0;
} // namespace

CProgramWindowMgr::CProgramWindowMgr(CPlugIn* pPlugIn, const wxString& title)
    : CGuiWindowMgr(title, wxSize(kWidth, kHeight), kRendererKey), m_pPlugIn(pPlugIn),
      m_pContainer(pPlugIn->GetProgramsWindowContainer())
{
    Init(m_pContainer, true, m_pContainer->GetTracker(), wxPoint(0, 0));
}

CProgramWindowMgr::~CProgramWindowMgr()
{
    // Closed while this object is still whole: in the base destructor, virtual calls no longer
    // reach the overrides below.
    CloseWindow();
}

void CProgramWindowMgr::OnWindowCreated(CGuiWindow* window)
{
    // A row with a negative x ends the table.
    for (const CLayoutRow* row = m_pContainer->GetLayout(); row->x >= 0; ++row)
        if (row->id == CGuiWindowContainer::kProgramListRowId)
            m_pProgramWindow = new CProgramWindow(m_pPlugIn, window, wxPoint(row->x, row->y));
}

void CProgramWindowMgr::OnWindowClose(CGuiWindow* /*window*/, bool /*closedByUser*/)
{
    // The list is a child of the window and goes with it.
    m_pProgramWindow = nullptr;
}
