/*
 * Builds the five envelope rows and ties each editor to its envelope and its Grid Mode and Snap
 * menus. The grid parameters are made once in the constructor and survive the window, while the
 * editors exist only as long as it is open. BuildPage connects the two and OnWindowClose separates
 * them again. In between, each tick lets the menus follow their editor's state.
 */
#include "gui/modulation/CEnvelopeWindowMgr.h"

#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "gui/modulation/CEnvelopeControl.h"

// The arrays here are sized by the window's constant and BuildPage asks the engine for envelopes
// by the same index, so the two counts must agree.
static_assert(CEnvelopeWindowMgr::kEnvelopeCount == CEnvelopeMgr::kEnvelopeCount, "one row per envelope");

CEnvelopeWindowMgr::CEnvelopeWindowMgr(CGuiServices* pGuiEnv, CEnvelopeMgr* pEnvelopes)
    : CModulationWindowMgr(pGuiEnv, "Envelopes", wxSize(kWidth, kHeight)), m_pEnvelopes(pEnvelopes)
{
    for (auto& params : m_gridParams)
        params = std::make_unique<CEnvelopeGridParams>(pEnvelopes->GetEnv());
}

CEnvelopeGridParams* CEnvelopeWindowMgr::GetGridParams(int index) const
{
    return index >= 0 && index < kEnvelopeCount ? m_gridParams[index].get() : nullptr;
}

void CEnvelopeWindowMgr::OnIdle()
{
    CModulationWindowMgr::OnIdle();
    for (const auto& params : m_gridParams)
        params->ShowEditorState();
}

CEnvelopeControl* CEnvelopeWindowMgr::GetEditor(int index) const
{
    return index >= 0 && index < kEnvelopeCount ? m_editors[index] : nullptr;
}

bool CEnvelopeWindowMgr::RunDataCommand(int command)
{
    return RunModuleDataCommand(*m_pEnvelopes, command);
}

void CEnvelopeWindowMgr::BuildPage(CGuiWindow* window)
{
    for (int i = 0; i < kEnvelopeCount; ++i)
    {
        CEnvelope* envelope = m_pEnvelopes->GetEnvelope(i);
        // Row 4, the last, starts at 25 + 4 * 110 = 465; its editor covers y 466 to 563 and so
        // fits into the height of 585.
        const wxPoint row(kRowX, kFirstRowY + kRowPitch * i);
        envelope->CreateControls(window, row.x + kParametersX, row.y + kEditorY);
        m_editors[i] = AddModuleView(new CEnvelopeControl(window, row + wxPoint(kEditorX, kEditorY),
                                                          wxSize(kEditorWidth, kEditorHeight), *envelope));
        SelectOnPress(*m_editors[i], i);
        m_gridParams[i]->SetEditor(m_editors[i]);
        m_gridParams[i]->CreateControls(window, row.x + kGridMenusX, row.y + kEditorY);
    }
}

void CEnvelopeWindowMgr::SelectOnPress(CEnvelopeControl& editor, int index)
{
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN})
        editor.Bind(type,
                    [this, index](wxMouseEvent& event)
                    {
                        m_pEnvelopes->Select(index);
                        event.Skip(); // the editor acts on the press as well
                    });
}

void CEnvelopeWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    // The parameters outlive the editors, so they let go of them before the base call destroys
    // them.
    for (const auto& params : m_gridParams)
        params->SetEditor(nullptr);
    CModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_editors.fill(nullptr);
}
