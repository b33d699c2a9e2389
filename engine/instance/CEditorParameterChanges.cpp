/*
 * Keeps the editor's changes in tables with one slot per parameter, a value, a dirty mark and a
 * MIDI request, until they are taken. A parameter without a slot is refused, and the caller then
 * applies the change itself.
 */
#include "engine/instance/CEditorParameterChanges.h"

// The other tables are sized from m_slots, so it must be built first. The word count rounds up:
// 130 slots at 64 bits make (130 + 63) / 64 = 3.
CEditorParameterChanges::CEditorParameterChanges(const CParamContainerMgr& mgr)
    : m_slots(mgr), m_values(m_slots.GetSlotCount()), m_midiRequests(m_slots.GetSlotCount()),
      m_marks(std::make_unique<std::atomic<std::uint64_t>[]>(
          static_cast<std::size_t>((m_slots.GetSlotCount() + kBitsPerWord - 1) / kBitsPerWord)))
{
    for (int word = 0; word * kBitsPerWord < m_slots.GetSlotCount(); ++word)
        m_marks[word].store(0, std::memory_order_relaxed);
}

bool CEditorParameterChanges::PostValue(const CParameter& parameter, float value, bool markDirty)
{
    const int slot = m_slots.SlotOf(parameter);
    if (slot < 0)
        return false;
    // The mark goes in before the value, so whoever takes the value finds it already set.
    if (markDirty)
        m_marks[slot / kBitsPerWord].fetch_or(std::uint64_t{1} << (slot % kBitsPerWord),
                                              std::memory_order_release);
    return m_values.Post(slot, value);
}

bool CEditorParameterChanges::TakeMark(int slot)
{
    // One atomic step reads and clears the bit, so no mark is taken twice.
    const std::uint64_t bit = std::uint64_t{1} << (slot % kBitsPerWord);
    return (m_marks[slot / kBitsPerWord].fetch_and(~bit, std::memory_order_acquire) & bit) != 0;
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
