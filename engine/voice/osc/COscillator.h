#pragma once

#include "engine/dsp/CNoise.h"
#include "engine/dsp/vmSampleRateFollower.h"
#include "engine/voice/osc/vmOscBandlimitedSaw.h"
#include "engine/voice/osc/vmOscBandlimitedSquare.h"
#include "engine/voice/osc/vmOscCustomWave.h"
#include "engine/voice/osc/vmOscModulationHub.h"
#include "engine/voice/osc/vmOscPhaseDistortion.h"
#include "engine/voice/osc/vmOscSine.h"
#include "engine/voice/osc/vmOscWaveDesc.h"

class CModuleEnv;

// The per-voice oscillator: one instance of every waveform engine, the input record they share (its
// vmOscModulationHub base, written by the channel once per tick) and the waveform code that picks the engine
// that renders. Waveform changes are requests that the next Render applies, so an engine never switches in
// the middle of a tick; a new waveform and Restart make every engine start its wave afresh.
//
// Owned by an oscillator channel. Render, Restart and the hub run on the audio thread; RequestWaveform runs
// on the thread that sets the wave, under the environment's program lock (which the audio thread holds for
// the whole block). Follows the environment's sample rate.
class COscillator : public vmOscModulationHub, public vmSampleRateFollower
{
public:
    // Waveform codes.
    static constexpr int kSquare = 0;
    static constexpr int kSine = 2;
    static constexpr int kNoise = 4;
    static constexpr int kSaw = 6;
    static constexpr int kPhaseDistortion = 7;
    static constexpr int kCustom = 101;
    static constexpr int kNone = -1;

    // noiseIndex: the voice whose stretch of the shared noise this oscillator reads.
    COscillator(CModuleEnv* pEnv, int noiseIndex);

    // Program lock held by the caller.
    void RequestWaveform(int code);
    // One tick into out; *pDc receives what the caller adds to centre the wave (0 unless the engine says).
    void Render(float* out, float* pDc);
    void Restart();
    // The custom wave that code kCustom plays (null: silence). Program lock held by the caller.
    void SetWaveDesc(const vmWaveDescSet* pSet)
    {
        m_custom.SetWaveDesc(pSet);
        m_waveDesc.SetWaveDesc(pSet);
    }
    const vmOscWaveDesc& GetWaveDescEngine() const { return m_waveDesc; }
    const vmOscCustomWave& GetCustomEngine() const { return m_custom; }

    int GetWaveform() const { return m_waveform; }
    const vmOscSine& GetSineEngine() const { return m_sine; }
    const vmOscBandlimitedSquare& GetSquareEngine() const { return m_square; }
    const vmOscBandlimitedSaw& GetSawEngine() const { return m_saw; }
    const vmOscPhaseDistortion& GetPhaseDistortionEngine() const { return m_phaseDistortion; }
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    int GetRisingState() const { return m_risingState; }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    // Applies a pending request; false when nothing changed.
    bool UpdateWaveform();
    void SetWaveform(int code);
    void RequestEngineResets();

    CSampleRateInfo& m_rateInfo;
    CNoise* m_pNoise;
    CNoiseReader m_noiseReader;
    vmOscSine m_sine;
    vmOscBandlimitedSquare m_square;
    vmOscBandlimitedSaw m_saw;
    vmOscPhaseDistortion m_phaseDistortion;
    vmOscCustomWave m_custom;
    vmOscWaveDesc m_waveDesc;
    int m_waveform = kNone;
    int m_requestedWaveform = kSquare;
    bool m_requestPending = true;
    int m_risingState = 4;
    int m_fallingState = 5;
    int m_state = 4;
    float m_min = -1.0f;
    float m_max = 1.0f;
};
