/*
 * Keeps an object on its colour table's user list for as long as both exist, and filters changes
 * by a bit mask.
 */
#include "gui/palette/CGuiColorUser.h"

#include "gui/palette/CGuiColorTable.h"

CGuiColorUser::CGuiColorUser(CGuiColorTable* pTable, std::uint32_t followedColours)
    : m_pTable(pTable), m_followedColours(followedColours)
{
    if (m_pTable != nullptr)
        m_pTable->AddUser(this);
}

CGuiColorUser::~CGuiColorUser()
{
    // Null if there was no table or it was destroyed first.
    if (m_pTable != nullptr)
        m_pTable->RemoveUser(this);
}

bool CGuiColorUser::FollowsColour(int index) const
{
    // The range check comes first because shifting by a negative or too large index is undefined.
    return index >= 0 && index < CGuiColorTable::kColourCount && (m_followedColours & ColourBit(index)) != 0;
}
