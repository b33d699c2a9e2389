#pragma once
// The editor the plug-in announces to its host. The plug-in itself carries no GUI library: at the first
// editor open the proxy loads the editor library (Virmol.editor, beside the plug-in) and from then on passes
// every editor call to the editor that library makes. When the editor cannot be had (no display, GTK 2
// already in the host's process, library missing or broken) open answers false with one log line and the
// host goes on with its generic parameter view.
//
// Host's GUI thread only, as every editor call; isOpen from any thread (the engine asks on host threads).

#include "platform/vst/AEffEditor.h"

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

    // Why no editor can be made in this process now; empty when nothing stands in the way. Loads nothing.
    static std::string WhyNoEditor();

private:
    // The library's editor, made at the first open; null until then or when it cannot be made (logged).
    AEffEditor* Editor();

    CPlugIn& m_plugIn;
    std::unique_ptr<AEffEditor> m_pEditor;
    bool m_failureLogged = false;
    // Whether the editor is open, for the engine's threads (the editor itself is the GUI thread's).
    std::atomic<bool> m_open{false};
    // Before the first open: the editor's default size (300 x 200), as the editor itself reports it then.
    vst::ERect m_defaultRect{0, 0, 200, 300};
};
