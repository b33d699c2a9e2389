/*
 * Builds the sequencers, keeps the page chosen in their window and turns a stored sequencer id
 * into a trigger sender. The constructor fills the array that the other methods walk up to
 * m_count. Both sender lookups go through FindSequencer, so they share its fallback to the first
 * sequencer.
 */
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int kMenuKind = 1;
const CLayoutRow kMgrLayout[] = {{vmMonoSequencerMgr::kPageId, 5, 4, kMenuKind, 0.0f}, LAYOUT_END_LISTED};
} // namespace

vmMonoSequencerMgr::vmMonoSequencerMgr(CModuleEnv* pEnv, int id, const int* ids, int count)
    : CParamContainer(pEnv, id, "MonoSeqMgr", kMgrLayout), m_count(std::clamp(count, 0, kMaxSequencers))
{
    CParamOptionList pages;
    for (int i = 0; i < m_count; ++i)
    {
        const std::string name = "Sequencer " + std::to_string(i + 1);
        m_pSequencers[i] = new vmMonoSequencer(pEnv, ids[i], name, true);
        pages.Add(i, std::to_string(i + 1), name);
    }
    new CParameter(this, PAR_STORE_GLOBAL, 0, kPageId, "", 0.0f, pages);
    SetDefaultsFromLayout(kMgrLayout);
}

void vmMonoSequencerMgr::SetHelpLink(int kind, const std::string& path)
{
    CParamContainer::SetHelpLink(kind, path);
    for (int i = 0; i < m_count; ++i)
        m_pSequencers[i]->SetHelpLink(kind, path);
}

void vmMonoSequencerMgr::OnValueChanged(int id, float value)
{
    // An empty manager is kept out because std::clamp needs its upper limit, m_count - 1, not
    // below 0. The value is cut to a whole page: 2.7 becomes page 2, and with five sequencers 9
    // becomes page 4.
    if (id == kPageId && m_count > 0)
        m_selectedPage = std::clamp(static_cast<int>(value), 0, m_count - 1);
}

void vmMonoSequencerMgr::FillSequencerList(CParamOptionList& list, const std::string& longNamePrefix) const
{
    list.AddSeparator();
    for (int i = 0; i < m_count; ++i)
    {
        const std::string number = std::to_string(i + 1);
        list.Add(m_pSequencers[i]->GetId(), "Seq " + number, longNamePrefix + number);
    }
}

vmMonoSequencer* vmMonoSequencerMgr::FindSequencer(int id) const
{
    if (id == 0 || m_count == 0)
        return nullptr;
    for (int i = 0; i < m_count; ++i)
    {
        if (m_pSequencers[i]->GetId() == id)
            return m_pSequencers[i];
    }
    return m_pSequencers[0];
}

CAdsrTriggerSender* vmMonoSequencerMgr::GetMonoSender(int sequencerId)
{
    // FindSequencer answers 0 with null, so 0 is passed on as -1, which falls through to the first
    // sequencer; null is left for a manager without sequencers.
    vmMonoSequencer* pSequencer = FindSequencer(sequencerId == 0 ? -1 : sequencerId);
    return pSequencer != nullptr ? pSequencer->GetMonoSender() : nullptr;
}

CAdsrTriggerSender* vmMonoSequencerMgr::GetVoiceSender(int sequencerId, int voice)
{
    vmMonoSequencer* pSequencer = FindSequencer(sequencerId == 0 ? -1 : sequencerId);
    return pSequencer != nullptr ? pSequencer->GetVoiceSender(voice) : nullptr;
}
