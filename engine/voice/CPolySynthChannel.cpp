#include "engine/voice/CPolySynthChannel.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/services/CNoteTable.h"
#include "engine/core/services/vmExactCast.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kOnThreshold = 0.5f;
constexpr float kVelocityScale = 1.0f / 127.0f;
} // namespace

CPolySynthChannel::CPolySynthChannel(CModuleEnv* pEnv, int voice, const CPolySynthModules& modules,
                                     CChannelStateListener* pManager)
    : m_pEnv(pEnv), m_voice(voice), m_pManager(pManager)
{
    CreateChannels(modules);
    ConnectOscillators();
}

void CPolySynthChannel::CreateChannels(const CPolySynthModules& modules)
{
    for (CVoiceOscillatorModule* pModule : modules.oscillators)
    {
        // An oscillator module without a channel for this voice leaves the two lists in step by having
        // neither.
        CVoiceOscillatorChannel* pChannel = pModule->CreateVoiceChannel(m_voice);
        if (pChannel != nullptr && m_oscillators.Add(pChannel))
            m_oscillatorModules.Add(pModule);
    }
    for (auto* pModule : modules.filters)
    {
        CVoiceFilterChannel* pChannel = pModule->CreateVoiceChannel(m_voice);
        if (m_filters.Add(pChannel))
            pChannel->SetFadeOutListener(this);
    }
    for (auto* pModule : modules.sequencers)
        m_sequencePlayers.Add(pModule->CreateVoiceChannel(m_voice));
    for (auto* pModule : modules.adsrs)
        m_adsrs.Add(pModule->CreateVoiceChannel(m_voice));
    for (auto* pModule : modules.envelopes)
        m_envelopes.Add(pModule->CreateVoiceChannel(m_voice));
    if (modules.pKeyboard != nullptr)
        m_pKeyboard = modules.pKeyboard->CreateVoiceChannel(m_voice);
    for (auto* pModule : modules.randomSources)
        m_randoms.Add(pModule->CreateVoiceChannel(m_voice));
}

float CPolySynthChannel::NoteFrequency(int note) const
{
    return m_pEnv->GetNoteTable().GetNoteFrequency(note);
}

void CPolySynthChannel::NoteOn(int note, int velocity, bool firstNote, int source, int previousNote)
{
    const bool wasFree = GetPreviousState() == CHANNEL_FREE;
    const float freqHz = NoteFrequency(note);
    const float previousFreqHz = NoteFrequency(previousNote);
    if (m_pKeyboard != nullptr)
        m_pKeyboard->NoteOn(note, velocity, firstNote, source);
    for (CVoiceSequencePlayer* pPlayer : m_sequencePlayers)
        pPlayer->NoteOn(static_cast<float>(velocity) * kVelocityScale);
    for (CVoiceAdsrChannel* pAdsr : m_adsrs)
    {
        // A silent voice starts its envelopes from zero; a stolen one goes on from where it is.
        if (wasFree)
            pAdsr->AllNotesOff();
        pAdsr->NoteOn(note, velocity, true, source);
    }
    for (CVoiceEnvelopeChannel* pEnvelope : m_envelopes)
        pEnvelope->NoteOn(note, velocity, wasFree, source);
    for (CVoiceRandomChannel* pRandom : m_randoms)
        pRandom->Next();
    for (CVoiceOscillatorChannel* pOscillator : m_oscillators)
        pOscillator->NoteOn(freqHz, previousFreqHz, wasFree);
    for (CVoiceFilterChannel* pFilter : m_filters)
        pFilter->NoteOn(note, velocity, true, source);
    m_envelopesRunning = m_adsrsInUse;
    m_filtersFading = 0;
}

void CPolySynthChannel::NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source)
{
    if (m_pKeyboard != nullptr)
        m_pKeyboard->NoteOff(note, notesStillHeld, heldNote, heldVelocity, source);
    for (CVoiceSequencePlayer* pPlayer : m_sequencePlayers)
        pPlayer->NoteOff(notesStillHeld);
    for (CVoiceAdsrChannel* pAdsr : m_adsrs)
        pAdsr->NoteOff(note, notesStillHeld, 0, 0, source);
    for (CVoiceEnvelopeChannel* pEnvelope : m_envelopes)
        pEnvelope->NoteOff(note, notesStillHeld, 0, 0, source);
    if (notesStillHeld && heldNote > 0)
    {
        const float fromHz = NoteFrequency(note);
        const float toHz = NoteFrequency(heldNote);
        for (CVoiceOscillatorChannel* pOscillator : m_oscillators)
            pOscillator->Glide(toHz, fromHz);
    }
}

bool CPolySynthChannel::Reset()
{
    if (m_pKeyboard != nullptr)
        m_pKeyboard->Reset();
    for (CVoiceSequencePlayer* pPlayer : m_sequencePlayers)
        pPlayer->Reset();
    for (CVoiceAdsrChannel* pAdsr : m_adsrs)
        pAdsr->AllNotesOff();
    for (CVoiceEnvelopeChannel* pEnvelope : m_envelopes)
        pEnvelope->AllNotesOff();
    for (CVoiceRandomChannel* pRandom : m_randoms)
        pRandom->Reset();
    for (CVoiceOscillatorChannel* pOscillator : m_oscillators)
        pOscillator->Clear();
    // What the filters still rang with would come back at the voice's next note.
    for (CVoiceFilterChannel* pFilter : m_filters)
        pFilter->Silence();
    m_envelopesRunning = 0;
    m_filtersFading = 0;
    ChangeState(CHANNEL_FREE);
    return true;
}

