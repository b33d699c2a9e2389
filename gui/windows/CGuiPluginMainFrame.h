#pragma once
// The editor frame: the top-level window the editor lives in. In a plain host it is an undecorated frame
// reparented into the host's window; in a wxWidgets host (the standalone program) it is the host's own frame.
// Floating frames follow it: when the host's window moves, the timer's next tick moves them by the same
// amount. Tells its listeners event 21 when it closes.

#include "engine/core/events/vmEventSource.h"
#include "gui/env/CGuiIdleEventListener.h"

#include <wx/frame.h>

#include <vector>

class CGuiServices;

class CGuiPluginMainFrame : public wxFrame, public vmEventSource, public CGuiIdleEventListener
{
public:
    static constexpr int kCloseEvent = 21;

    // The frame of a plain host, hidden until the editor shows it. Not an idle listener until the editor
    // opens (the environment registers it then).
    explicit CGuiPluginMainFrame(CGuiServices* pGuiEnv);
    // The standalone program's frame, a child of its own window.
    CGuiPluginMainFrame(CGuiServices* pGuiEnv, wxWindow* parent, const wxString& title);

    void AddFloatingFrame(wxTopLevelWindow* frame);
    void RemoveFloatingFrame(wxTopLevelWindow* frame);
    int GetFloatingFrameCount() const { return static_cast<int>(m_floatingFrames.size()); }

    // Where the frame is on the screen: inside a host's window its own position says nothing about that.
    wxPoint GetScreenOrigin() const;

    // The timer's tick: drags the floating frames along when the frame moved.
    void OnIdle() override;

private:
    void OnClose(wxCloseEvent& event);
    // Whether the tick must ask the X server where the frame is. A frame of its own hears of its moves from
    // the toolkit, which the server tells (a window manager's moves too): asked only after the toolkit's
    // position changed, the server is not asked ten times a second at rest. An embedded frame asks at every
    // tick while a floating frame follows it.
    bool MayHaveMoved();

    std::vector<wxTopLevelWindow*> m_floatingFrames;
    wxPoint m_lastPosition;
    // The toolkit's position of a frame of its own at the last tick that asked the server.
    wxPoint m_toolkitPosition;
    bool m_noPositionYet = true;
    const bool m_embedded;
    CGuiServices* m_pGuiEnv;
};
