#pragma once
// The settings of the instrument as a whole rather than of one module: master pitch, tempo, voices, detune,
// pitch-wheel range and mode, tuning range, output gain and high pass, and the program description. Every
// change goes to the plug-in's dispatcher (CPlugIn::OnValueChanged), which applies it to the modules.
// Pitch and Tempo live in the global settings file; the others travel with each program. None of them is
// automatable.
//
// Created by the plug-in (container 173) on the host's thread, deleted by the container manager. Values
// change on host, GUI and audio threads (MIDI controllers), as any parameter's.

#include "engine/core/params/CParamContainer.h"

class CGuiPositionTracker;
class CGuiWindow;
class CParameter;

class CGlobalParamMgr : public CParamContainer
{
public:
    static constexpr int kContainerId = 173;

    // Parameter ids (stored in programs and the global settings file).
    static constexpr int kVoicesId = 1;
    static constexpr int kPitchId = 20;
    static constexpr int kDetuneId = 21;
    static constexpr int kWheelRangeId = 22;
    static constexpr int kTuneRangeId = 23;
    static constexpr int kWheelModeId = 24;
    static constexpr int kTempoId = 25;
    static constexpr int kGainId = 26;
    static constexpr int kHighPassId = 27;
    static constexpr int kDescriptionId = 101;

    // pDispatcher hears every value change (the plug-in's root container).
    CGlobalParamMgr(CModuleEnv* pEnv, int id, CParamContainer* pDispatcher);
    ~CGlobalParamMgr() override;

    void OnValueChanged(int id, float value) override;

    // The window "Global Parameters" has two panels: the settings of the instrument (Pitch, Tempo) and
    // those each program stores. The editor builds the panels and hands them over before it builds the
    // controls; each layout row goes to its parameter's panel, other ids build nothing.
    enum class EPanel
    {
        General,
        ProgramSpecific,
        None
    };
    static EPanel PanelOf(int id);
    void SetPanels(CGuiWindow* pGeneral, CGuiWindow* pProgramSpecific);
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;
    // The window goes: its panels with it.
    void DestroyGui() override { SetPanels(nullptr, nullptr); }

    CParameter* GetDescriptionParameter() const { return m_pDescription; }
    // Where the window opens (container id x 256 + 1, kept in the global settings file).
    CGuiPositionTracker* GetPositionTracker() const { return m_pPositionTracker; }

private:
    CParamContainer* m_pDispatcher;
    CParameter* m_pDescription = nullptr;
    CGuiPositionTracker* m_pPositionTracker = nullptr;
    CGuiWindow* m_pGeneralPanel = nullptr;
    CGuiWindow* m_pProgramPanel = nullptr;
};