void CPolySynthChannel::SetActive(bool active)
{
    for (CVoiceOscillatorChannel* pOscillator : m_oscillators)
        pOscillator->SetWheelActive(active);
}

void CPolySynthChannel::Process()
{
    ProcessSources();
    for (CVoiceFilterChannel* pFilter : m_filters)
        pFilter->Process();
}

void CPolySynthChannel::ProcessSources()
{
    for (CVoiceSequencePlayer* pPlayer : m_sequencePlayers)
        pPlayer->Tick();
    for (CVoiceAdsrChannel* pAdsr : m_adsrs)
        pAdsr->Step();
    for (CVoiceEnvelopeChannel* pEnvelope : m_envelopes)
        pEnvelope->Tick();
    for (CVoiceFilterChannel* pFilter : m_filters)
        pFilter->ClearInput();
    for (CVoiceOscillatorChannel* pOscillator : m_oscillators)
        pOscillator->Process();
}

int CPolySynthChannel::ProcessGroup(CChannel* const* pVoices, int count)
{
    // The group: this voice and those after it of the same kind and filter count, each once.
    CPolySynthChannel* group[kGroupSize] = {this};
    int size = 1;
    for (; size < count && size < kGroupSize; ++size)
    {
        auto* pVoice = vmExactCast<CPolySynthChannel>(pVoices[size]);
        if (pVoice == nullptr || std::find(group, group + size, pVoice) != group + size ||
            pVoice->m_filters.GetCount() != m_filters.GetCount())
            break;
        group[size] = pVoice;
    }
    if (size < 2)
        return 0;
    // A filter reads nothing another voice writes, so the later voices' sources may run before this
    // voice's filters. Blocks the voices share (the output bus, the effect inputs) receive the same
    // contributions; only where an oscillator adds straight into one do the sums come in another order,
    // which changes nothing but the rounding.
    for (int v = 0; v < size; ++v)
        group[v]->ProcessSources();
    CVoiceFilterChannel* filters[kGroupSize];
    for (int i = 0; i < m_filters.GetCount(); ++i)
    {
        for (int v = 0; v < size; ++v)
            filters[v] = group[v]->m_filters.Get(i);
        filters[0]->ProcessGroup(filters, size);
    }
    return size;
}

void CPolySynthChannel::OnChannelStateChanged()
{
    // A report with no envelope left to wait for (a stale one after a new note) must not end the voice.
    if (m_envelopesRunning <= 0)
        return;
    if (--m_envelopesRunning > 0)
        return;
    EndEnvelopes();
}

void CPolySynthChannel::EndEnvelopes()
{
    m_envelopesRunning = 0;
    if (m_filters.GetCount() > 0)
    {
        // Counted before the first fade-out starts: an inactive filter reports at once.
        m_filtersFading = m_filters.GetCount();
        for (CVoiceFilterChannel* pFilter : m_filters)
            pFilter->StartFadeOut();
        return;
    }
    BecomeFree();
}

void CPolySynthChannel::OnFadeOut()
{
    // Only fade-outs this voice started count; after a new note the voice plays on.
    if (m_filtersFading <= 0)
        return;
    if (--m_filtersFading > 0)
        return;
    BecomeFree();
}

void CPolySynthChannel::BecomeFree()
{
    if (IsFree())
        return;
    ChangeState(CHANNEL_FREE);
    m_pManager->OnChannelStateChanged();
}

void CPolySynthChannel::ConnectOscillators()
{
    if (m_envelopesRunning > 0)
        EndEnvelopes();
    for (CVoiceAdsrChannel* pAdsr : m_adsrs)
        pAdsr->SetStateListener(nullptr);
    int adsrsInUse = 0;
    for (int i = 0; i < m_oscillators.GetCount(); ++i)
    {
        CVoiceOscillatorModule* pModule = m_oscillatorModules.Get(i);
        const CParameter* pAdsrParameter = pModule->GetAdsrParameter();
        const CParameter* pOnOff = pModule->GetOnOffParameter();
        const int index =
            pAdsrParameter != nullptr ? static_cast<int>(std::floor(pAdsrParameter->GetValue())) : -1;
        CVoiceAdsrChannel* pAdsr = m_adsrs.Get(index);
        m_oscillators.Get(i)->SetAmplitudeAdsr(pAdsr);
        const bool on = pOnOff != nullptr && pOnOff->GetValue() > kOnThreshold;
        if (pAdsr != nullptr && pAdsr->GetStateListener() == nullptr && on)
        {
            pAdsr->SetStateListener(this);
            ++adsrsInUse;
        }
    }
    m_adsrsInUse = adsrsInUse;
}
