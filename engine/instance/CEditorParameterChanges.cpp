#include "engine/instance/CEditorParameterChanges.h"

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>

namespace
{
int SlotCount(const CParamContainerMgr& mgr)
{
    return std::max(mgr.GetStorageCount(PAR_STORE_PROGRAM), 0) +
           std::max(mgr.GetStorageCount(PAR_STORE_GLOBAL), 0);
}
} // namespace

CEditorParameterChanges::CEditorParameterChanges(const CParamContainerMgr& mgr)
    : m_mgr(mgr), m_programCount(std::max(mgr.GetStorageCount(PAR_STORE_PROGRAM), 0)),
      m_values(SlotCount(mgr)), m_midiRequests(SlotCount(mgr))
{
}

int CEditorParameterChanges::SlotOf(const CParameter& parameter) const
{
    const int storageClass = parameter.GetStorageClass();
    const int index = parameter.GetStorageIndex();
    if (index < 0 || m_mgr.GetStorageParameter(storageClass, index) != &parameter)
        return -1;
    const int slot = storageClass == PAR_STORE_PROGRAM ? index : m_programCount + index;
    return slot < m_values.GetCapacity() ? slot : -1;
}

CParameter* CEditorParameterChanges::ParameterAt(int slot) const
{
    return slot < m_programCount ? m_mgr.GetStorageParameter(PAR_STORE_PROGRAM, slot)
                                 : m_mgr.GetStorageParameter(PAR_STORE_GLOBAL, slot - m_programCount);
}

bool CEditorParameterChanges::PostValue(const CParameter& parameter, float value)
{
    const int slot = SlotOf(parameter);
    return slot >= 0 && m_values.Post(slot, value);
}

bool CEditorParameterChanges::PostMidiRequest(const CParameter& parameter, EMidiRequest request)
{
    const int slot = SlotOf(parameter);
    return slot >= 0 && m_midiRequests.Post(slot, static_cast<float>(static_cast<int>(request)));
}

bool CEditorParameterChanges::PeekValue(const CParameter& parameter, float& value) const
{
    const int slot = SlotOf(parameter);
    return slot >= 0 && m_values.Peek(slot, value);
}
