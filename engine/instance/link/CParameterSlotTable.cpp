/*
 * The constructor walks the program storage and then the global storage once, and fills the key
 * list, the id map and the layout hash in that one pass, so all three agree on the order. Lookups
 * by ids go through the map. Lookups between slot and parameter use arithmetic on m_programCount,
 * the border between the two ranges, and ask the manager each time.
 */
#include "engine/instance/link/CParameterSlotTable.h"

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t HashInt(std::uint32_t hash, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        hash = (hash ^ ((bits >> (8 * i)) & 0xFFu)) * kFnvPrime;
    return hash;
}
} // namespace

CParameterSlotTable::CParameterSlotTable(const CParamContainerMgr& mgr)
    : m_mgr(mgr), m_programCount(std::max(mgr.GetStorageCount(PAR_STORE_PROGRAM), 0)),
      m_layoutHash(kFnvOffset)
{
    const int slotCount = m_programCount + std::max(mgr.GetStorageCount(PAR_STORE_GLOBAL), 0);
    m_keys.reserve(static_cast<std::size_t>(slotCount));
    for (int slot = 0; slot < slotCount; ++slot)
    {
        // A storage place without a parameter still takes a slot, with -1 for its ids and kind, so
        // that the slots after it keep matching their storage indexes.
        const CParameter* parameter = ParameterAt(slot);
        const CParamContainer* container = parameter != nullptr ? parameter->GetContainer() : nullptr;
        SlotKey key{container != nullptr ? container->GetId() : -1,
                    parameter != nullptr ? parameter->GetId() : -1,
                    parameter != nullptr ? parameter->GetKind() : -1,
                    slot < m_programCount ? PAR_STORE_PROGRAM : PAR_STORE_GLOBAL};
        m_keys.push_back(key);
        m_slotByIds.emplace(IdsKey(key.containerId, key.parameterId), slot); // the first slot keeps its ids
        for (std::int32_t field : {key.containerId, key.parameterId, key.kind, key.storageClass})
            m_layoutHash = HashInt(m_layoutHash, field);
    }
}

std::uint64_t CParameterSlotTable::IdsKey(int containerId, int parameterId)
{
    // The inner cast stops a negative parameter id from spreading ones into the container's half.
    // Container 2 with parameter 5 gives 0x0000000200000005.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(containerId)) << 32) |
           static_cast<std::uint32_t>(parameterId);
}

int CParameterSlotTable::SlotOf(const CParameter& parameter) const
{
    const int storageClass = parameter.GetStorageClass();
    const int index = parameter.GetStorageIndex();
    // Comparing addresses turns away a parameter of another manager that has the same class and
    // index.
    if (index < 0 || m_mgr.GetStorageParameter(storageClass, index) != &parameter)
        return -1;
    // A parameter registered after the table was made has no slot.
    if (storageClass == PAR_STORE_PROGRAM)
        return index < m_programCount ? index : -1;
    // With 10 program and 3 global slots, global index 2 gives slot 12; index 3 gives 13, past the
    // end, so -1.
    return m_programCount + index < GetSlotCount() ? m_programCount + index : -1;
}

CParameter* CParameterSlotTable::ParameterAt(int slot) const
{
    if (slot < 0)
        return nullptr;
    return slot < m_programCount ? m_mgr.GetStorageParameter(PAR_STORE_PROGRAM, slot)
                                 : m_mgr.GetStorageParameter(PAR_STORE_GLOBAL, slot - m_programCount);
}

int CParameterSlotTable::FindSlot(int containerId, int parameterId) const
{
    const auto found = m_slotByIds.find(IdsKey(containerId, parameterId));
    return found != m_slotByIds.end() ? found->second : -1;
}
