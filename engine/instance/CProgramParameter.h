#pragma once
// One of the four program parameters (containers 161..164): a value the user sets per program ("Param."),
// which drives a virtual MIDI controller (by default 128..131, "Midi Ctl") so that parameters bound to that
// number follow it, and which modulation reads as a source through GetValuePtr. A note text ("Note")
// describes it.
//
// Created by the plug-in with the program window, deleted by the container manager. Values change on host
// and GUI threads; the controller value reaches bound parameters at the next controller tick.

#include "engine/core/params/CParamContainer.h"
#include "engine/modulation/CModulationSource.h"

class CParameter;

class CProgramParameter : public CParamContainer
{
public:
    static constexpr int kValueId = 1;
    static constexpr int kControllerId = 2;
    static constexpr int kNoteId = 10;
    static constexpr int kDefaultController = 10;

    CProgramParameter(CModuleEnv* pEnv, int id);
    ~CProgramParameter() override = default;

    void OnValueChanged(int id, float value) override;
    // Binds the value to controller number 1..135 (other numbers change nothing).
    void SetController(int number);

    float GetValue() const { return ReadSourceValue(&m_value); }
    // The value as a modulation source reads it.
    const float* GetValuePtr() const { return &m_value; }
    // "PAR 1".."PAR 4" of the modulation choice lists: its mono output is the value. Never out of use.
    CModulationSource* GetModulationSource() { return &m_modulationSource; }
    int GetController() const { return m_controller; }

private:
    // Set on the host and GUI threads, read by the audio thread through the modulation source.
    float m_value = 0.0f;
    CModulationSource m_modulationSource;
    int m_controller = kDefaultController;
    CParameter* m_pControllerParameter;
};
