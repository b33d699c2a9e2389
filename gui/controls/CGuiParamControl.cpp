/*
 * Keeps what a control shows in step with its parameter and carries the user's edits the other
 * way. Changes arrive by the parameter's direct calls or by counters the timer compares; both
 * leave marks in the atomics, and ApplyPendingChanges turns those into the shown state on the GUI
 * thread. Edits go through the parameter's environment when it has one, otherwise straight to the
 * parameter. Each binding is undone before the next, and Detach ends the binding and the timer for
 * good.
 */
#include "gui/controls/CGuiParamControl.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CAEEnv.h"
#include "engine/core/params/ParamControlChanges.h"
#include "gui/controls/CGuiShadedBar.h"
#include "gui/controls/CGuiThreadCheck.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int kTextColourEnabled = 11;
constexpr int kTextColourDisabled = 10;
} // namespace

CGuiParamControl::CGuiParamControl(CGuiWindow* pWindow, CParameter* pParameter, int controlKind, int id,
                                   vmEventListener* pListener)
    : CGuiIdleEventListener(pWindow != nullptr ? pWindow->GetGuiEnv() : nullptr), m_pParamWindow(pWindow),
      m_controlKind(controlKind), m_id(id), m_textColourEnabled(kTextColourEnabled),
      m_textColourDisabled(kTextColourDisabled)
{
    if (pListener != nullptr)
        AddListener(pListener, -1);
    CParamControl::SetOwnerThread(); // controls are made on the GUI thread
    BindParameter(pParameter);
    if (m_pParamWindow != nullptr)
        m_pParamWindow->AddParamControl(this, &CGuiParamControl::DetachFromWindow);
}

CGuiParamControl::~CGuiParamControl()
{
    // By now the derived parts are gone, so OnDetach runs as the empty base version; a control
    // that must end a gesture has to be detached earlier. After such a Detach this call does
    // nothing.
    Detach();
}

// Does not leave the previous parameter: call UnbindParameter first, as SetParameter does, or the
// old one keeps a pointer to this control.
void CGuiParamControl::BindParameter(CParameter* pParameter)
{
    m_pParameter = pParameter;
    if (pParameter == nullptr)
    {
        m_minimum = 0.0f;
        m_maximum = 1.0f;
        m_midiState = 0;
        m_enabled = true;
        return;
    }
    m_minimum = pParameter->GetMinimum();
    m_maximum = pParameter->GetMaximum();
    m_midiState = m_showMidiState ? pParameter->GetControlState() : 0;
    m_enabled = pParameter->IsEnabled();
    // Before the parameter's counters: a change counted between the two readings is taken up at the next
    // tick.
    m_seenOffThreadChanges = GetOffThreadControlChangeCount();
    m_seenChangeCount = pParameter->GetControlChangeCount();
    m_seenShowCount = pParameter->GetControllerShowCount();
    // A detached control takes the range and state but does not join: Detach runs only once, so
    // nothing would take it off the parameter's list again.
    if (m_detached)
        return;
    // The parameter keeps at most PAR_CONTROL_MAX controls and ignores more.
    const int before = pParameter->GetControlCount();
    pParameter->AddControl(this);
    // Whether the control was taken is read from the count: 3 before and 4 after means yes, 4
    // before and after means no, and then UnbindParameter must not remove it.
    m_attached = pParameter->GetControlCount() > before;
}

void CGuiParamControl::UnbindParameter()
{
    // The controller number belongs to the parameter being left, so its display and countdown must
    // not carry over to the next one.
    EndControllerDisplay();
    if (m_pParameter != nullptr && m_attached)
        m_pParameter->RemoveControl(this);
    m_attached = false;
}

void CGuiParamControl::SetParameter(CParameter* pParameter)
{
    UnbindParameter();
    BindParameter(pParameter);
    m_valueChanged.store(true, std::memory_order_release);
    ApplyPendingChanges();
}

void CGuiParamControl::DetachFromWindow(CGuiParamControl* pControl)
{
    pControl->Detach();
}

