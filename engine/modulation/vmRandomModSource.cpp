/*
 * Draws random modulation values from the environment's noise and publishes them by address. The
 * constructor publishes the mono value and registers for notes, CreateChannel adds and publishes a
 * channel for a voice, and each later Next changes the published float in place. Without a noise
 * source the values stay 0.
 */
#include "engine/modulation/vmRandomModSource.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"

vmRandomModSourceChannel::vmRandomModSourceChannel(CNoise* pNoise, int startIndex) : m_pNoise(pNoise)
{
    if (m_pNoise != nullptr)
        m_reader = m_pNoise->GetReader(startIndex);
}

void vmRandomModSourceChannel::Next()
{
    // Noise values lie in about -1..1.
    if (m_pNoise != nullptr)
        m_value = (m_pNoise->Next(m_reader) + 1.0f) * 0.5f;
}

vmRandomModSource::vmRandomModSource(CModuleEnv* pEnv, int number)
    : CModulationSource(pEnv, false), m_pEnv(pEnv), m_number(number),
      m_mono(pEnv != nullptr ? pEnv->GetNoise() : nullptr, number * kStartSpacing + kStartSpacing)
{
    PublishMono(m_mono.GetValuePtr());
    if (m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
}

vmRandomModSource::~vmRandomModSource()
{
    if (m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
}

vmRandomModSourceChannel* vmRandomModSource::CreateChannel(int voice)
{
    if (voice < 0 || voice >= kMaxVoices)
        return nullptr;
    // Voice 3 of source 141 starts at 3 + 141 x 111 = 15654, whose low 8 bits are 38.
    m_channels.push_back(std::make_unique<vmRandomModSourceChannel>(
        m_pEnv != nullptr ? m_pEnv->GetNoise() : nullptr, voice + m_number * kStartSpacing));
    // The unique_ptr keeps the channel's address fixed when the vector grows, so the published
    // pointer stays valid.
    vmRandomModSourceChannel* pChannel = m_channels.back().get();
    PublishVoice(voice, pChannel->GetValuePtr());
    return pChannel;
}

void vmRandomModSource::NoteOn(int /*note*/, int /*velocity*/, bool /*firstNote*/, int /*source*/)
{
    m_mono.Next();
}

bool vmRandomModSource::AllNotesOff()
{
    m_mono.Reset();
    return true;
}
