#pragma once
// The mix-in that binds an editor control to a CParameter: the parameter's range, enabled flag and MIDI
// indicator state, the control's numbered events to its listeners, and the reset to the default value.
//
// Threads: the parameter calls UpdateValue, SetEnabled and SetMidiState on whatever thread changed it (the
// host's automation thread, the audio thread for MIDI controllers). Those only store what changed in
// atomics; on the GUI thread they apply it at once, otherwise the editor's 100 ms timer (OnIdle) applies it
// and repaints. The timer also counts down the controller-number display (state 5), so it ends while a host
// renders nothing and never runs after the control left its window. The user's changes go to the engine as
// the editor's changes (CAEEnv::SetParameterFromEditor), which the next block applies while blocks render;
// until then the control shows the value set (GetShownValue). Everything else: GUI thread.

#include "engine/core/events/vmEventSource.h"
#include "engine/core/params/CParamControl.h"
#include "gui/env/CGuiIdleEventListener.h"

#include <atomic>

class CGuiWindow;
class CParameter;
class vmEventListener;

class CGuiParamControl : public CParamControl, public vmEventSource, public CGuiIdleEventListener
{
public:
    // Control kinds: what a control is for the parameter's indicator and the window's lists.
    static constexpr int kKindValue = 0; // gauge, option menu, curve display
    static constexpr int kKindButton = 2;
    static constexpr int kKindText = 3;         // name label, text editor
    static constexpr int kKindFixedLabel = 100; // not bound to the parameter
    // Ticks of the 100 ms timer that the controller number stays on: 5 seconds.
    static constexpr int kShowControllerTicks = 50;

    // Joins the parameter's controls (at most PAR_CONTROL_MAX; a fifth stays unattached but still shows
    // the value) and the window's; listener, when given, hears the control's events.
    CGuiParamControl(CGuiWindow* pWindow, CParameter* pParameter, int controlKind, int id = -1,
                     vmEventListener* pListener = nullptr);
    ~CGuiParamControl() override;
    CGuiParamControl(const CGuiParamControl&) = delete;
    CGuiParamControl& operator=(const CGuiParamControl&) = delete;

    // CParamControl: any thread.
    void UpdateValue() override;
    void SetEnabled(bool enabled) override;
    void SetMidiState(int state) override;

    // The editor's timer: applies what changed on other threads, counts down the controller number.
    void OnIdle() override;

    // Rebinds to another parameter (or none: range 0..1), then shows its value.
    void SetParameter(CParameter* pParameter);
    // Leaves the parameter, the window and the timer; once only. The window calls it when it goes.
    void Detach();
    // Sends event with the control's id as value to the listeners; answers how many handled it.
    int NotifyEvent(int event);
    // Control-click: the default through the ordinary value path, so the engine's listeners, the program
    // and every control hear it, and the MIDI binding is removed.
    void ResetParameterToDefault();
    // The user's changes, as the editor hands them to the engine (CAEEnv::SetParameterFromEditor: applied by
    // the next block while blocks render). A parameter of no instance is set at once.
    void SetParameterValue(float value);
    void ToggleParameterMidiLearn();
    // The entry after the shown one in the parameter's list, wrapping (a two-entry menu, a button).
    void SelectNextParameterEntry();
    // The value the control shows: the one the user set last until a block applies it, else the
    // parameter's.
    float GetShownValue() const;

    CParameter* GetParameter() const { return m_pParameter; }
    CGuiWindow* GetParamWindow() const { return m_pParamWindow; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    int GetControlKind() const { return m_controlKind; }
    // The value of the control's events (named apart from the toolkit's window id).
    int GetControlId() const { return m_id; }
    // The indicator state shown (0..5) and the enabled flag shown; both as of the last apply.
    int GetMidiState() const { return m_midiState; }
    bool IsControlEnabled() const { return m_enabled; }
    bool IsDetached() const { return m_detached; }
    // False for a control the parameter did not take (it had PAR_CONTROL_MAX already) and once detached.
    bool IsAttachedToParameter() const { return m_attached; }
    // Curve displays never change their indicator state.
    void SetShowMidiState(bool show) { m_showMidiState = show; }
    // Palette index of the control's bar (CGuiShadedBar::BarColourIndex) and of its text.
    int GetBarColourIndex() const;
    int GetTextColourIndex() const;
    // Palette indices of the text while enabled and while disabled (11 and 10 unless set): controls on a
    // background of their own (the modulation units') take colours that read on it. Redraws.
    void SetTextColours(int enabledIndex, int disabledIndex);
    // The text for states 4 ("learn") and 5 (the controller number); false in other states.
    bool GetMidiStateText(char* out, int size) const;

protected:
    // Repaints the control (GUI thread). The concrete control asks its toolkit window to refresh.
    virtual void Redraw() {}
    // The parameter's value (or value list) changed; GUI thread. Redraws unless overridden.
    virtual void OnParameterValueChanged() { Redraw(); }
    // The control is leaving its window (GUI thread, once, before it leaves its parameter): a gesture in
    // progress ends here.
    virtual void OnDetach() {}
    // Applies on the GUI thread what the parameter stored from other threads; no-op elsewhere.
    void ApplyPendingChanges();

private:
    // What the window calls to detach its controls: the windows sit below the controls and do not know them.
    static void DetachFromWindow(CGuiParamControl* pControl);
    void BindParameter(CParameter* pParameter);
    void UnbindParameter();
    void EndControllerDisplay();
    // Takes up what the parameter counted while changed off the GUI thread.
    void PollParameterChanges();

    CGuiWindow* m_pParamWindow;
    CParameter* m_pParameter = nullptr;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    int m_controlKind;
    int m_id;
    bool m_showMidiState = true;
    int m_textColourEnabled;
    int m_textColourDisabled;
    bool m_detached = false;
    bool m_attached = false;
    // What the control shows; GUI thread.
    int m_midiState = 0;
    bool m_enabled = true;
    int m_countdown = -1;
    // Handed over from any thread.
    std::atomic<bool> m_valueChanged{false};
    std::atomic<int> m_pendingEnabled{-1};
    std::atomic<int> m_pendingState{-1};
    std::atomic<bool> m_pendingShowController{false};
    // The parameter's change counters as last seen by the timer (changes made off the GUI thread), and the
    // count of such changes of every parameter then.
    unsigned m_seenChangeCount = 0;
    unsigned m_seenShowCount = 0;
    unsigned m_seenOffThreadChanges = 0;
};
