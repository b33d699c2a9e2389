#pragma once
// One mono step sequencer: its step data, the compiled event list and the trigger senders that play it,
// one per voice and one for the ADSRs' mono channels (started by the MIDI input). The list is recompiled
// when the steps or the tempo change; a running sender goes on with the new times from where it is.
//
// Containers MakeContainerId(adsr id, 10) (the data: + 1), created by vmMonoSequencerMgr, deleted by the
// container manager. Notes and ticks on the audio thread; compiling on the thread of the change, always
// under the program lock (the audio thread holds it already for tempo changes within a block).

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/sequencer/CTriggerEventList.h"
#include "engine/modulation/sequencer/CTriggerSender.h"

#include <memory>
#include <vector>

class vmMonoSeqSimpleData;

class vmMonoSequencer : public CParamContainer,
                        public CSchedulable,
                        public CMidiControllable,
                        public vmEventListener,
                        public CVoiceChannelSource<CVoiceSequencePlayer>
{
public:
    static constexpr int kTypeId = 0;
    static constexpr int kMaxVoiceSenders = 16;
    static constexpr const char* kDataFormat = "Data(MonoSequencer)";

    vmMonoSequencer(CModuleEnv* pEnv, int containerId, const std::string& name, bool mono);
    ~vmMonoSequencer() override;

    // The sender of the next voice (none beyond 16).
    CTriggerSender* CreateChannel();
    CVoiceSequencePlayer* CreateVoiceChannel(int /*voice*/) override { return CreateChannel(); }

    // Steps or tempo changed: recompile.
    int OnEvent(int event, int value, void* sender) override;
    void CompileSteps();

    void Tick(int rateCode) override;
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source) override;
    bool AllNotesOff() override;

    bool ReadFile();
    bool WriteFile();
    bool Copy();
    bool Paste();

    vmMonoSeqSimpleData* GetData() const { return m_pData; }
    const CTriggerEventBlock& GetEvents() const { return *m_events.Read(); }
    CTriggerSender* GetMonoSender() const { return m_pMonoSender.get(); }
    CTriggerSender* GetVoiceSender(int voice) const;

private:
    CModuleEnv* m_pEnv;
    vmMonoSeqSimpleData* m_pData;
    CTriggerEventList m_events;
    std::unique_ptr<CTriggerSender> m_pMonoSender;
    std::vector<std::unique_ptr<CTriggerSender>> m_voiceSenders;
};
