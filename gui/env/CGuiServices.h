#pragma once
// What the editor's windows and controls share: the idle listeners the 100 ms timer calls, the colour table,
// fonts, bitmaps, background renderers, the engine's message boxes and dialogs, the help links' manager and
// launcher. The editor derives from them, so they are built before it and let go of after it; the few things
// windows ask of the editor itself (its frame, main window, title) it answers through the pure virtuals here.
//
// GUI thread only, like the editor.

#include "engine/core/services/vmListWalker.h"
#include "gui/env/CGuiLinkLauncher.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CAEEnv;
class CGuiBackgroundRenderer;
class CGuiBitmapMgr;
class CGuiColorTable;
class CGuiFontMgr;
class CGuiHyperlinkMgr;
class CGuiIdleEventListener;
class CGuiPluginMainFrame;
class CGuiUiServices;
class CGuiWindow;
class wxKeyEvent;

class CGuiServices
{
public:
    // Puts the editor's message boxes, clipboard and dialogs in place of the engine's logging stand-in until
    // the services go.
    explicit CGuiServices(CAEEnv* pEffect);
    virtual ~CGuiServices();
    CGuiServices(const CGuiServices&) = delete;
    CGuiServices& operator=(const CGuiServices&) = delete;

    void AddIdleListener(CGuiIdleEventListener* pListener);
    void RemoveIdleListener(CGuiIdleEventListener* pListener);
    int GetIdleListenerCount() const { return static_cast<int>(m_idleListeners.size()); }

    CGuiBackgroundRenderer* FindBackgroundRenderer(int key) const;
    void Log(const char* text, bool flush = false);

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
    int GetWindowCount() const { return m_windowCount; }
    void OnWindowCreated() { ++m_windowCount; }
    void OnWindowDestroyed() { --m_windowCount; }

    virtual void OnComputerKeyDown(wxKeyEvent& /*event*/) {}
    virtual void OnComputerKeyUp(wxKeyEvent& /*event*/) {}
    // A key down or up that reached an editor window or control: left to the toolkit unless the computer
    // keyboard plays it (which marks it handled).
    void ForwardComputerKey(wxKeyEvent& event);

    // What the editor answers of itself.
    // Gives the keyboard focus to the editor frame while open (clicks, a floating window closing).
    virtual void FocusFrame() = 0;
    virtual CGuiPluginMainFrame* GetEditorFrame() const = 0;
    virtual CGuiWindow* GetMainWindow() const = 0;
    virtual const std::string& GetTitle() const = 0;
    // The host is a wxWidgets program whose own frame holds the editor.
    virtual bool IsWxHost() const = 0;

protected:
    // Registers a renderer under its key; a key already taken keeps its first renderer.
    void AddBackgroundRenderer(int key, std::unique_ptr<CGuiBackgroundRenderer> renderer);
    // The timer's walk over the idle listeners.
    void NotifyIdleListeners();

private:
    CAEEnv* m_pEnvEffect;
    int m_windowCount = 0;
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