void CGuiParamControl::Detach()
{
    if (m_detached)
        return;
    // First, while the parameter is still bound and m_detached still false, so a derived control
    // can finish its edit on it.
    OnDetach();
    UnbindParameter();
    m_detached = true;
    if (m_pParamWindow != nullptr)
        m_pParamWindow->RemoveParamControl(this);
    // The environment may go before the toolkit deletes this control: leave its timer now.
    if (m_pIdleGuiEnv != nullptr)
        m_pIdleGuiEnv->RemoveIdleListener(this);
    m_pIdleGuiEnv = nullptr;
}

int CGuiParamControl::NotifyEvent(int event)
{
    return Notify(event, m_id, nullptr);
}

void CGuiParamControl::ResetParameterToDefault()
{
    if (m_pParameter == nullptr)
        return;
    if (CModuleEnv* env = m_pParameter->GetEnv())
    {
        env->ResetParameterFromEditor(m_pParameter);
        return;
    }
    m_pParameter->ResetToDefault();
    m_pParameter->SetValue(m_pParameter->GetDefault(), PAR_MIDI_KEEP, true, true);
}

void CGuiParamControl::SetParameterValue(float value)
{
    if (m_pParameter == nullptr)
        return;
    if (CModuleEnv* env = m_pParameter->GetEnv())
        env->SetParameterFromEditor(m_pParameter, value);
    else
        m_pParameter->SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CGuiParamControl::ToggleParameterMidiLearn()
{
    if (m_pParameter == nullptr)
        return;
    if (CModuleEnv* env = m_pParameter->GetEnv())
        env->RequestMidiFromEditor(m_pParameter, CEditorParameterChanges::EMidiRequest::kToggleLearn);
    else
        m_pParameter->ToggleMidiLearn();
}

void CGuiParamControl::SelectNextParameterEntry()
{
    const CParamOptionList* list = m_pParameter != nullptr ? m_pParameter->GetValueList() : nullptr;
    // Starting from the shown value lets quick clicks add up: with entries 0 and 1, a second click
    // made before a block applied the first starts at 1 and wraps to 0.
    const float shown = GetShownValue();
    // Written as a negated comparison so that NaN is refused too; 1e9 is below the largest 32-bit
    // int, so the cast below stays defined.
    if (list == nullptr || !(std::fabs(shown) < 1e9f))
        return;
    if (const CValueListEntry* next =
            list->GetNextEntry(static_cast<int>(shown), CParamOptionList::kOrdinaryOnly))
        SetParameterValue(static_cast<float>(next->m_valueId));
}

float CGuiParamControl::GetShownValue() const
{
    if (m_pParameter == nullptr)
        return 0.0f;
    float pending = 0.0f;
    const CModuleEnv* env = m_pParameter->GetEnv();
    return env != nullptr && env->PeekParameterFromEditor(m_pParameter, pending) ? pending
                                                                                 : m_pParameter->GetValue();
}

// ---- Any thread ----------------------------------------------------------------------------------------

void CGuiParamControl::UpdateValue()
{
    m_valueChanged.store(true, std::memory_order_release);
    ApplyPendingChanges();
}

void CGuiParamControl::SetEnabled(bool enabled)
{
    m_pendingEnabled.store(enabled ? 1 : 0, std::memory_order_release);
    ApplyPendingChanges();
}

void CGuiParamControl::SetMidiState(int state)
{
    if (!m_showMidiState)
        return;
    // A request to show the controller number is kept apart: the state that follows it in the same change
    // (the parameter's own) must not hide it before the timer sees it.
    if (state == PAR_STATE_SHOW_CONTROLLER)
        m_pendingShowController.store(true, std::memory_order_release);
    else
        m_pendingState.store(state, std::memory_order_release);
    ApplyPendingChanges();
}

// ---- GUI thread ----------------------------------------------------------------------------------------

void CGuiParamControl::ApplyPendingChanges()
{
    if (!CGuiThreadCheck::IsGuiThread())
        return;
    bool redraw = false;
    // exchange reads and clears in one step, so a value stored by another thread just afterwards
    // is kept for the next call instead of being wiped. -1 stands for nothing pending.
    const int enabled = m_pendingEnabled.exchange(-1, std::memory_order_acq_rel);
    if (enabled >= 0 && (enabled != 0) != m_enabled)
    {
        m_enabled = enabled != 0;
        redraw = true;
    }
    // Taken before the ordinary state, so that a state from the same change finds the number on
    // display and is dropped; OnIdle reads the current state back when the display ends. A request
    // during the display does not restart the countdown.
    if (m_pendingShowController.exchange(false, std::memory_order_acq_rel) && m_pParameter != nullptr &&
        m_midiState != PAR_STATE_SHOW_CONTROLLER)
    {
        m_midiState = PAR_STATE_SHOW_CONTROLLER;
        m_countdown = kShowControllerTicks;
        redraw = true;
    }
    const int state = m_pendingState.exchange(-1, std::memory_order_acq_rel);
    if (state >= 0 && m_midiState != PAR_STATE_SHOW_CONTROLLER && state != m_midiState)
    {
        m_midiState = state;
        redraw = true;
    }
    if (m_valueChanged.exchange(false, std::memory_order_acq_rel))
        OnParameterValueChanged(); // redraws as well
    else if (redraw)
        Redraw();
}

void CGuiParamControl::PollParameterChanges()
{
    if (m_pParameter == nullptr || m_detached)
        return;
    // No parameter changed off this thread since the last look: nothing to read from this one either.
    const unsigned anyChanges = GetOffThreadControlChangeCount();
    if (anyChanges == m_seenOffThreadChanges)
        return;
    m_seenOffThreadChanges = anyChanges;
    const unsigned shows = m_pParameter->GetControllerShowCount();
    if (shows != m_seenShowCount)
    {
        m_seenShowCount = shows;
        if (m_showMidiState)
            m_pendingShowController.store(true, std::memory_order_release);
    }
    const unsigned changes = m_pParameter->GetControlChangeCount();
    if (changes == m_seenChangeCount)
        return;
    m_seenChangeCount = changes;
    // The counter tells that something changed but not what, so value, enabled flag and state are
    // all marked; ApplyPendingChanges skips a flag or state that is already shown.
    m_valueChanged.store(true, std::memory_order_release);
    m_pendingEnabled.store(m_pParameter->IsEnabled() ? 1 : 0, std::memory_order_release);
    if (m_showMidiState)
        m_pendingState.store(m_pParameter->GetControlState(), std::memory_order_release);
}

void CGuiParamControl::OnIdle()
{
    PollParameterChanges();
    ApplyPendingChanges();
    if (m_countdown < 0)
        return;
    // When a tick starts the display, it already counts: 50 becomes 49 in the same call, and the
    // 50th call reaches 0, about 5 seconds at 100 ms.
    if (--m_countdown > 0)
        return;
    EndControllerDisplay();
    m_midiState = m_pParameter != nullptr ? m_pParameter->GetControlState() : 0;
    Redraw();
}

void CGuiParamControl::EndControllerDisplay()
{
    m_countdown = -1;
    if (m_midiState == PAR_STATE_SHOW_CONTROLLER)
        m_midiState = 0;
}

int CGuiParamControl::GetBarColourIndex() const
{
    return CGuiShadedBar::BarColourIndex(m_midiState, m_enabled);
}

int CGuiParamControl::GetTextColourIndex() const
{
    return m_enabled ? m_textColourEnabled : m_textColourDisabled;
}

void CGuiParamControl::SetTextColours(int enabledIndex, int disabledIndex)
{
    m_textColourEnabled = enabledIndex;
    m_textColourDisabled = disabledIndex;
    Redraw();
}

// When this answers false, out is left unwritten, so test the result before reading it.
bool CGuiParamControl::GetMidiStateText(char* out, int size) const
{
    if (m_midiState == PAR_STATE_LEARNING)
    {
        std::snprintf(out, static_cast<std::size_t>(size), "learn");
        return true;
    }
    if (m_midiState != PAR_STATE_SHOW_CONTROLLER || m_pParameter == nullptr)
        return false;
    // 1 to 127 print as they are, higher numbers count from 128 as PAR 1, so 130 gives PAR 3, and
    // anything below 1 gives a dash.
    const int controller = m_pParameter->GetMidiController();
    if (controller < 1)
        std::snprintf(out, static_cast<std::size_t>(size), "-");
    else if (controller > 127)
        std::snprintf(out, static_cast<std::size_t>(size), "PAR %d", controller - 127);
    else
        std::snprintf(out, static_cast<std::size_t>(size), "%d", controller);
    return true;
}
