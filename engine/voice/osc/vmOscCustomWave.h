#pragma once
// Plays one of the wave lab's custom waves in an oscillator: a ramp rises through the first half of the
// wave's 4096-point tables and falls back through the second half, so pulse width moves the turning point
// (duty warp), and each half reads the mip levels for the frequency at which it is really played. Above
// 440 Hz a warped wave is stepped 2 or 4 times per sample and averaged; FM bends the ramp's speed per sample.
//
// Owned by COscillator; audio thread only. The wave set is set under the program lock and its levels are
// published whole, so a tick reads either the old or the new wave.

#include "engine/dsp/wavetable/vmWaveTable.h"

class CSampleRateInfo;
class vmPwmCoeffTable;
class vmWaveDescSet;
struct vmOscModulationHub;

class vmOscCustomWave
{
public:
    static constexpr float kMin = 0.0f;
    static constexpr float kMax = 2047.0f; // half the table
    static constexpr float kTop = 4095.0f;
    // Frequencies from here on leave the ramp standing.
    static constexpr float kMaxFreqHz = 20000.0f;

    vmOscCustomWave(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
                    const vmOscModulationHub& hub);

    void SetWaveDesc(const vmWaveDescSet* pSet);
    const vmWaveDescSet* GetWaveDesc() const { return m_pSet; }
    // One tick; *pDc receives the offset that centres the wave (minus its mean).
    void Render(float* out, int frames, float* pDc);
    void RequestReset() { m_reset = true; }
    void OnRateChanged() { m_lastSeen = -1; }

    int GetOversampling() const { return m_oversampling; }
    float GetRisingIncrement() const { return m_rise; }
    float GetFallingIncrement() const { return m_fall; }
    const vmWaveTableBlend& GetBlendA() const { return m_blendA; }
    const vmWaveTableBlend& GetBlendB() const { return m_blendB; }

private:
    void Update();
    float Step();

    const CSampleRateInfo& m_rateInfo;
    const vmPwmCoeffTable& m_pwmTable;
    const vmOscModulationHub& m_hub;
    const vmWaveDescSet* m_pSet = nullptr;
    vmWaveTableBlend m_blendA;
    vmWaveTableBlend m_blendB;
    float m_phase = kMin;
    bool m_rising = true;
    float m_rise = 0.0f;
    float m_fall = 0.0f;
    float m_topRatio = 1.0f;
    float m_bottomRatio = 1.0f;
    int m_oversampling = 1;
    bool m_fm = false;
    float m_fmStep = 0.0f;
    float m_fmStepPerDepth = 0.0f;
    int m_lastSeen = -1;
    bool m_reset = true;
};
