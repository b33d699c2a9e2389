#pragma once
// The "Envelopes" window: below the copy/paste bar one row per envelope, each with the envelope's own
// controls (help link, Sense) at its left and its editor (CEnvelopeControl) beside them. The bar reads and
// writes the selected envelope's data files and clipboard data.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "gui/modulation/CModulationWindowMgr.h"

#include <array>

class CEnvelopeControl;
class CEnvelopeMgr;

class CEnvelopeWindowMgr : public CModulationWindowMgr
{
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 585;
    static constexpr int kEnvelopeCount = 5;
    // The rows below the bar's strip, and the editor's place in a row.
    static constexpr int kFirstRowY = 25;
    static constexpr int kRowPitch = 110;
    static constexpr int kRowX = 10;
    static constexpr int kEditorX = 124;
    static constexpr int kEditorY = 1;
    static constexpr int kEditorWidth = 655;
    static constexpr int kEditorHeight = 98;
    static constexpr int kParametersX = 4;

    CEnvelopeWindowMgr(CGuiEnv* pGuiEnv, CEnvelopeMgr* pEnvelopes);

    // The open window's editor of envelope index; null while closed.
    CEnvelopeControl* GetEditor(int index) const;

protected:
    bool RunDataCommand(int command) override;
    void BuildPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    CEnvelopeMgr* m_pEnvelopes;
    std::array<CEnvelopeControl*, kEnvelopeCount> m_editors{}; // children of the window
};
