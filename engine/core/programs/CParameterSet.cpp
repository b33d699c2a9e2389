/*
 * Keeps parameters in a vector in order of adding, with a hash map from key to vector position for
 * lookup. The two grow together and entries are never removed, so a stored position stays valid.
 */
#include "engine/core/programs/CParameterSet.h"

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"

CParameterSet::CParameterSet(CModuleEnv* pEnv) : m_index(kInitialCapacity), m_pEnv(pEnv) {}

std::string CParameterSet::MakeKey(const std::string& group, int id)
{
    // The id's text never contains '|', so the last '|' ends the group and different pairs cannot
    // share a key.
    return group + '|' + std::to_string(id);
}

void CParameterSet::AddParameter(const std::string& group, CParameter* pParameter)
{
    if (pParameter == nullptr || group.size() > kMaxGroupIdLength)
        return;
    // GetCount() is taken before the push, so with two entries present the new key maps to 2, its
    // coming position. A duplicate key adds to neither container.
    const auto inserted = m_index.emplace(MakeKey(group, pParameter->GetId()), GetCount());
    if (inserted.second)
        m_entries.push_back({group, pParameter});
}

void CParameterSet::AddParamContainer(const std::string& group, const CParamContainer* pContainer)
{
    if (pContainer == nullptr || group.size() > kMaxGroupIdLength)
        return;
    for (int i = 0; i < pContainer->GetParameterCount(); ++i)
        AddParameter(group, pContainer->GetParameter(i));
}

CParameter* CParameterSet::FindParameter(const std::string& group, int id) const
{
    const auto found = m_index.find(MakeKey(group, id));
    return found != m_index.end() ? m_entries[static_cast<std::size_t>(found->second)].pParameter : nullptr;
}

CParameter* CParameterSet::GetParameter(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].pParameter : nullptr;
}

std::string CParameterSet::GetGroupId(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].group
                                            : std::string();
}

int CParameterSet::IndexOf(const CParameter* pParameter) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].pParameter == pParameter)
            return i;
    // Null parameters are never added, so a null argument also ends here.
    return -1;
}
