/*
 * Turns key and pitch-wheel messages into floats that modulation targets read through pointers. A
 * voice's channel scales its note into its own two fields and copies them into the owner's shared
 * m_values, so the mono outputs hold what the last channel to report wrote. The constructor
 * publishes the mono addresses and CreateChannel the voice ones; after that, messages change only
 * the numbers behind the pointers.
 */
#include "engine/modulation/CKeyboardModSource.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"

#include <algorithm>

namespace
{
// The five octaves from note 24 span 0..1.
constexpr int kLowestNote = 24;
constexpr int kNoteSpan = 90;
// One ninetieth per note: note 69 lies 45 above the lowest and gives about 0.5.
constexpr float kPerNote = 0.011111111f;
constexpr float kPerVelocity = 0.007874016f;
} // namespace

void CKeyboardModSourceChannel::Set(int note, int velocity)
{
    const int fromLowest = note - kLowestNote;
    m_note = fromLowest < 0           ? 0.0f
             : fromLowest > kNoteSpan ? 1.0f
                                      : static_cast<float>(fromLowest) * kPerNote;
    m_velocity = static_cast<float>(std::clamp(velocity, 0, 127)) * kPerVelocity;
}

void CKeyboardModSourceChannel::NoteOn(int note, int velocity, bool /*firstNote*/, int /*source*/)
{
    Set(note, velocity);
    m_pOwner->SetMono(m_note, m_velocity);
}

void CKeyboardModSourceChannel::NoteOff(int /*note*/, bool notesStillHeld, int heldNote, int heldVelocity,
                                        int /*source*/)
{
    // With no note left the channel keeps its last values, so its readers see no jump when the key
    // goes up.
    if (notesStillHeld)
        Set(heldNote, heldVelocity);
    m_pOwner->SetMono(m_note, m_velocity);
}

void CKeyboardModSourceChannel::Reset()
{
    m_note = 0.0f;
    m_velocity = 0.0f;
    m_pOwner->SetMono(0.0f, 0.0f);
}

CKeyboardModSource::CKeyboardModSource(CModuleEnv* pEnv)
    : m_pEnv(pEnv), m_sources{{pEnv, false}, {pEnv, false}, {pEnv, false}, {pEnv, false}, {pEnv, false}}
{
    for (int i = 0; i < kSourceCount; ++i)
        m_sources[i].PublishMono(&m_values[i]);
    if (m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterPitchBend, 0);
}

CKeyboardModSource::~CKeyboardModSource()
{
    if (m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterPitchBend);
}

CKeyboardModSourceChannel* CKeyboardModSource::CreateChannel(int voice)
{
    if (voice < 0 || voice >= CModulationSource::kMaxVoices)
        return nullptr;
    // Each channel is allocated on its own because the sources keep pointers into it, which must
    // stay valid when the vector grows. A second call for a voice redirects the sources to the new
    // channel, while the older one stays alive.
    m_channels.push_back(std::make_unique<CKeyboardModSourceChannel>(this));
    CKeyboardModSourceChannel* pChannel = m_channels.back().get();
    m_sources[kNote].PublishVoice(voice, pChannel->GetNotePtr());
    m_sources[kVelocity].PublishVoice(voice, pChannel->GetVelocityPtr());
    return pChannel;
}

void CKeyboardModSource::OnPitchBend(float x)
{
    m_values[kPitch] = x;
    // Each half of the wheel's travel is stretched to 0..1: x = 0.75 gives up 0.5 and down 0, x =
    // 0.25 the reverse, and 0.5 gives 0 for both.
    m_values[kPitchUp] = std::max(0.0f, 2.0f * x - 1.0f);
    m_values[kPitchDown] = std::max(0.0f, 1.0f - 2.0f * x);
}

CModulationSource* CKeyboardModSource::GetSource(int index)
{
    return index >= 0 && index < kSourceCount ? &m_sources[index] : nullptr;
}

float CKeyboardModSource::GetMonoValue(int index) const
{
    return index >= 0 && index < kSourceCount ? m_values[index] : 0.0f;
}

void CKeyboardModSource::SetMono(float note, float velocity)
{
    m_values[kNote] = note;
    m_values[kVelocity] = velocity;
}
