#include "gui/modulation/CEnvelopeGridParams.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/envelope/CEnvelopeViewState.h"
#include "gui/modulation/CEnvelopeControl.h"

namespace
{
constexpr int kNameLabelKind = 11;
constexpr int kMenuKind = 1;

const CValueTableRow kGridModes[] = {{"None", "", 0}, {"SEPARATOR", "", 0}, {"1", "", 1},   {"2", "", 2},
                                     {"3", "", 3},    {"4", "", 4},         {"5", "", 5},   {"6", "", 6},
                                     {"7", "", 7},    {"8", "", 8},         VALUE_TABLE_END};
const CValueTableRow kSnapModes[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};
} // namespace

const CLayoutRow CEnvelopeGridParams::kLayout[] = {{kGridModeId, 1, 30, kNameLabelKind, 0.0f},
                                                   {kGridModeId, 0, 45, kMenuKind, 0.0f},
                                                   {kSnapId, 1, 60, kNameLabelKind, 0.0f},
                                                   {kSnapId, 0, 75, kMenuKind, 0.0f},
                                                   LAYOUT_END_LISTED};

CEnvelopeGridParams::CEnvelopeGridParams(CModuleEnv* pEnv) : CParamContainer(pEnv, -1, "EnvlControl", kLayout)
{
    new CParameter(this, PAR_STORE_PROGRAM, 0, kGridModeId, "Grid Mode",
                   static_cast<float>(CEnvelopeViewState::kDefaultGridMode), kGridModes);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSnapId, "Snap to Grid", 1.0f, kSnapModes);
}

void CEnvelopeGridParams::SetEditor(CEnvelopeControl* pEditor)
{
    m_pEditor = pEditor;
    ShowEditorState();
}

void CEnvelopeGridParams::ShowEditorState()
{
    if (m_pEditor == nullptr)
        return;
    const CEnvelopeViewState& state = m_pEditor->GetState();
    const int gridMode = state.GetGridMode();
    const bool snap = state.IsSnapOn();
    // Only what differs, so that a tick without change sets nothing.
    if (gridMode != GetGridMode())
        SetParameterValue(kGridModeId, static_cast<float>(gridMode));
    if (snap != IsSnapOn())
        SetParameterValue(kSnapId, snap ? 1.0f : 0.0f);
}

void CEnvelopeGridParams::OnValueChanged(int id, float value)
{
    if (m_pEditor == nullptr)
        return;
    if (id == kGridModeId)
        m_pEditor->SetGridMode(static_cast<int>(value));
    else if (id == kSnapId)
        m_pEditor->SetSnap(value > 0.5f);
}

int CEnvelopeGridParams::GetGridMode() const
{
    return static_cast<int>(FindParameter(kGridModeId)->GetValue());
}

bool CEnvelopeGridParams::IsSnapOn() const
{
    return FindParameter(kSnapId)->GetValue() > 0.5f;
}
