/*
 * Keeps the registered containers and hands out fixed indices for their parameters, one series for
 * the host and one for each storage class. Containers add themselves and then register parameters
 * one at a time; the position in a list at that moment becomes the parameter's index. Removal
 * empties slots instead of closing gaps, so readers must expect null. At teardown the remaining
 * containers are deleted in registration order, except the environment's root container.
 */
#include "engine/core/params/CParamContainerMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>
#include <cstdio>

CParamContainerMgr::CParamContainerMgr(CModuleEnv* pEnv) : m_pEnv(pEnv) {}

CParamContainerMgr::~CParamContainerMgr()
{
    const CParamContainer* own = m_pEnv != nullptr ? m_pEnv->GetRootContainer() : nullptr;
    // A module's destructor may delete containers it owns, which then leave the list: always take the next
    // one still registered.
    int position = 0;
    // Stays on the same slot after a deletion, since the list closes up, and moves past the root
    // container only. position just numbers the log lines.
    std::size_t next = 0;
    while (next < m_containers.size())
    {
        CParamContainer* container = m_containers[next];
        const char* verb = container == own ? "don't delete" : "delete";
        if (m_pEnv != nullptr)
            m_pEnv->LogF(false, "CParamContainerMgr::~CParamContainerMgr() %s %d %s (%d params)", verb,
                         position, container->GetLogPrefix().c_str(), container->GetParameterCount());
        ++position;
        if (container == own)
        {
            container->ForgetManager();
            ++next;
            continue;
        }
        // Out of the list and without a manager before the delete: the container's destructor then
        // does not call back into RemoveParamContainer, and the list holds no pointer to a dead
        // object.
        m_containers.erase(m_containers.begin() + static_cast<std::ptrdiff_t>(next));
        container->ForgetManager();
        delete container;
    }
}

void CParamContainerMgr::AddParamContainer(CParamContainer* pContainer)
{
    if (pContainer == nullptr)
        return;
    // Adding the same container twice keeps one entry; a second one would be deleted twice at
    // teardown.
    if (std::find(m_containers.begin(), m_containers.end(), pContainer) == m_containers.end())
        m_containers.push_back(pContainer);
    if (m_pEnv != nullptr)
        m_pEnv->LogF(false, "CParamContainerMgr::AddParamContainer('%s')", pContainer->GetName().c_str());
}

void CParamContainerMgr::RemoveParamContainer(CParamContainer* pContainer)
{
    m_containers.erase(std::remove(m_containers.begin(), m_containers.end(), pContainer), m_containers.end());
    for (int i = 0; i < pContainer->GetParameterCount(); ++i)
    {
        CParameter* parameter = pContainer->GetParameter(i);
        // With {A, B, C} and B going away, the list becomes {A, null, C} and C keeps index 2.
        for (std::vector<CParameter*>* list : {&m_automatable, &m_storage[0], &m_storage[1]})
            std::replace(list->begin(), list->end(), parameter, static_cast<CParameter*>(nullptr));
    }
}

CParamContainer* CParamContainerMgr::FindParamContainer(int id) const
{
    // Ids are not checked for duplicates; the container registered first wins.
    for (CParamContainer* container : m_containers)
    {
        if (container->GetId() == id)
            return container;
    }
    return nullptr;
}

void CParamContainerMgr::RegisterParameter(CParameter* pParameter)
{
    const int storageClass = pParameter->GetStorageClass();
    // The class is used as an index into m_storage, so other values must be filtered out before
    // the access.
    if (storageClass == PAR_STORE_GLOBAL || storageClass == PAR_STORE_PROGRAM)
    {
        std::vector<CParameter*>& list = m_storage[storageClass];
        if (std::find(list.begin(), list.end(), pParameter) == list.end())
        {
            // Taken before the append, the size is exactly the position the parameter is about to
            // get.
            pParameter->SetStorageIndex(static_cast<int>(list.size()));
            list.push_back(pParameter);
        }
    }
    // Independent of the storage class: a parameter that is in neither storage list can still be
    // visible to the host.
    if (pParameter->IsAutomatable() &&
        std::find(m_automatable.begin(), m_automatable.end(), pParameter) == m_automatable.end())
    {
        pParameter->SetAutomatableIndex(static_cast<int>(m_automatable.size()));
        m_automatable.push_back(pParameter);
    }
}

CParameter* CParamContainerMgr::At(const std::vector<CParameter*>& list, long long index)
{
    // A null result means either an index out of range or the slot of a removed parameter; callers
    // cannot tell which.
    if (index < 0 || index >= static_cast<long long>(list.size()))
        return nullptr;
    return list[static_cast<std::size_t>(index)];
}

int CParamContainerMgr::GetStorageCount(int storageClass) const
{
    if (storageClass != PAR_STORE_GLOBAL && storageClass != PAR_STORE_PROGRAM)
        return -1;
    // Emptied slots are counted too, so this is the bound for indices, not the number of living
    // parameters.
    return static_cast<int>(m_storage[storageClass].size());
}

CParameter* CParamContainerMgr::GetStorageParameter(int storageClass, int index) const
{
    if (storageClass != PAR_STORE_GLOBAL && storageClass != PAR_STORE_PROGRAM)
        return nullptr;
    return At(m_storage[storageClass], index);
}

CParameter* CParamContainerMgr::GetAutomatableParameter(int index) const
{
    return At(m_automatable, index);
}

void CParamContainerMgr::SettleSmoothing()
{
    // Parameters first: a container's own ramps start from values its parameters (and other containers',
    // such as an effect's LFO) deliver.
    for (CParamContainer* pContainer : m_containers)
        for (int i = 0; i < pContainer->GetParameterCount(); ++i)
            if (CParameter* pParameter = pContainer->GetParameter(i))
                pParameter->SettleSmoothing();
    for (CParamContainer* pContainer : m_containers)
        pContainer->OnSmoothingSettled();
}

void CParamContainerMgr::ShowMidiIds()
{
    for (const std::vector<CParameter*>& list : m_storage)
    {
        for (CParameter* parameter : list)
        {
            // Slots of removed containers are null and have to be skipped.
            if (parameter != nullptr)
                parameter->ShowMidiId();
        }
    }
}

void CParamContainerMgr::FormatHostLabel(int index, char* out, std::size_t size)
{
    static const char* const kNoteNames[12] = {" C", "C#", " D", "D#", " E", " F",
                                               "F#", " G", "G#", " A", "A#", " B"};
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    if (index < 0)
        return;
    // Index 13 gives note 61: 61 % 12 = 1 picks "C#" and 61 / 12 - 2 = 3 the octave. The wider
    // type keeps the addition from overflowing for indices near INT_MAX.
    const long long note = static_cast<long long>(index) + 48;
    std::snprintf(out, size, " %s%lld %d", kNoteNames[note % 12], note / 12 - 2, index);
}
