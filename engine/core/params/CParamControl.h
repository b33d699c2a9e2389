#pragma once

// What a parameter needs of an editor control bound to it: the editor's parameter controls implement this.
// A parameter calls it on the thread that changed the value (host, GUI or audio thread), so implementations
// only store what changed and ask for a repaint. A control stays attached from CParameter::AddControl until
// CParameter::RemoveControl, which the editor calls before the control goes away.
class CParamControl
{
public:
    virtual ~CParamControl() = default;

    // The parameter's value changed.
    virtual void UpdateValue() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Indicator state: 0..3 (bit 0 bound to a controller, bit 1 modulated), 4 learning, 5 show the
    // controller number for a while.
    virtual void SetMidiState(int state) = 0;
};
