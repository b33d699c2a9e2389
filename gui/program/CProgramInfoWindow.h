#pragma once
// The current program's panel in the main window (420 by 150): its name for editing, the previous and next
// program, the "Bank" button that opens and closes the "Preset Bank" window, the global description, the
// four program parameters, reading, writing, copying and pasting the program, and the recorder's button.
//
// A typed name is committed to the program it was typed for when the field loses the focus, when the panel
// goes and before every program change, even one a host makes on another thread (CProgramNameEdit). Changes
// and renames from the host reach the field at the editor's next tick. GUI thread.

#include "gui/env/CGuiIdleEventListener.h"
#include "gui/windows/CGuiWindow.h"

#include <memory>

class CGuiParamButton;
class CGuiParamTextEditor;
class CGuiWindowMgr;
class CPlugIn;
class CProgramNameEdit;

class CProgramInfoWindow : public CGuiWindow, public CGuiIdleEventListener
{
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 150;
    // Event 10 values of its buttons (the copy/paste bar's are CGuiCopyPasteBar's).
    static constexpr int kBankCommand = 1100;
    static constexpr int kNextCommand = 1101;
    static constexpr int kPreviousCommand = 1102;
    static constexpr int kRecordCommand = 1200;
    static constexpr int kNameEditorId = 2004;

    // bankWindowMgr: the manager of the "Preset Bank" window, which "Bank" toggles.
    CProgramInfoWindow(CPlugIn* pPlugIn, CGuiWindowMgr* pBankWindowMgr, CGuiWindow* parent,
                       const wxPoint& position);
    ~CProgramInfoWindow() override;

    bool Destroy() override;
    int OnEvent(int event, int value, void* sender) override;
    // The editor's timer: the name after a program change or rename, the record button after the recorder.
    void OnIdle() override;
    // A pending name goes to the program it was typed for.
    void CommitName();

    CGuiParamTextEditor* GetNameEditor() const { return m_pNameEditor; }
    CGuiParamButton* GetRecordButton() const { return m_pRecordButton; }

private:
    void BuildProgramParameters();
    void ShowCurrentName();
    void StepProgram(int step);
    void ToggleRecording();
    void OnNameTyped(wxCommandEvent& event);

    CPlugIn* m_pPlugIn;
    CGuiWindowMgr* m_pBankWindowMgr;
    CGuiParamTextEditor* m_pNameEditor = nullptr;
    CGuiParamButton* m_pRecordButton = nullptr;
    std::unique_ptr<CProgramNameEdit> m_pNameEdit;
};
