#include "engine/core/params/CGuiControlFactory.h"

const CLayoutRow g_layoutAllParameters[] = {LAYOUT_END_ALL};
const CLayoutRow g_layoutNoParameters[] = {LAYOUT_END_LISTED};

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
    return row->y == 1;
}

int CGuiControlFactory::GetLayoutRowCount() const
{
    int count = 0;
    for (const CLayoutRow* row = m_pLayout; !IsEndRow(*row); ++row)
        ++count;
    return count;
}
