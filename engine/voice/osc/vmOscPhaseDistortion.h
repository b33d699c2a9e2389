#pragma once

class CConversionTable;
class CSampleRateInfo;
class vmPwmCoeffTable;
class vmSquarePhaseDistortionCoeffTable;
struct vmOscModulationHub;

// The phase-distortion engine: a phase 0..8191 read through the triangle-to-sine table. Shape 0.5 runs the
// phase as a plain triangle (a sine); above it the triangle leans into a saw-like wave (duty up to 1); below
// it the phase becomes a trapezoid that holds at the top and the bottom (amount up to 1), which approaches a
// square. Switching between the two modes continues from the current phase.
//
// Owned by COscillator; audio thread only.
class vmOscPhaseDistortion
{
public:
    static constexpr float kPhaseTop = 8191.0f;

    vmOscPhaseDistortion(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
                         const vmSquarePhaseDistortionCoeffTable& squareTable,
                         const CConversionTable& sineTable, const vmOscModulationHub& hub);

    void Render(float* out, int frames);
    void RequestReset() { m_reset = true; }
    void OnRateChanged();

    double GetPhase() const { return m_phase; }

private:
    enum SquareState
    {
        kRising = 0,
        kTopHold = 1,
        kFalling = 2,
        kBottomHold = 3
    };

    void Update();
    void Reset();
    float RenderSine();
    float RenderSquare();
    float Read() const;

    const CSampleRateInfo& m_rateInfo;
    const vmPwmCoeffTable& m_pwmTable;
    const vmSquarePhaseDistortionCoeffTable& m_squareTable;
    const float* m_pSine;
    const vmOscModulationHub& m_hub;
    int m_lastSeen = -1;
    bool m_reset = true;
    bool m_squareMode = false;
    double m_phase = 4095.5;
    bool m_rising = true;
    int m_squareState = kRising;
    double m_holdLeft = 0.0;
    // Sine mode.
    double m_riseIncrement = 0.0;
    double m_fallIncrement = 0.0;
    double m_topRatio = 1.0;
    double m_bottomRatio = 1.0;
    // Square mode.
    double m_slope = 0.0;
    double m_topHold = 0.0;
    double m_bottomHold = 0.0;
};
