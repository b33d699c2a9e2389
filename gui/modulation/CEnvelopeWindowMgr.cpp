#include "gui/modulation/CEnvelopeWindowMgr.h"

#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "gui/modulation/CEnvelopeControl.h"

static_assert(CEnvelopeWindowMgr::kEnvelopeCount == CEnvelopeMgr::kEnvelopeCount, "one row per envelope");

CEnvelopeWindowMgr::CEnvelopeWindowMgr(CGuiEnv* pGuiEnv, CEnvelopeMgr* pEnvelopes)
    : CModulationWindowMgr(pGuiEnv, "Envelopes", wxSize(kWidth, kHeight)), m_pEnvelopes(pEnvelopes)
{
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
        const wxPoint row(kRowX, kFirstRowY + kRowPitch * i);
        envelope->CreateControls(window, row.x + kParametersX, row.y + kEditorY);
        m_editors[i] = AddModuleView(new CEnvelopeControl(window, row + wxPoint(kEditorX, kEditorY),
                                                          wxSize(kEditorWidth, kEditorHeight), *envelope));
    }
}

void CEnvelopeWindowMgr::OnWindowClose(CGuiWindow* window, bool closedByUser)
{
    CModulationWindowMgr::OnWindowClose(window, closedByUser);
    m_editors.fill(nullptr);
}
