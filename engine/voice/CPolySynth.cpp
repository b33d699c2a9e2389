/*
 * Builds the voices, hands them to the channel manager that owns them, and keeps plain pointers in
 * the same order for wiring. Construction links each oscillator's channels from voice to voice,
 * then subscribes to the parameters that decide the wiring. From then on a parameter change
 * re-wires and silences every voice, while rendering and the voice settings pass straight to the
 * manager.
 */
#include "engine/voice/CPolySynth.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParameter.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynthChannel.h"

#include <wx/thread.h>

CPolySynth::CPolySynth(CModuleEnv* pEnv, int id, const CPolySynthModules& modules)
    : CParamContainer(pEnv, id, "PolySynth", g_layoutNoParameters),
      m_pChannelMgr(std::make_unique<CChannelMgr>(pEnv))
{
    pEnv->Log("CPolySynth::CPolySynth() 1");
    for (int voice = 0; voice < kVoiceCount; ++voice)
    {
        auto pVoice = std::make_unique<CPolySynthChannel>(pEnv, voice, modules, m_pChannelMgr.get());
        // The pointer is taken before the move empties pVoice, and is listed only if the manager
        // kept the voice, since a refused one is deleted.
        CPolySynthChannel* pListed = pVoice.get();
        if (m_pChannelMgr->AddChannel(std::move(pVoice)) >= 0)
            m_pVoices[m_voiceCount++] = pListed;
    }
    pEnv->Log("CPolySynth::CPolySynth() 2");
    LinkOscillatorChains(modules.oscillators.GetCount());
    ListenToOscillators(modules);
    pEnv->Log("CPolySynth::CPolySynth() ok");
}

// Defaulted here because the header only forward-declares CChannelMgr, and unique_ptr needs the
// complete type to delete it.
CPolySynth::~CPolySynth() = default;

CPolySynthChannel* CPolySynth::GetVoice(int index) const
{
    return index >= 0 && index < m_voiceCount ? m_pVoices[index] : nullptr;
}

void CPolySynth::LinkOscillatorChains(int oscillatorCount)
{
    for (int oscillator = 0; oscillator < oscillatorCount; ++oscillator)
    {
        for (int voice = 0; voice < m_voiceCount; ++voice)
        {
            CVoiceOscillatorChannel* pChannel = m_pVoices[voice]->GetOscillatorChannel(oscillator);
            // Past the last voice GetVoice returns null, which ends the chain: with 16 voices,
            // voice 15 asks for 16.
            CPolySynthChannel* pNextVoice = GetVoice(voice + 1);
            if (pChannel != nullptr)
                pChannel->SetNextChannel(pNextVoice != nullptr ? pNextVoice->GetOscillatorChannel(oscillator)
                                                               : nullptr);
        }
    }
}

void CPolySynth::ListenToOscillators(const CPolySynthModules& modules)
{
    for (CVoiceOscillatorModule* pModule : modules.oscillators)
    {
        if (CParameter* pAdsr = pModule->GetAdsrParameter())
            pAdsr->AddValueListener(this, CVoiceOscillatorModule::kParamAdsr);
        if (CParameter* pOnOff = pModule->GetOnOffParameter())
            pOnOff->AddValueListener(this, CVoiceOscillatorModule::kParamOnOff);
    }
}

void CPolySynth::SetVoiceCount(int count)
{
    m_pChannelMgr->SetChannelCount(count);
}

void CPolySynth::SetRunMode(int mode)
{
    m_pChannelMgr->SetRunMode(mode);
}

void CPolySynth::OnValue(int id, float)
{
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    // Voices that end during re-wiring report to the manager, which leaves the active list alone
    // while blocked.
    m_pChannelMgr->SetBlocked(true);
    if (id == CVoiceOscillatorModule::kParamOnOff || id == CVoiceOscillatorModule::kParamAdsr)
    {
        for (int voice = 0; voice < m_voiceCount; ++voice)
            m_pVoices[voice]->ConnectOscillators();
    }
    m_pChannelMgr->SetBlocked(false);
    // Must follow the unblocking, as a blocked manager ignores it; the lock is still held, so no
    // block renders in between.
    m_pChannelMgr->AllNotesOff();
}

void CPolySynth::ProcessVoices()
{
    m_pChannelMgr->ProcessActiveChannels();
}
