/*
 * Copies a choice list's ids and names into a parameter's option list, in insertion order.
 */
#include "engine/core/params/CModulationSourceList.h"

#include "engine/core/params/CParamOptionList.h"

template <typename Entry> void CModulationChoiceList<Entry>::AddToValueList(CParamOptionList& list) const
{
    for (const Entry* entry : m_entries)
        list.Add(IdOf(*entry), entry->m_name, "");
}

// The template's body is visible only here, so both entry types are instantiated for other users
// to link.
template class CModulationChoiceList<CModulationSourceEntry>;
template class CModulationChoiceList<CModulationTargetEntry>;
