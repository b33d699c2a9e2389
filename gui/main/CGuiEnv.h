#pragma once
// The editor as the host sees it: opens, sizes, feeds keys to and closes the editor, and drives every GUI
// update with its 100 ms timer. What its windows share (background renderers, idle listeners, colours, fonts,
// bitmaps) are its services (CGuiServices), built before it and let go of after it. CPlugInGuiEnv adds the
// plug-in's main window.
//
// Everything here runs on the host's GUI thread: the host's editor calls, the timer and the events it
// triggers. The audio thread never calls in; what the engine wants shown is published through atomics and
// lock-free queues and picked up by the timer.

#include "gui/env/CGuiServices.h"
#include "platform/vst/AEffEditor.h"

#include <wx/timer.h>

#include <atomic>
#include <string>

class CAEEnv;
class CGuiPluginMainFrame;
class CGuiWindow;

class CGuiEnv : public AEffEditor, public wxTimer, public CGuiServices
{
public:
    static constexpr int kTimerPeriodMs = 100;

    // isWxHost: the host is a wxWidgets program and hands open() its own CGuiPluginMainFrame instead of a
    // native window. width, height 0 give 300 by 200 (the size reported before the first open).
    CGuiEnv(CAEEnv* pEffect, int width, int height, bool isWxHost);
    ~CGuiEnv() override;

    // The host's editor calls.
    bool getRect(vst::ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    // Any thread (the engine asks on host threads).
    bool isOpen() override { return m_isOpen.load(std::memory_order_acquire); }
    void idle() override;
    bool onKeyDown(vst::VstKeyCode& keyCode) override;
    bool onKeyUp(vst::VstKeyCode& keyCode) override;
    bool setKnobMode(vst::int32 mode) override;

    virtual CGuiWindow* CreateMainWindow() = 0;
    virtual void DestroyMainWindow(CGuiWindow* pWindow) = 0;
    // A close in a host's native window keeps the frame and the main window, hidden and out of the host's
    // window, for the next open: rebuilding their hundreds of controls was most of every open's time.
    // ParkMainWindow closes what belongs to an open editor only (its floating windows, which the next open
    // reopens); UnparkMainWindow is the next open's part.
    virtual void ParkMainWindow(CGuiWindow* /*pWindow*/) {}
    virtual void UnparkMainWindow(CGuiWindow* /*pWindow*/) {}

    // The 100 ms tick.
    void Notify() override;

    // What the services ask of the editor.
    void FocusFrame() override;
    CGuiPluginMainFrame* GetEditorFrame() const override { return m_pFrame; }
    CGuiWindow* GetMainWindow() const override { return m_pMainWindow; }
    const std::string& GetTitle() const override { return m_title; }
    bool IsWxHost() const override { return m_isWxHost; }

    int GetKnobMode() const { return m_knobMode; }
    bool HasParkedMainWindow() const { return m_pParkedMainWindow != nullptr; }

protected:
    // The editor's last steps: the subclass's destructor calls it while the main window's owner exists.
    void DiscardParkedWindows() { DiscardParked(); }

private:
    CGuiPluginMainFrame* AdoptHostFrame(void* parentWindow);
    CGuiPluginMainFrame* EmbedInNativeWindow(void* parentWindow);
    void LogFrame(const char* what);
    void BuildTitle();
    // The program manager keeps the warning about a program that did not fit this version for the editor:
    // shown by the timer like every other message, never inside the host call that loaded the program.
    void QueueIncompatibleProgramWarning();
    // Destroys the main window (when there is one) and the frame m_pFrame.
    void DestroyWindows(CGuiWindow* pMainWindow);
    void CloseFrame();
    // The frame of the last open, parked, in the new host window; false when it cannot go there.
    bool UnparkInNativeWindow(void* parentWindow);
    void Park();
    // Destroys the parked frame and main window (the editor goes, or they cannot be used again).
    void DiscardParked();
    // A host's key as a toolkit key event to the main window, logged; whether a handler took it.
    bool ForwardHostKey(const vst::VstKeyCode& keyCode, bool down);

    const bool m_isWxHost;
    int m_defaultWidth;
    int m_defaultHeight;
    vst::ERect m_rect;
    CGuiPluginMainFrame* m_pFrame = nullptr;
    CGuiWindow* m_pMainWindow = nullptr;
    // Between a close and the next open in a host's native window.
    CGuiPluginMainFrame* m_pParkedFrame = nullptr;
    CGuiWindow* m_pParkedMainWindow = nullptr;
    std::string m_title;
    std::atomic<bool> m_isOpen{false};
    int m_knobMode = 0;
};
