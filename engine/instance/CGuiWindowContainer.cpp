/*
 * Supplies the fixed layout tables of the editor windows that have no module, and gives each such
 * container its position tracker.
 */
#include "engine/instance/CGuiWindowContainer.h"

#include "engine/core/params/CGuiPositionTracker.h"

const CLayoutRow CGuiWindowContainer::kInfoLayout[] = {{kInfoPanelRowId, 0, 0, 0, 0.0f}, LAYOUT_END_LISTED};
const CLayoutRow CGuiWindowContainer::kKeyboardLayout[] = {LAYOUT_END_LISTED};
const CLayoutRow CGuiWindowContainer::kPropertiesLayout[] = {{kColourButtonsRowId, 0, 0, 0, 0.0f},
                                                             LAYOUT_END_LISTED};
const CLayoutRow CGuiWindowContainer::kProgramsLayout[] = {{kProgramListRowId, 0, 0, 0, 0.0f},
                                                           LAYOUT_END_LISTED};

// The base class is set up before m_pTracker, so MakeChildId can already work from this
// container's id when the tracker is made.
CGuiWindowContainer::CGuiWindowContainer(CModuleEnv* pEnv, int id, const std::string& name,
                                         const CLayoutRow* pLayout)
    : CParamContainer(pEnv, id, name, pLayout),
      m_pTracker(new CGuiPositionTracker(pEnv, MakeChildId(kTrackerChild)))
{
}
