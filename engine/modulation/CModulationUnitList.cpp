/*
 * Keeps unit pointers free of null and duplicates, so the loop can call through each entry
 * unchecked and spare only the unit that is claiming the target.
 */
#include "engine/modulation/CModulationUnitList.h"

#include "engine/modulation/CModulationUnit.h"

#include <algorithm>

void CModulationUnitList::Add(CModulationUnit* pUnit)
{
    if (pUnit != nullptr && std::find(m_units.begin(), m_units.end(), pUnit) == m_units.end())
        m_units.push_back(pUnit);
}

void CModulationUnitList::DisableSameTarget(const CModulationTargetMgr* pTargetMgr, int id,
                                            const CModulationUnit* pExcept) const
{
    for (CModulationUnit* pUnit : m_units)
    {
        if (pUnit != pExcept)
            pUnit->DisableIfSameTarget(pTargetMgr, id);
    }
}
