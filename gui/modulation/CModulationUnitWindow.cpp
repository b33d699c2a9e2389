/*
 * Builds one modulation unit's controls from its layout table and keeps background and target
 * gauge in step with the unit. The constructor shows the state at that moment; afterwards OnIdle
 * polls the unit at each tick and changes just what differs. m_shownActive remembers the activity
 * last shown, and the gauge itself holds the parameter last shown. Other code creates the window
 * through the maker that RegisterModulationUnitWindow installs, and Destroy takes it off the
 * timer.
 */
#include "gui/modulation/CModulationUnitWindow.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/controls/CGuiStandardControls.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/env/CGuiServices.h"

namespace
{
// Control kinds of the unit's layout rows.
constexpr int kMenuKind = 1;
constexpr int kButtonKind = 2;
constexpr int kGaugeKind = 22;

const wxSize kSourceMenuSize(40, 12);
const wxSize kTargetMenuSize(60, 12);
const wxSize kGaugeSize(20, 10);
// The unit's own controls (menus' and amount's text, buttons' silhouettes) in palette entries 14 (enabled)
// and 15 (disabled): light on the lighter lines of an active unit, nearly black on an inactive one's. The
// target's gauge keeps the colours of the module's other gauges.
constexpr int kEnabledColour = 14;
constexpr int kDisabledColour = 15;

bool IsSourceMenu(int id)
{
    return id == CModulationUnit::kSource1Id || id == CModulationUnit::kSource2Id;
}

const char* ButtonBitmap(int id)
{
    switch (id)
    {
    case CModulationUnit::kInvert1Id:
    case CModulationUnit::kInvert2Id:
        return "ModulButtonInvert";
    case CModulationUnit::kCombinationId:
        return "ModulButtonMode";
    case CModulationUnit::kModeId:
        return "ModulButtonPlusMinus";
    default:
        return "";
    }
}
} // namespace

// Must run before a unit's window is asked for through CGuiStandardControls. The maker keeps no
// pointer to the new window, because a wxWidgets parent deletes its children.
void RegisterModulationUnitWindow()
{
    CGuiStandardControls::RegisterUnitWindowMaker(
        [](CModulationUnit& unit, CGuiWindow* pPanel, int x, int y)
        { new CModulationUnitWindow(pPanel, wxPoint(x, y), unit); });
}

CModulationUnitWindow::CModulationUnitWindow(CGuiWindow* pParent, const wxPoint& position,
                                             CModulationUnit& unit)
    : CGuiWindow(pParent, "ModUnit", position, wxSize(unit.IsMatrix() ? kMatrixWidth : kFixedWidth, kHeight),
                 false, nullptr, nullptr),
      CGuiIdleEventListener(pParent->GetGuiEnv()), m_unit(unit)
{
    // This comes first because it sets m_pTargetGauge, which is used below without a check: the
    // layout of a matrix unit must contain the target gauge's row.
    BuildControls();
    m_shownActive = m_unit.IsActive();
    SetBackgroundRenderer(m_shownActive ? kActiveRendererKey : kInactiveRendererKey);
    if (m_unit.IsMatrix())
        m_pTargetGauge->SetEnabled(m_shownActive);
}

CModulationUnitWindow::~CModulationUnitWindow() = default;

bool CModulationUnitWindow::Destroy()
{
    // Clearing the pointer after the removal makes a repeated call skip this step.
    if (m_pIdleGuiEnv != nullptr)
        m_pIdleGuiEnv->RemoveIdleListener(this);
    m_pIdleGuiEnv = nullptr;
    return CGuiWindow::Destroy();
}

void CModulationUnitWindow::BuildControls()
{
    // A row with a negative x ends the table, so a layout without one would be read past its end.
    for (const CLayoutRow* row = m_unit.GetLayout(); row->x >= 0; ++row)
        BuildControl(row->id, wxPoint(row->x, row->y), row->kind);
}

void CModulationUnitWindow::BuildControl(int id, const wxPoint& position, int kind)
{
    // This row stands for the parameter the unit modulates, not for one of the unit's own, so it
    // is handled before the lookup by id.
    if (id == CModulationUnit::kTargetGaugeRow)
    {
        m_pTargetGauge = new CGuiParamGauge(this, m_unit.GetTargetParameter(), position, kGaugeSize);
        return;
    }
    CParameter* parameter = m_unit.FindParameter(id);
    // A row without a matching parameter gets no control, and neither does a row of a kind not
    // listed below.
    if (parameter == nullptr)
        return;
    if (kind == kMenuKind)
    {
        auto* menu = new CGuiParamOptionMenu(this, parameter, position,
                                             IsSourceMenu(id) ? kSourceMenuSize : kTargetMenuSize);
        menu->SetNoBar(true);
        // The narrow source menus give their width to the name.
        menu->ShowArrow(!IsSourceMenu(id));
        menu->SetTextColours(kEnabledColour, kDisabledColour);
    }
    else if (kind == kButtonKind)
    {
        auto* button = new CGuiParamButton(this, parameter, position, ButtonBitmap(id), id, nullptr);
        button->SetActOnPress(true);
        button->SetStateColours(kEnabledColour, kDisabledColour);
    }
    else if (kind == kGaugeKind)
    {
        auto* amount = new CGuiParamGauge(this, parameter, position, kGaugeSize);
        amount->SetTextColours(kEnabledColour, kDisabledColour);
    }
}

void CModulationUnitWindow::OnIdle()
{
    // The target is checked at every tick, even if the activity stays the same, since a unit can
    // change from one target to another while remaining active.
    FollowTarget();
    const bool active = m_unit.IsActive();
    if (active != m_shownActive)
        ShowActivity(active);
}

void CModulationUnitWindow::ShowActivity(bool active)
{
    m_shownActive = active;
    SetBackgroundRenderer(active ? kActiveRendererKey : kInactiveRendererKey);
    // Only a matrix unit's gauge is switched with the activity. On a module's own unit it stays
    // enabled, because there the user edits the parameter's value with it.
    if (m_unit.IsMatrix() && m_pTargetGauge != nullptr)
        m_pTargetGauge->SetEnabled(active);
    Refresh();
    // The children are refreshed explicitly, so their repainting does not depend on the parent's
    // refresh reaching them.
    for (wxWindow* child : GetChildren())
        child->Refresh();
}

void CModulationUnitWindow::FollowTarget()
{
    if (m_pTargetGauge == nullptr || m_pTargetGauge->IsDetached())
        return;
    CParameter* target = m_unit.GetTargetParameter();
    // Comparing first avoids setting the same parameter again at each tick.
    if (target != m_pTargetGauge->GetParameter())
        m_pTargetGauge->SetParameter(target);
}
