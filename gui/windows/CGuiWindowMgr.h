#pragma once
// Opens, closes and toggles one module's window and remembers whether the user closed it: a window the user
// closed stays closed when the editor opens again; one closed by the editor's close comes back. Floating
// windows get a frame of their own, placed from the position tracker.

#include "engine/core/events/vmEventListener.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

class CGuiPositionTracker;
class CGuiWindow;
class CParamContainer;

class CGuiWindowMgr : public vmEventListener
{
public:
    // Closed, marked closed by the user (nothing reopens at the first editor open), embedded, no container.
    CGuiWindowMgr(const wxString& title, const wxSize& size, int rendererKey);
    ~CGuiWindowMgr() override;
    CGuiWindowMgr(const CGuiWindowMgr&) = delete;
    CGuiWindowMgr& operator=(const CGuiWindowMgr&) = delete;

    void Init(CParamContainer* container, bool floating, CGuiPositionTracker* tracker,
              const wxPoint& controlOrigin);

    void OpenWindow(CGuiWindow* parent, const wxPoint& position);
    // The editor's close: the window goes, and comes back at the next open.
    void CloseWindow();
    void ToggleWindow(CGuiWindow* parent);
    void ReopenWindow(CGuiWindow* parent);

    // Event 31 from its window (the user closed its frame, or its parent goes): the window goes and stays
    // closed.
    int OnEvent(int event, int value, void* sender) override;

    CGuiWindow* GetWindow() const { return m_pWindow; }
    bool IsClosedByUser() const { return m_closedByUser; }

protected:
    virtual CGuiWindow* CreateWindow(CGuiWindow* parent, const wxString& title, const wxPoint& position);
    virtual void OnWindowCreated(CGuiWindow* /*window*/) {}
    virtual void OnWindowClose(CGuiWindow* /*window*/, bool /*closedByUser*/) {}
    virtual void DestroyWindow(CGuiWindow* window);

private:
    void CloseOpenWindow(bool closedByUser);

    CParamContainer* m_pContainer = nullptr;
    CGuiWindow* m_pWindow = nullptr;
    wxString m_title;
    int m_rendererKey;
    bool m_floating = false;
    bool m_closedByUser = true;
    CGuiPositionTracker* m_pTracker = nullptr;
    wxPoint m_controlOrigin;
    wxSize m_size;
};
