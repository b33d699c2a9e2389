#pragma once

#include "engine/core/services/vmFixedList.h"

#include <string>

class CSignalFlowComponent;

// The input record of a signal-flow node, which an upstream node selects as its output slot. Zeroed at
// construction; the signal-flow core reads nothing from it, so modules may keep per-input data here.
struct COutputTarget
{
    int m_id = 0;
    float m_level = 0.0f;
    void* m_pData = nullptr;
};

// The outputs a component may choose from: up to 20 entries of (output id, target component, input 0 or 1,
// gain), as the choice list of the component's output parameter offers them. Built by the plug-in when it
// wires its modules; copied by every channel of the component.
class COutputTargetList
{
public:
    static constexpr int kMaxEntries = 20;
    static constexpr const char* kDefaultName = "Default";

    explicit COutputTargetList(std::string name = std::string()) : m_name(std::move(name)) {}

    // Appends an entry while fewer than 20 are listed (a further one is ignored); returns the count before.
    int Add(int id, CSignalFlowComponent* pTarget, int input, float gain);
    // The entry with this id, or the first entry for a negative id. False when there is none.
    bool FindById(int id, CSignalFlowComponent*& pTarget, int& input, float& gain) const;
    // Name, count and entries of other.
    void Copy(const COutputTargetList& other) { *this = other; }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetCount() const { return m_entries.GetCount(); }
    int GetId(int index) const { return IsIndex(index) ? m_entries[index].id : -1; }
    CSignalFlowComponent* GetTarget(int index) const
    {
        return IsIndex(index) ? m_entries[index].pTarget : nullptr;
    }
    int GetInput(int index) const { return IsIndex(index) ? m_entries[index].input : -1; }
    float GetGain(int index) const { return IsIndex(index) ? m_entries[index].gain : 0.0f; }

private:
    struct Entry
    {
        int id = 0;
        CSignalFlowComponent* pTarget = nullptr;
        int input = 0;
        float gain = 0.0f;
    };

    bool IsIndex(int index) const { return index >= 0 && index < m_entries.GetCount(); }

    std::string m_name;
    vmFixedList<Entry, kMaxEntries> m_entries;
};
