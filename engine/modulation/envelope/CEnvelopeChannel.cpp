/*
 * Moves a play position through the shared table and turns it into a level. A note-on sets
 * position and state; Tick first advances the position, then lets the state choose between table,
 * loop and fade; a note-off moves the position to Rel Start. Levels taken from the table pass
 * through ApplySmoothing, where m_smoothingLevel acts as a falling floor under the output and -1
 * means there is none. The time parameters are read on each tick, so an edit affects a note that
 * is already sounding.
 */
#include "engine/modulation/envelope/CEnvelopeChannel.h"

#include "engine/core/events/CSynchronizer.h"
#include "engine/modulation/envelope/CEnvelopePlayback.h"
#include "engine/modulation/vmModulationTempo.h"

#include <algorithm>
#include <cmath>

CEnvelopeChannel::CEnvelopeChannel(CEnvelopePlayback* pPlayback, CSynchronizer* pSync)
    : m_pPlayback(pPlayback), m_pSync(pSync)
{
}

void CEnvelopeChannel::NoteOn(int /*note*/, int velocity, bool restartFromZero, int /*source*/)
{
    if (!m_pPlayback->active.load(std::memory_order_relaxed))
    {
        AllNotesOff();
        return;
    }
    m_pPlayback->timeStep.store(static_cast<float>(ModulationTempo(m_pSync) / 60.0),
                                std::memory_order_relaxed);
    const float sense = m_pPlayback->pSense != nullptr ? m_pPlayback->pSense->GetValue() : 1.0f;
    const float velocityFraction = static_cast<float>(std::clamp(velocity, 0, 127)) / 127.0f;
    // Sense 0 ignores the velocity and Sense 1 applies it in full: velocity 64 at Sense 0.5 gives
    // 1 - 0.496 * 0.5 = 0.752.
    m_velocityLevel = 1.0f - (1.0f - velocityFraction) * sense;
    m_state = kAttack;
    m_time = 0.0f;
    if (!restartFromZero && m_output > 0.0f)
        m_smoothingLevel = m_output;
    else
    {
        m_smoothingLevel = -1.0f;
        m_output = 0.0f;
    }
}

void CEnvelopeChannel::StartSmoothingFromOutput()
{
    if (m_output > 0.0f)
        m_smoothingLevel = m_output;
    else
    {
        m_smoothingLevel = -1.0f;
        m_output = 0.0f;
    }
}

void CEnvelopeChannel::NoteOff(int, bool, int, int, int)
{
    if (!m_pPlayback->active.load(std::memory_order_relaxed))
    {
        AllNotesOff();
        return;
    }
    const float relStart = m_pPlayback->pRelStart->GetValue();
    // With no stretch between Rel Start and Env End there is nothing to release into, and state
    // and position stay as they are.
    if (m_pPlayback->pEnvEnd->GetValue() > relStart)
    {
        m_state = kRelease;
        m_time = relStart;
        StartSmoothingFromOutput();
    }
}

void CEnvelopeChannel::AllNotesOff()
{
    m_time = 0.0f;
    m_output = 0.0f;
    m_state = kIdle;
    m_smoothingLevel = -1.0f;
    m_velocityLevel = 1.0f;
}

void CEnvelopeChannel::Tick()
{
    if (!m_pPlayback->active.load(std::memory_order_relaxed))
        return;
    m_time += m_pPlayback->timeStep.load(std::memory_order_relaxed);
    switch (m_state)
    {
    case kAttack:
        if (m_time >= m_pPlayback->pLoopStart->GetValue())
        {
            // The loop step runs within this same tick, so a position past Loop Start is wrapped
            // or held before the table is read.
            m_state = kLoop;
            TickLoop();
        }
        else
            OutputFromTable();
        break;
    case kLoop:
        TickLoop();
        break;
    case kRelease:
        if (m_time >= m_pPlayback->pEnvEnd->GetValue())
        {
            m_state = kIdle;
            TickIdle();
        }
        else
            OutputFromTable();
        break;
    default:
        TickIdle();
        break;
    }
}

void CEnvelopeChannel::TickLoop()
{
    const float loopStart = m_pPlayback->pLoopStart->GetValue();
    const float relStart = m_pPlayback->pRelStart->GetValue();
    const float envEnd = m_pPlayback->pEnvEnd->GetValue();
    if (loopStart == envEnd)
    {
        // No loop and no release: the curve plays once to its end.
        if (m_time < envEnd)
            return;
        m_state = kIdle;
        m_output = 0.0f;
        ApplySmoothing();
        return;
    }
    // Rel Start at or before Loop Start leaves no section to repeat, so each tick puts the
    // position back on the same spot. Otherwise, in a loop from 1000 to 1500, position 2100
    // becomes 1000 + fmod(1100, 500) = 1100.
    if (relStart <= loopStart)
        m_time = relStart; // hold
    else if (m_time >= relStart)
    {
        // Back by whole loop lengths, so a loop shorter than one tick's step cannot run away.
        m_time = loopStart + std::fmod(m_time - loopStart, relStart - loopStart);
    }
    OutputFromTable();
}

void CEnvelopeChannel::TickIdle()
{
    m_output = 0.0f;
    if (m_smoothingLevel <= 0.0f)
        return;
    m_smoothingLevel -= m_pPlayback->pSmoothing->GetValue();
    if (m_smoothingLevel > 0.0f)
        m_output = m_smoothingLevel;
    else
        m_smoothingLevel = -1.0f;
}

void CEnvelopeChannel::OutputFromTable()
{
    m_output = m_pPlayback->GetTableValue(m_time) * m_velocityLevel;
    ApplySmoothing();
}

void CEnvelopeChannel::ApplySmoothing()
{
    if (m_smoothingLevel <= 0.0f)
        return;
    // The floor drops each tick until it meets the curve: from 0.8 at Smoothing 0.01, over a curve
    // resting at 0.3, that takes about 50 ticks, after which the curve is heard alone.
    m_smoothingLevel -= m_pPlayback->pSmoothing->GetValue();
    if (m_smoothingLevel > m_output)
        m_output = m_smoothingLevel;
    else
        m_smoothingLevel = -1.0f;
}
