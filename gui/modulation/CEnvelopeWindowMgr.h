#pragma once
// The "Envelopes" window: below the copy/paste bar one row per envelope, each with the envelope's own
// controls (help link, Sense) and the editor's Grid Mode and Snap menus at its left and its editor
// (CEnvelopeControl) beside them. The bar reads and writes the selected envelope's data files and clipboard
// data; a press of any mouse button in an envelope's editor selects that envelope. A program loaded while the
// window is open reaches the menus at the next tick.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "gui/modulation/CModulationWindowMgr.h"

#include "gui/modulation/CEnvelopeGridParams.h"

#include <array>
#include <memory>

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
    static constexpr int kGridMenusX = 63;

    CEnvelopeWindowMgr(CGuiServices* pGuiEnv, CEnvelopeMgr* pEnvelopes);

    // The open window's editor of envelope index; null while closed.
    CEnvelopeControl* GetEditor(int index) const;
    // The Grid Mode and Snap settings of envelope index's editor.
    CEnvelopeGridParams* GetGridParams(int index) const;

    // The base's page check, then the menus follow their editors' state.
    void OnIdle() override;

protected:
    bool RunDataCommand(int command) override;
    void BuildPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    // A press in the editor of envelope index makes it the one the bar reads and writes.
    void SelectOnPress(CEnvelopeControl& editor, int index);

    CEnvelopeMgr* m_pEnvelopes;
    std::array<CEnvelopeControl*, kEnvelopeCount> m_editors{}; // children of the window
    std::array<std::unique_ptr<CEnvelopeGridParams>, kEnvelopeCount> m_gridParams;
};
