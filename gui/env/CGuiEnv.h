#pragma once
// The editor as the host sees it: opens, sizes, feeds keys to and closes the editor, and owns what the
// editor's windows share (background renderers, the idle listeners and the 100 ms timer that drives every GUI
// update). CPlugInGuiEnv adds the plug-in's main window.
//
// Everything here runs on the host's GUI thread: the host's editor calls, the timer and the events it
// triggers. The audio thread never calls in; what the engine wants shown is published through atomics and
// lock-free queues and picked up by the timer.

#include "engine/core/services/vmListWalker.h"
#include "gui/env/CGuiLinkLauncher.h"
#include "platform/vst/AEffEditor.h"

#include <wx/timer.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAEEnv;
class CGuiBackgroundRenderer;
class CGuiBitmapMgr;
class CGuiUiServices;
class CGuiColorTable;
class CGuiFontMgr;
class CGuiHyperlinkMgr;
class CGuiIdleEventListener;
class CGuiPluginMainFrame;
class CGuiWindow;
class wxKeyEvent;

class CGuiEnv : public AEffEditor, public wxTimer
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
    virtual void OnComputerKeyDown(wxKeyEvent& /*event*/) {}
    virtual void OnComputerKeyUp(wxKeyEvent& /*event*/) {}
    // A key down or up that reached an editor window or control: left to the toolkit unless the computer
    // keyboard plays it (which marks it handled).
    void ForwardComputerKey(wxKeyEvent& event);

    // The 100 ms tick.
    void Notify() override;

    void AddIdleListener(CGuiIdleEventListener* pListener);
    void RemoveIdleListener(CGuiIdleEventListener* pListener);
    int GetIdleListenerCount() const { return static_cast<int>(m_idleListeners.size()); }

    CGuiBackgroundRenderer* FindBackgroundRenderer(int key) const;
    void Log(const char* text, bool flush = false);
    const std::string& GetTitle() const { return m_title; }
    // Gives the keyboard focus to the editor frame while open (clicks, a floating window closing).
    void FocusFrame();

    CGuiColorTable* GetColorTable() const { return m_pColorTable.get(); }
    CGuiFontMgr* GetFontMgr() const { return m_pFontMgr.get(); }
    CGuiBitmapMgr* GetBitmapMgr() const { return m_pBitmapMgr.get(); }
    // The engine's message boxes, clipboard and file dialogs while the editor exists.
    CGuiUiServices* GetUiServices() const { return m_pUi.get(); }
    CAEEnv* GetEffect() const { return m_pEnvEffect; }
    // Where help links find their addresses (none: web links open nothing) and how they open them.
    CGuiHyperlinkMgr* GetHyperlinkMgr() const { return m_pHyperlinkMgr; }
    void SetHyperlinkMgr(CGuiHyperlinkMgr* pMgr) { m_pHyperlinkMgr = pMgr; }
    CGuiLinkLauncher& GetLinkLauncher() { return m_linkLauncher; }
    CGuiPluginMainFrame* GetEditorFrame() const { return m_pFrame; }
    CGuiWindow* GetMainWindow() const { return m_pMainWindow; }
    bool IsWxHost() const { return m_isWxHost; }
    int GetWindowCount() const { return m_windowCount; }
    void OnWindowCreated() { ++m_windowCount; }
    void OnWindowDestroyed() { --m_windowCount; }
    int GetKnobMode() const { return m_knobMode; }
    bool HasParkedMainWindow() const { return m_pParkedMainWindow != nullptr; }

protected:
    // The editor's last steps: the subclass's destructor calls it while the main window's owner exists.
    void DiscardParkedWindows() { DiscardParked(); }
    // Registers a renderer under its key; a key already taken keeps its first renderer.
    void AddBackgroundRenderer(int key, std::unique_ptr<CGuiBackgroundRenderer> renderer);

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

    CAEEnv* m_pEnvEffect;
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
    int m_windowCount = 0;
    int m_knobMode = 0;
    std::unique_ptr<CGuiUiServices> m_pUi;
    CGuiHyperlinkMgr* m_pHyperlinkMgr = nullptr;
    CGuiLinkLauncher m_linkLauncher;
    std::unique_ptr<CGuiColorTable> m_pColorTable;
    std::unique_ptr<CGuiFontMgr> m_pFontMgr;
    std::unique_ptr<CGuiBitmapMgr> m_pBitmapMgr;
    // After the colour table: the renderers follow its colours and leave it when they go.
    std::map<int, std::unique_ptr<CGuiBackgroundRenderer>> m_renderers;
    // Several hundred (every control): the tick walks them in place rather than searching a copy.
    std::vector<CGuiIdleEventListener*> m_idleListeners;
    vmListWalker m_idleWalker;
};
