#pragma once
// The two settings of an envelope editor that its menus show beside it ("EnvlControl"): Grid Mode ("None"
// or 1..8 lines per beat) and Snap to Grid. They belong to the editor's view state, which travels with the
// envelope in programs; these parameters only show and set it, so they are neither stored nor automatable
// (container id -1).
//
// The envelope window's manager keeps one for each envelope for its whole life, so that the menus bound to
// them never outlive their parameters, whichever of the window's parts the toolkit deletes last. GUI thread.

#include "engine/core/params/CParamContainer.h"

class CEnvelopeControl;
class CEnvelopeViewState;

class CEnvelopeGridParams : public CParamContainer
{
public:
    static constexpr int kGridModeId = 0;
    static constexpr int kSnapId = 1;
    static const CLayoutRow kLayout[];

    explicit CEnvelopeGridParams(CModuleEnv* pEnv);

    // The editor the menus act on, null while the window is closed; the menus take up its state.
    void SetEditor(CEnvelopeControl* pEditor);
    // The menus show what the editor's state says now (a program loaded since).
    void ShowEditorState();

    void OnValueChanged(int id, float value) override;

    int GetGridMode() const;
    bool IsSnapOn() const;

private:
    CEnvelopeControl* m_pEditor = nullptr;
};
