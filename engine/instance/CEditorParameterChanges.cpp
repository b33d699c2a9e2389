#include "engine/instance/CEditorParameterChanges.h"

CEditorParameterChanges::CEditorParameterChanges(const CParamContainerMgr& mgr)
    : m_slots(mgr), m_values(m_slots.GetSlotCount()), m_midiRequests(m_slots.GetSlotCount())
{
}

bool CEditorParameterChanges::PostValue(const CParameter& parameter, float value)
{
    const int slot = m_slots.SlotOf(parameter);
    return slot >= 0 && m_values.Post(slot, value);
}

bool CEditorParameterChanges::PostMidiRequest(const CParameter& parameter, EMidiRequest request)
{
    const int slot = m_slots.SlotOf(parameter);
    return slot >= 0 && m_midiRequests.Post(slot, static_cast<float>(static_cast<int>(request)));
}

bool CEditorParameterChanges::PeekValue(const CParameter& parameter, float& value) const
{
    const int slot = m_slots.SlotOf(parameter);
    return slot >= 0 && m_values.Peek(slot, value);
}
