#pragma once
// A panel of the editor: the main window that fills the editor frame, and the module panels embedded in it.
// Paints its background through a renderer of the environment, sends mouse presses to its listeners (events
// 10, 11, 12) and, once destroyed, ignores every event.

#include "engine/core/events/vmEventListener.h"
#include "engine/core/events/vmEventSource.h"

#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

class CGuiBackgroundRenderer;
class CGuiFrame;
class CGuiParamControl;
class CGuiPositionTracker;
class CGuiServices;

class CGuiWindow : public wxPanel, public vmEventListener, public vmEventSource
{
public:
    static constexpr int kLeftDownEvent = 10;
    static constexpr int kMiddleDownEvent = 11;
    static constexpr int kRightDownEvent = 12;
    static constexpr int kGoingAwayEvent = 31;

    // A top-level window filling the editor frame, which takes its size.
    CGuiWindow(CGuiServices* pGuiEnv, const wxString& title, const wxPoint& position, const wxSize& size);
    // A module window; listener (normally its manager) hears its events. Embedded: inside parent at
    // position. Floating: in a frame of its own (CGuiFrame), placed from the tracker, with a plain white
    // background of its own.
    CGuiWindow(CGuiWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
               bool floating, vmEventListener* listener, CGuiPositionTracker* tracker);
    ~CGuiWindow() override;

    // Destroys the children (through their managers, event 31) and leaves the editor frame; once only.
    bool Destroy() override;
    bool IsDestroyed() const { return m_destroyed; }
    // A floating window shows or hides its frame; embedded and top-level windows stay as they are.
    bool Show(bool show = true) override;
    CGuiFrame* GetOwnFrame() const { return m_pOwnFrame; }

    int OnEvent(int event, int value, void* sender) override;

    // The environment's renderer with that key, else key 0, else none.
    void SetBackgroundRenderer(int key);
    void SetRenderer(CGuiBackgroundRenderer* renderer);
    CGuiBackgroundRenderer* GetRenderer() const { return m_pRenderer; }
    // The window's origin in its top-level panel, so stripes continue across nested windows.
    wxPoint GetOffset() const;
    void SetFrameLine(bool frameLine) { m_frameLine = frameLine; }

    // A press on one of the window's controls: the window events 10, 11, 12 as for a press on the window.
    void OnControlMouseEvent(wxMouseEvent& event);
    // The parameter controls inside; Destroy detaches them from their parameters first, so no parameter
    // calls into a control of a window that is going. The controls sit above the windows: a window reaches
    // its controls' detach through the function each control hands over with itself (all hand the same).
    using DetachParamControl = void (*)(CGuiParamControl* pControl);
    void AddParamControl(CGuiParamControl* pControl, DetachParamControl detach);
    void RemoveParamControl(CGuiParamControl* pControl);
    const std::vector<CGuiParamControl*>& GetParamControls() const { return m_paramControls; }

    CGuiServices* GetGuiEnv() const { return m_pGuiEnv; }
    const std::vector<CGuiWindow*>& GetChildWindows() const { return m_childWindows; }
    void Log(const char* text, bool flush = false);

private:
    void BindEvents();
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void NotifyPress(const wxMouseEvent& event);
    void DetachParamControls();
    void OnKey(wxKeyEvent& event);
    void ListenToEditorFrame(bool listen);
    // The wx parent of a module window: its own new frame when floating, else the parent window.
    static wxWindow* MakeParent(CGuiWindow* parent, const wxString& title, const wxPoint& position,
                                const wxSize& size, bool floating, CGuiWindow* window,
                                CGuiPositionTracker* tracker);

    CGuiServices* m_pGuiEnv;
    CGuiWindow* m_pParentWindow = nullptr;
    CGuiBackgroundRenderer* m_pRenderer = nullptr;
    CGuiFrame* m_pOwnFrame = nullptr;
    std::unique_ptr<CGuiBackgroundRenderer> m_ownRenderer;
    std::vector<CGuiWindow*> m_childWindows;
    std::vector<CGuiParamControl*> m_paramControls;
    DetachParamControl m_detachParamControl = nullptr;
    std::string m_title;
    bool m_topLevel = false;
    bool m_destroyed = false;
    bool m_frameLine = false;
};
