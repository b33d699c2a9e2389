#pragma once
// The order in which both ends of the editor link, and the editor's hand-over to blocks, number the stored
// parameters: the program parameters by storage index, then the global settings by storage index. The link
// names a parameter by its container id and parameter id; the table finds its slot from them, and its layout
// hash lets two processes check that they number the same parameters the same way.
//
// Made once every parameter of the instance is registered, and unchanged afterwards. Threads: any, read only;
// SlotOf and ParameterAt neither lock nor allocate, so the audio thread may call them.

#include <cstdint>
#include <unordered_map>
#include <vector>

class CParamContainerMgr;
class CParameter;

class CParameterSlotTable
{
public:
    explicit CParameterSlotTable(const CParamContainerMgr& mgr);

    int GetSlotCount() const { return static_cast<int>(m_keys.size()); }
    // -1 for a parameter not stored with programs or the global settings, or not the manager's.
    int SlotOf(const CParameter& parameter) const;
    // Null outside 0 .. GetSlotCount() - 1.
    CParameter* ParameterAt(int slot) const;
    // The slot of the parameter with these ids; -1 when none has them.
    int FindSlot(int containerId, int parameterId) const;
    // FNV-1a over every slot's container id, parameter id, kind and storage class, in slot order.
    std::uint32_t GetLayoutHash() const { return m_layoutHash; }

private:
    struct SlotKey
    {
        std::int32_t containerId;
        std::int32_t parameterId;
        std::int32_t kind;
        std::int32_t storageClass;
    };
    static std::uint64_t IdsKey(int containerId, int parameterId);

    const CParamContainerMgr& m_mgr;
    int m_programCount;
    std::vector<SlotKey> m_keys;
    std::unordered_map<std::uint64_t, int> m_slotByIds;
    std::uint32_t m_layoutHash;
};
