#pragma once

#include "engine/dsp/CVoiceChannels.h"
#include "engine/voice/CChannel.h"

class CModuleEnv;

// One of the sixteen voices: for its voice index, the per-voice channel of every module that plays per
// voice (oscillators, filters, sequence players, ADSRs, spline envelopes, keyboard and random sources).
// It passes the notes the manager gives it on to them, renders them once per tick while it is in the
// manager's active list, and ends when its gating ADSRs have ended and its filters have faded out.
//
// The channels are created and owned by their modules; the voice only lists them. Owned by CChannelMgr.
// Threads: audio thread; ConnectOscillators and Reset also under the environment's program lock from the
// thread that re-wires the voices.
class CPolySynthChannel : public CChannel, public CVcfFadeOutListener, public CChannelStateListener
{
public:
    CPolySynthChannel(CModuleEnv* pEnv, int voice, const CPolySynthModules& modules,
                      CChannelStateListener* pManager);

    void NoteOn(int note, int velocity, bool firstNote, int source, int previousNote) override;
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    bool Reset() override;
    void SetActive(bool active) override;
    void Process() override;
    // The sources and oscillators of the voices, then each filter of all of them side by side.
    int ProcessGroup(CChannel* const* pVoices, int count) override;

    // A gating ADSR's release has ended.
    void OnChannelStateChanged() override;
    // A filter channel has faded out.
    void OnFadeOut() override;

    // Links each oscillator to the ADSR its "ADSR" parameter names; the ADSRs of oscillators that are on
    // gate the voice's end. Ends a voice that was waiting for its envelopes.
    void ConnectOscillators();

    int GetVoice() const { return m_voice; }
    int GetAdsrsInUse() const { return m_adsrsInUse; }
    int GetEnvelopesRunning() const { return m_envelopesRunning; }
    int GetFiltersFading() const { return m_filtersFading; }
    CVoiceOscillatorChannel* GetOscillatorChannel(int index) const { return m_oscillators.Get(index); }

private:
    // Sequencers, envelopes and oscillators of one tick: everything before the filters.
    void ProcessSources();
    using Modules = CPolySynthModules;

    void CreateChannels(const CPolySynthModules& modules);
    float NoteFrequency(int note) const;
    // The gating envelopes have ended: the filters fade out, or the voice is free at once without filters.
    void EndEnvelopes();
    void BecomeFree();

    CModuleEnv* m_pEnv;
    int m_voice;
    vmFixedPtrList<CVoiceOscillatorModule, Modules::kMaxOscillators> m_oscillatorModules;
    vmFixedPtrList<CVoiceOscillatorChannel, Modules::kMaxOscillators> m_oscillators;
    vmFixedPtrList<CVoiceFilterChannel, Modules::kMaxFilters> m_filters;
    vmFixedPtrList<CVoiceSequencePlayer, Modules::kMaxSequencers> m_sequencePlayers;
    vmFixedPtrList<CVoiceAdsrChannel, Modules::kMaxAdsrs> m_adsrs;
    vmFixedPtrList<CVoiceEnvelopeChannel, Modules::kMaxEnvelopes> m_envelopes;
    CVoiceKeyboardChannel* m_pKeyboard = nullptr;
    vmFixedPtrList<CVoiceRandomChannel, Modules::kMaxRandomSources> m_randoms;
    int m_adsrsInUse = 0;
    int m_envelopesRunning = 0;
    int m_filtersFading = 0;
    CChannelStateListener* m_pManager;
};
