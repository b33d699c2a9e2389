#pragma once
// The editor the plug-in announces to its host. The plug-in itself carries no GUI library: at an editor open
// the proxy chooses where the editor runs (ChooseEditorPlace: the display, GTK 2 in the host's process and
// the variable VIRMOL_EDITOR, read at each open until an editor was made), loads the editor library
// (Virmol.editor, beside the plug-in) and from then on passes every editor call to the editor that library
// makes. No editor process exists yet: where one would be chosen, the editor opens in the host's process if
// GTK 2 is not loaded there, else not at all. When the editor cannot be had (no display, GTK 2 already in
// the host's process, library missing or broken) open answers false with one log line and the host goes on
// with its generic parameter view.
//
// Host's GUI thread only, as every editor call; isOpen from any thread (the engine asks on host threads).

#include "platform/vst/AEffEditor.h"
#include "plugin/EditorPlace.h"

#include <atomic>
#include <memory>
#include <string>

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
    // Where the editor runs now that the host opens it; logs an ignored variable and the missing editor
    // process once per instance.
    EditorPlaceChoice ChoosePlace();
    // The library's editor, made at the first open; null until then or when it cannot be made (logged).
    AEffEditor* Editor();

    CPlugIn& m_plugIn;
    std::unique_ptr<AEffEditor> m_pEditor;
    bool m_failureLogged = false;
    bool m_variableLogged = false;
    bool m_noProcessLogged = false;
    // Whether the editor is open, for the engine's threads (the editor itself is the GUI thread's).
    std::atomic<bool> m_open{false};
    // Before the first open: the editor's default size (300 x 200), as the editor itself reports it then.
    vst::ERect m_defaultRect{0, 0, 200, 300};
};
