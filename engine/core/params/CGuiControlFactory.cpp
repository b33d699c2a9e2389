/*
 * Reads a layout table row by row up to its end row, either to answer questions about it or to
 * build editor controls from it. CreateControls runs the hooks in a fixed order and passes each
 * row to the virtual CreateControl, whose base version forwards to the installed builder. One
 * builder pointer serves all factories, and while it is null the forwarding calls do nothing.
 */
#include "engine/core/params/CGuiControlFactory.h"

#include "engine/core/params/CGuiControlBuilder.h"

const CLayoutRow g_layoutAllParameters[] = {LAYOUT_END_ALL};
const CLayoutRow g_layoutNoParameters[] = {LAYOUT_END_LISTED};

namespace
{
// Not owned: nothing here deletes it.
CGuiControlBuilder* g_pStandardControlBuilder = nullptr;
} // namespace

void CGuiControlFactory::SetStandardControlBuilder(CGuiControlBuilder* pBuilder)
{
    g_pStandardControlBuilder = pBuilder;
}

CGuiControlBuilder* CGuiControlFactory::GetStandardControlBuilder()
{
    return g_pStandardControlBuilder;
}

// A null layout becomes the table with only an end row, so the loops below need no null test.
CGuiControlFactory::CGuiControlFactory(const CLayoutRow* pLayout)
    : m_pLayout(pLayout != nullptr ? pLayout : g_layoutNoParameters)
{
}

bool CGuiControlFactory::IsInLayout(int id) const
{
    const CLayoutRow* row = m_pLayout;
    for (; !IsEndRow(*row); ++row)
    {
        if (row->id == id)
            return true;
    }
    // The loop has stopped on the end row, so this y is the stored-parameters flag and not a
    // position.
    return row->y == 1;
}

int CGuiControlFactory::GetLayoutRowCount() const
{
    int count = 0;
    for (const CLayoutRow* row = m_pLayout; !IsEndRow(*row); ++row)
        ++count;
    return count;
}

void CGuiControlFactory::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    if (g_pStandardControlBuilder != nullptr)
        g_pStandardControlBuilder->CreateControl(*this, pWindow, id, x, y, kind);
}

void CGuiControlFactory::CreateControls(CGuiWindow* pWindow, int originX, int originY,
                                        const CLayoutRow* pLayout)
{
    // Set before the hooks run, so they can already use GetGuiWindow().
    m_pWindow = pWindow;
    CreateGui(pWindow, originX, originY);
    // A row at x 10 with origin 100 and offset 5 is built at 115.
    for (const CLayoutRow* row = pLayout != nullptr ? pLayout : m_pLayout; !IsEndRow(*row); ++row)
        CreateControl(pWindow, row->id, row->x + originX + m_offsetX, row->y + originY + m_offsetY,
                      row->kind);
    FinishGui(pWindow, originX, originY);
}

void CGuiControlFactory::CreateGauge(CGuiWindow* pWindow, CParameter* pParameter, int x, int y, int kind,
                                     int width, int height)
{
    if (g_pStandardControlBuilder != nullptr)
        g_pStandardControlBuilder->CreateGauge(pWindow, pParameter, x, y, kind, width, height);
}
