#pragma once
// The editor the plug-in announces to its host. The plug-in itself carries no GUI library: at an editor open
// the proxy chooses where the editor runs (ChooseEditorPlace: the display, GTK 2 in the host's process and
// the variable VIRMOL_EDITOR, read at each open until an editor was made in the host's process).
//   In the host's process: it loads the editor library (Virmol.editor, beside the plug-in) and from then on
//   passes every editor call to the editor that library makes.
//   In a process of its own: each open starts the editor process (Virmol.editor-process beside the plug-in,
//   or the program VIRMOL_TEST_EDITOR_PROCESS names) with its link thread (CEditorProcess), hands it the
//   plug-in's state and the host's window and waits a bounded time for its answer; each close ends it. The
//   editor's beginEdit / automate / endEdit reach the host at the host's idle calls, in order. A process
//   that died or broke the link is tidied up with one log line, and the next open starts a new one.
// When the editor cannot be had (no display, GTK 2 already in the host's process, library or program
// missing or broken) open answers false with one log line and the host goes on with its generic parameter
// view.
//
// Host's GUI thread only, as every editor call; isOpen from any thread (the engine asks on host threads).

#include "platform/vst/AEffEditor.h"
#include "plugin/EditorPlace.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

class CEditorProcess;
class CPlugIn;

class CEditorProxy : public AEffEditor
{
public:
    explicit CEditorProxy(CPlugIn& plugIn);
    ~CEditorProxy() override;

    bool getRect(vst::ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    bool isOpen() override;
    void idle() override;
    bool onKeyDown(vst::VstKeyCode& keyCode) override;
    bool onKeyUp(vst::VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    bool setKnobMode(vst::int32 mode) override;

private:
    // Where the editor runs now that the host opens it; logs an ignored variable once per instance.
    EditorPlaceChoice ChoosePlace();
    // The library's editor, made at the first open in the host's process; null when it cannot be made
    // (logged once).
    AEffEditor* Editor(const EditorPlaceChoice& choice);
    bool OpenProcess(void* parentWindow, const std::string& reason);
    // Ends the editor process (CloseEditor at a close, Quit at the instance's end) and logs an end nobody
    // asked for; at a close, ends the host's gestures it left open.
    void EndProcess(bool closeEditor);
    // A process that ended by itself while open: one log line, and the next open starts a new one.
    void TidyEndedProcess();
    void PassHostEdits();
    void EndOpenGestures();

    CPlugIn& m_plugIn;
    std::unique_ptr<AEffEditor> m_pEditor;
    std::unique_ptr<CEditorProcess> m_pProcess;
    bool m_failureLogged = false;
    bool m_variableLogged = false;
    bool m_processLogged = false;
    vst::int32 m_knobMode = 0;
    // The host's parameters whose beginEdit the host got and whose endEdit not yet.
    std::set<int> m_openGestures;
    // Whether the editor is open, for the engine's threads (the editor itself is the GUI thread's).
    std::atomic<bool> m_open{false};
    // Before the first open: the editor's default size (300 x 200), as the editor itself reports it then.
    vst::ERect m_defaultRect{0, 0, 200, 300};
    // The editor process's rectangle from its last open.
    vst::ERect m_processRect{0, 0, 0, 0};
    bool m_hasProcessRect = false;
};
