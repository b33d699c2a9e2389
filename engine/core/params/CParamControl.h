#pragma once

// What a parameter needs of an editor control bound to it: the editor's parameter controls implement this.
// A parameter calls it on the controls' own thread only (see SetOwnerThread). A control stays attached from
// CParameter::AddControl until CParameter::RemoveControl, which the editor calls before the control goes
// away.
class CParamControl
{
public:
    // The thread that owns the controls: the editor's GUI thread, recorded when the editor starts there.
    // Parameters walk their controls only on that thread (or always, before any control exists). A change on
    // another thread (host automation, MIDI on the audio thread) only counts up the parameter's change
    // counters, which the controls read on their timer: the walk never races a control joining or leaving.
    static void SetOwnerThread();
    static bool IsOwnerThread();

    virtual ~CParamControl() = default;

    // The parameter's value changed.
    virtual void UpdateValue() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Indicator state: 0..3 (bit 0 bound to a controller, bit 1 modulated), 4 learning, 5 show the
    // controller number for a while.
    virtual void SetMidiState(int state) = 0;
};
