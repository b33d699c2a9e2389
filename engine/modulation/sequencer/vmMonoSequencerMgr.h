#pragma once
// The five mono step sequencers (sequencer n belongs to ADSR n: containers MakeContainerId(51, 10) ...
// MakeContainerId(22, 10)), the selected page of their window, and what the ADSRs see of them: the
// sequencers in their "Trigger" list and the trigger senders an ADSR channel joins.
//
// Container 29 ("MonoSeqMgr"), built by the plug-in object before the ADSRs; deleted by the container
// manager (the sequencers are containers of their own). Host and GUI threads; the senders it hands out are
// used on the audio thread.

#include "engine/core/params/CParamContainer.h"
#include "engine/modulation/adsr/CAdsrTrigger.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"

class vmMonoSequencerMgr : public CParamContainer, public CAdsrTriggerSenders
{
public:
    static constexpr int kContainerId = 29;
    static constexpr int kMaxSequencers = 5;
    static constexpr int kPageId = 1;

    // ids: the sequencers' container ids, count of them (at most five).
    vmMonoSequencerMgr(CModuleEnv* pEnv, int id, const int* ids, int count);

    void SetHelpLink(int kind, const std::string& path) override;
    void OnValueChanged(int id, float value) override;

    void FillSequencerList(CParamOptionList& list, const std::string& longNamePrefix) const override;
    CAdsrTriggerSender* GetMonoSender(int sequencerId) override;
    CAdsrTriggerSender* GetVoiceSender(int sequencerId, int voice) override;
    // Null for 0; the first sequencer for an id that names none.
    vmMonoSequencer* FindSequencer(int id) const;

    vmMonoSequencer* GetSequencer(int index) const
    {
        return index >= 0 && index < m_count ? m_pSequencers[index] : nullptr;
    }
    int GetSequencerCount() const { return m_count; }
    int GetSelectedPage() const { return m_selectedPage; }

    bool ReadFile() { return m_count > 0 && m_pSequencers[m_selectedPage]->ReadFile(); }
    bool WriteFile() { return m_count > 0 && m_pSequencers[m_selectedPage]->WriteFile(); }
    bool Copy() { return m_count > 0 && m_pSequencers[m_selectedPage]->Copy(); }
    bool Paste() { return m_count > 0 && m_pSequencers[m_selectedPage]->Paste(); }

private:
    vmMonoSequencer* m_pSequencers[kMaxSequencers] = {};
    int m_count;
    int m_selectedPage = 0;
};
