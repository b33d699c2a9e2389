#pragma once
// Runs the toolkit's event loop for a while, as a wxWidgets host does between the user's actions: timers
// fire, repaints and queued events are handled. Injected input (XTest) reaches the toolkit after a delay
// that grows with the machine's load, so tests wait for the input itself (InputWatch) rather than a time.

#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <map>

namespace guitest
{
inline void RunEventLoop(int milliseconds)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(milliseconds);
    loop.Run();
}

// Long enough for input under heavy load; a wait that runs out is left to the test's own checks.
constexpr int kInputTimeoutMs = 5000;

// Runs the event loop until done() holds (true) or timeoutMs passed (false). done() is asked between the
// toolkit's events, so the handlers of the event it waits for have run when it returns.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs = kInputTimeoutMs)
{
    constexpr int kPollMs = 2;
    if (!done())
    {
        wxGUIEventLoop loop;
        wxTimer poll;
        wxTimer stop;
        poll.Bind(wxEVT_TIMER,
                  [&](wxTimerEvent&)
                  {
                      if (done())
                          loop.Exit();
                  });
        stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        poll.Start(kPollMs);
        stop.StartOnce(timeoutMs);
        loop.Run();
    }
    // What the handled input asked for (a repaint, a queued event) is due now, not at the next wait.
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
    return done();
}

// Counts the mouse and key events the toolkit hands to any window of the process, while it lives: a test
// injects input and waits until the toolkit has delivered it.
class InputWatch : public wxEventFilter
{
public:
    InputWatch() { wxEvtHandler::AddFilter(this); }
    ~InputWatch() override { wxEvtHandler::RemoveFilter(this); }
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MOTION)
        {
            if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow))
                m_lastMotion = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        }
        if (type == wxEVT_KEY_UP)
            ++m_keyUps[static_cast<wxKeyEvent&>(event).GetKeyCode()];
        ++m_counts[type];
        return Event_Skip;
    }

    int Count(wxEventType type) const
    {
        const auto found = m_counts.find(type);
        return found != m_counts.end() ? found->second : 0;
    }
    int KeyUps(int keyCode) const
    {
        const auto found = m_keyUps.find(keyCode);
        return found != m_keyUps.end() ? found->second : 0;
    }
    // Screen position of the last motion event.
    wxPoint LastMotion() const { return m_lastMotion; }

    // Runs the event loop until one more event of the types than before arrived; false when none came in
    // time.
    bool WaitForNext(std::initializer_list<wxEventType> types, int before) const
    {
        return RunEventLoopUntil([&] { return Count(types) > before; });
    }
    int Count(std::initializer_list<wxEventType> types) const
    {
        int count = 0;
        for (const wxEventType type : types)
            count += Count(type);
        return count;
    }
    // Runs the event loop until the pointer's motion to screen point was delivered.
    bool WaitForMotionTo(const wxPoint& screen) const
    {
        return RunEventLoopUntil([&] { return m_lastMotion == screen; });
    }

private:
    std::map<wxEventType, int> m_counts;
    std::map<int, int> m_keyUps;
    wxPoint m_lastMotion{-1, -1};
};

// Mouse and keys through the toolkit's input simulator (XTest under X11). Each action returns once the
// toolkit has delivered it to a window of the process, or after a generous timeout (left to the test's
// checks: input that reaches no window of ours has nothing to wait for).
class RealInput
{
public:
    void MoveTo(const wxPoint& screen)
    {
        if (wxGetMousePosition() == screen)
            return; // no motion to wait for
        m_simulator.MouseMove(screen);
        m_watch.WaitForMotionTo(screen);
    }
    // A second press soon after the first at the same place arrives as a double click.
    void Press()
    {
        Button({wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK}, [this] { m_simulator.MouseDown(); });
    }
    void Release()
    {
        Button({wxEVT_LEFT_UP}, [this] { m_simulator.MouseUp(); });
    }
    // The display applies a modifier to the input that follows it: no need to wait for its own event.
    void SetModifier(int keyCode, bool down)
    {
        if (down)
            m_simulator.KeyDown(keyCode);
        else
            m_simulator.KeyUp(keyCode);
    }
    // The key's release reaching the focused window ends the wait; its press and character came before.
    void TypeKey(int keyCode, int modifiers = wxMOD_NONE)
    {
        const int reported = keyCode < 128 ? std::toupper(keyCode) : keyCode;
        const int before = m_watch.KeyUps(reported);
        m_simulator.Char(keyCode, modifiers);
        RunEventLoopUntil([&] { return m_watch.KeyUps(reported) > before; });
    }

private:
    void Button(std::initializer_list<wxEventType> types, const std::function<void()>& act)
    {
        const int before = m_watch.Count(types);
        act();
        m_watch.WaitForNext(types, before);
    }

    wxUIActionSimulator m_simulator;
    InputWatch m_watch;
};
} // namespace guitest
