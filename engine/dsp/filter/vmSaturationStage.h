#pragma once

#include "engine/dsp/filter/vmFilterCurves.h"

#include <limits>

// The parts of a filter's input stage that follow from its saturation alone: the drive, the make-up gain that
// keeps the level as the drive rises, and the share of the output fed back. Every voice's filter needs them
// each tick, while the saturation rarely moves (only when modulated), and the make-up's division and the
// feedback curve's search cost more than the rest of the tick's set-up; so the results of the last
// saturation are kept and recomputed only when it changes. The results are a pure function of the
// saturation, so a kept result is exactly the fresh one.
//
// Owned by a filter channel; used on the audio thread only.
class vmSaturationStage
{
public:
    // The drive at saturation 0.
    static constexpr float kBaseDrive = 0.8f;

    void Update(float saturation)
    {
        // A NaN never equals the kept value and is recomputed each time, as a fresh stage would. +0 and -0
        // compare equal and give the same results.
        if (saturation == m_saturation)
            return;
        m_saturation = saturation;
        m_drive = saturation + kBaseDrive;
        m_makeup = 1.0f / (0.5f * saturation + 1.0f);
        m_feedback = SaturationFeedbackCurve(saturation);
    }

    float GetDrive() const { return m_drive; }
    float GetMakeup() const { return m_makeup; }
    float GetFeedback() const { return m_feedback; }

private:
    // Starts as NaN, so that the first Update computes.
    float m_saturation = std::numeric_limits<float>::quiet_NaN();
    float m_drive = kBaseDrive;
    float m_makeup = 1.0f;
    float m_feedback = 1.0f;
};
