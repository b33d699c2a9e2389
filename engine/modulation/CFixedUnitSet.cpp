/*
 * Owns a module's fixed modulation units and its optional link button, and passes enabling and
 * control creation on to them. Units and link are made by separate calls, and the other methods
 * work with either one absent.
 */
#include "engine/modulation/CFixedUnitSet.h"

#include "engine/core/params/CBuddyConnector.h"
#include "engine/modulation/CModulationUnit.h"

namespace
{
// The link button: the manager's all button.
const CLayoutRow kLinkLayout[] = {{CBuddyConnectorMgr::kAllButtonId, 0, 0, 0, 0.0f}, LAYOUT_END_LISTED};
constexpr int kLinkButtonWidth = 16;
constexpr int kLinkButtonHeight = 8;
} // namespace

CFixedUnitSet::~CFixedUnitSet()
{
    for (int i = 0; i < m_count; ++i)
    {
        delete m_pUnits[i];
        m_pUnits[i] = nullptr;
    }
    m_count = 0;
    delete m_pLink;
    m_pLink = nullptr;
}

void CFixedUnitSet::CreateUnits(CModulationTargetMgr* pOwner, const UnitTarget* pTargets, int count,
                                const CModulationSourceList* pSourceList1,
                                const CModulationSourceList* pSourceList2)
{
    // New units go after those already held. With 6 in the set and a count of 4, two are made and
    // the last two targets get none.
    for (int i = 0; i < count && m_count < kMaxUnits; ++i)
    {
        m_pUnits[m_count++] =
            new CModulationUnit(pOwner, pTargets[i].containerId, CModulationUnit::kFixedLayout, pSourceList1,
                                pSourceList2 != nullptr ? pSourceList2 : pSourceList1, pTargets[i].pTarget);
    }
}

void CFixedUnitSet::CreateLink(CModuleEnv* pEnv, int containerId, int buttonRow, CParameter* pLeader,
                               CParameter* pFollower)
{
    m_linkButtonRow = buttonRow;
    // A second call replaces the earlier link; on the first, the pointer is null and the delete
    // does nothing.
    delete m_pLink;
    m_pLink = new CBuddyConnectorMgr(pEnv, containerId, kLinkLayout, nullptr, nullptr, false,
                                     kLinkButtonWidth, kLinkButtonHeight);
    m_pLink->AddConnector(pLeader, pFollower);
}

void CFixedUnitSet::SetEnabled(bool enabled)
{
    if (m_pLink != nullptr)
        m_pLink->SetEnabled(enabled);
    for (int i = 0; i < m_count; ++i)
    {
        m_pUnits[i]->SetUnitEnabled(enabled);
        // Follows the switch, so the unit settles its state with the new setting.
        m_pUnits[i]->UpdateState();
    }
}

bool CFixedUnitSet::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) const
{
    // The link is asked first, so its row never reaches the units. The null test matters as well:
    // m_linkButtonRow is 0 until CreateLink runs, and row 0 would otherwise match. The module's
    // row number is exchanged for the manager's own button id.
    if (m_pLink != nullptr && id == m_linkButtonRow)
    {
        m_pLink->CreateControl(pWindow, CBuddyConnectorMgr::kAllButtonId, x, y, kind);
        return true;
    }
    // The first unit that accepts the row ends the search, so creation order decides between
    // units.
    for (int i = 0; i < m_count; ++i)
        if (m_pUnits[i]->CreateWindowForRow(pWindow, id, x, y, kind))
            return true;
    return false;
}

CModulationUnit* CFixedUnitSet::GetUnit(int index) const
{
    return index >= 0 && index < m_count ? m_pUnits[index] : nullptr;
}
