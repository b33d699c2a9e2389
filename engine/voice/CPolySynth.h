#pragma once

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CValueListener.h"
#include "engine/dsp/CVoiceChannels.h"

#include <memory>

class CChannelMgr;
class CPolySynthChannel;

// The voices of the synthesizer: container "PolySynth" (id 40, no parameters of its own), the voice
// manager and the sixteen voices built from the modules' per-voice channels. It listens to every
// oscillator's "On/Off" and "ADSR", which decide which envelopes end a voice, and re-wires the voices when
// they change.
//
// Created by the plug-in after the modules it takes channels from; deleted by the container manager.
// Threads: the setters come from the host's or the editor's thread (global parameters, oscillator
// parameters, program loads) or from the audio thread (MIDI controllers); re-wiring and the voice count
// take the environment's program lock, so they never overlap a block. ProcessVoices runs on the audio
// thread inside the block.
class CPolySynth : public CParamContainer, public CValueListener
{
public:
    static constexpr int kContainerId = 40;
    static constexpr int kVoiceCount = 16;

    CPolySynth(CModuleEnv* pEnv, int id, const CPolySynthModules& modules);
    ~CPolySynth() override;

    // 1..16 voices take part in allocation (all notes off first).
    void SetVoiceCount(int count);
    // RUN_MODE_ANY, RUN_MODE_NOTE_ON or RUN_MODE_LAST; effective from the next note event.
    void SetRunMode(int mode);
    // An oscillator's "On/Off" or "ADSR" changed: the voices are re-wired and silenced.
    void OnValue(int id, float value) override;

    // Renders the active voices for one tick; nothing while the voices are being re-wired.
    void ProcessVoices();

    CChannelMgr& GetChannelMgr() { return *m_pChannelMgr; }
    CPolySynthChannel* GetVoice(int index) const;

private:
    void LinkOscillatorChains(int oscillatorCount);
    void ListenToOscillators(const CPolySynthModules& modules);

    std::unique_ptr<CChannelMgr> m_pChannelMgr;
    CPolySynthChannel* m_pVoices[kVoiceCount] = {};
    int m_voiceCount = 0;
};
