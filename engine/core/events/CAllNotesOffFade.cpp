/*
 * Ramps both channels down over successive ticks, carrying the gain from one Apply to the next
 * until End restores it.
 */
#include "engine/core/events/CAllNotesOffFade.h"

#include "engine/core/services/vmFadeOut.h"

#include <algorithm>

void CAllNotesOffFade::Start(float samplesPerMs)
{
    m_running = true;
    m_gain = 1.0f;
    // At 44.1 samples per ms the step is 1 / 220.5; the floor of 1 prevents division by zero.
    m_step = 1.0f / (kFadeMs * std::max(samplesPerMs, 1.0f));
}

void CAllNotesOffFade::End()
{
    m_running = false;
    m_gain = 1.0f;
}

void CAllNotesOffFade::Apply(float* left, float* right, int frames)
{
    if (m_running)
    {
        // Both channels must start from the same gain.
        const float gainBefore = m_gain;
        FadeOutScalar(left, frames, gainBefore, m_step);
        m_gain = FadeOutScalar(right, frames, gainBefore, m_step);
    }
    const auto zero = [](float v) { return v == 0.0f; };
    m_lastTickSilent = std::all_of(left, left + frames, zero) && std::all_of(right, right + frames, zero);
}
