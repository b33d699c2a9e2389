/*
 * NoteOn sends no note-on itself: it rewinds the position, and the next Tick advances the time and
 * sends what has come due. m_current serves as the run switch, and m_noteState remembers the last
 * message so that repeats are dropped and Stop knows whether the targets need a closing note-off.
 * A finished list, an unusable jump and a note-off with no notes held all end in Stop.
 */
#include "engine/modulation/sequencer/CTriggerSender.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CSampleRateInfo.h"

#include <cmath>

CTriggerSender::CTriggerSender(CModuleEnv* pEnv, const CTriggerEventList* pEvents)
    : m_pEvents(pEvents), m_pEnv(pEnv)
{
}

void CTriggerSender::SendNoteOn(float velocity)
{
    const int count = m_targets.GetCount();
    for (int i = 0; i < count; ++i)
        m_targets.Get(i)->NoteOn(0, static_cast<int>(velocity * 127.0f), true, kMidiSourceTriggerSender);
}

void CTriggerSender::SendNoteOff(float velocity, int source)
{
    const int count = m_targets.GetCount();
    for (int i = 0; i < count; ++i)
        m_targets.Get(i)->NoteOff(0, false, 0, static_cast<int>(velocity * 127.0f), source);
}

void CTriggerSender::NoteOn(float velocity)
{
    const float sensitivity = m_pEvents->Read()->sensitivity;
    // Sensitivity 0 gives scale 1 whatever the velocity; velocity 0.5 at sensitivity 0.5 gives
    // 0.75.
    m_velocityScale = (velocity - 1.0f) * sensitivity + 1.0f;
    if (m_noteState != kNone)
        SendNoteOff(0.0f, kMidiSourceStop);
    const CSampleRateInfo& rate = m_pEnv->GetSampleRateInfo();
    // 48 samples per tick at 48000 Hz make 1 ms.
    m_stepMs = static_cast<float>(rate.GetSamplesPerTick()) * 1000.0f / rate.GetSampleRate();
    m_playTimeMs = 0.0f;
    m_current = 0;
    m_noteState = kNone;
}

void CTriggerSender::NoteOff(bool notesStillHeld)
{
    if (!notesStillHeld)
        Stop();
}

void CTriggerSender::Stop()
{
    if (m_noteState != kNone)
        SendNoteOff(0.0f, kMidiSourceStop);
    m_stepMs = 0.0f;
    m_playTimeMs = -1.0f;
    m_current = -1;
    m_noteState = kNone;
}

void CTriggerSender::Tick()
{
    if (m_current < 0)
        return;
    m_playTimeMs += m_stepMs;
    const CTriggerEventBlock& list = *m_pEvents->Read();
    for (int handled = 0; handled < kMaxEventsPerTick; ++handled)
    {
        // A recompile may have shortened the list under a running sender.
        if (m_current < 0 || m_current >= list.count)
        {
            Stop();
            return;
        }
        const CTriggerEvent& event = list.events[m_current];
        // Negated so that a NaN time also leaves the loop.
        if (!(m_playTimeMs >= event.timeMs))
            return;
        switch (event.kind)
        {
        case CTriggerEvent::kNoteOn:
            if (m_noteState != kNoteOnSent)
            {
                SendNoteOn(event.value * m_velocityScale);
                m_noteState = kNoteOnSent;
            }
            ++m_current;
            break;
        case CTriggerEvent::kNoteOff:
            if (m_noteState != kNoteOffSent)
            {
                SendNoteOff(event.value * m_velocityScale, kMidiSourceTriggerSender);
                m_noteState = kNoteOffSent;
            }
            ++m_current;
            break;
        case CTriggerEvent::kJump:
            // A jump that would not move time back cannot loop.
            if (!(event.value > 0.0f) || event.index < 0 || event.index >= list.count)
            {
                Stop();
                return;
            }
            // With a jump length of 2000, a play time of 2000.4 becomes 0.4, so an event at time 0
            // is sent in this same tick.
            m_playTimeMs -= event.value;
            m_current = event.index;
            break;
        default:
            // kEnd is compiled with time 0, so it is due as soon as the event before it is
            // handled.
            Stop();
            return;
        }
    }
}
