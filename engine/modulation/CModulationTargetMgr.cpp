/*
 * Keeps two maps for a module: its modulatable parameters by id, and its registered channels by a
 * key built from voice and kind. A channel's constructor first has the manager fill it with one
 * record per target, then registers it. SetTargetActive later walks the channel map to reach those
 * records. The manager owns neither parameters nor channels, while each channel owns its records,
 * so both destructors cut the link between the two sides.
 */
#include "engine/modulation/CModulationTargetMgr.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationTarget.h"

namespace
{
constexpr int kKindOffset1 = 256;
constexpr int kKindOffset2 = 512;
} // namespace

namespace
{
std::shared_ptr<const CParamOptionList> MakeTargetList(const std::map<int, CParameter*>& targets)
{
    auto list = std::make_shared<CParamOptionList>();
    list->Add(-1, " --- ", "");
    for (const auto& entry : targets)
        list->Add(entry.first, entry.second->GetName(), "");
    return list;
}
} // namespace

// The list starts with only the " --- " entry, so GetTargetList has a valid list even for a module
// without targets.
CModulationTargetMgr::CModulationTargetMgr(CModuleEnv* pEnv, CModulationSource* pOwnerSource)
    : m_pTargetList(MakeTargetList({})), m_pEnv(pEnv), m_pOwnerSource(pOwnerSource)
{
}

CModulationTargetMgr::~CModulationTargetMgr()
{
    // Channels that outlive the module's target side must not call back into it.
    for (auto& entry : m_channels)
    {
        entry.second->m_registered = false;
        entry.second->m_pOwner = nullptr;
    }
}

void CModulationTargetMgr::AddTarget(CParameter* pParameter)
{
    if (pParameter == nullptr)
        return;
    m_targets[pParameter->GetId()] = pParameter;
    // A fresh list replaces the old one rather than changing it, so a holder of the earlier shared
    // pointer keeps a list that stays as it was.
    m_pTargetList = MakeTargetList(m_targets);
}

CParameter* CModulationTargetMgr::FindTarget(int id) const
{
    const auto found = m_targets.find(id);
    return found != m_targets.end() ? found->second : nullptr;
}

void CModulationTargetMgr::RegisterChannel(CModulationTargetMgrChannel* pChannel, int kind)
{
    if (pChannel == nullptr || kind == kNotRegistered)
        return;
    // Voice 3 gets key 3, 259 or 515 for kinds 0, 1 and 2; a mono channel (-1) of kind 0 gets -1
    // and so comes first in a walk.
    const int offset = kind == 1 ? kKindOffset1 : kind == 2 ? kKindOffset2 : 0;
    CModulationTargetMgrChannel*& slot = m_channels[pChannel->GetVoice() + offset];
    // A second channel under the same key takes the place of the first.
    if (slot != nullptr && slot != pChannel)
        slot->m_registered = false;
    slot = pChannel;
    pChannel->m_registered = true;
}

void CModulationTargetMgr::UnregisterChannel(CModulationTargetMgrChannel* pChannel)
{
    // The channel doesn't store its kind, so its key can't be rebuilt here and the whole map is
    // searched by pointer.
    for (auto it = m_channels.begin(); it != m_channels.end();)
        it = it->second == pChannel ? m_channels.erase(it) : std::next(it);
    if (pChannel != nullptr)
        pChannel->m_registered = false;
}

void CModulationTargetMgr::CreateChannelTargets(CModulationTargetMgrChannel* pChannel)
{
    if (pChannel == nullptr)
        return;
    for (const auto& entry : m_targets)
        pChannel->AddTarget(entry.first,
                            std::make_unique<CModulationTarget>(entry.second, pChannel->GetVoice()));
}

CModulationTarget* CModulationTargetMgr::RecordOf(const CModulationTargetMgrChannel* pChannel, int id)
{
    return pChannel != nullptr ? pChannel->FindTarget(id) : nullptr;
}

void CModulationTargetMgr::SetTargetActive(int id, bool active)
{
    if (CParameter* pParameter = FindTarget(id))
        pParameter->SetModulated(active);
    ForEachChannelTarget(id, [active](CModulationTarget& record) { record.SetActive(active); });
}

CModulationTargetMgrChannel::CModulationTargetMgrChannel(CModulationTargetMgr* pOwner, int voice, int kind)
    : m_pOwner(pOwner), m_voice(voice)
{
    if (m_pOwner == nullptr)
        return;
    // Records come before registration, so a walk that meets the channel finds them in place. An
    // unregistered kind gets records too, but walks never reach them.
    m_pOwner->CreateChannelTargets(this);
    m_pOwner->RegisterChannel(this, kind);
}

CModulationTargetMgrChannel::~CModulationTargetMgrChannel()
{
    if (m_registered && m_pOwner != nullptr)
        m_pOwner->UnregisterChannel(this);
}

CModulationTarget* CModulationTargetMgrChannel::FindTarget(int id) const
{
    const auto found = m_records.find(id);
    return found != m_records.end() ? found->second.get() : nullptr;
}

void CModulationTargetMgrChannel::AddTarget(int id, std::unique_ptr<CModulationTarget> pRecord)
{
    // A null record leaves an existing one in place; a replacement destroys the old record, and
    // pointers FindTarget gave out for it with it.
    if (pRecord != nullptr)
        m_records[id] = std::move(pRecord);
}
