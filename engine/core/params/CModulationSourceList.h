#pragma once
// Choice lists built at run time: the modulation sources a unit or module may pick (with the stored id of
// each choice) and the target modules of the modulation units. Their entries become ordinary entries of a
// list parameter's CParamOptionList. The plug-in object builds them during construction and owns them; the
// source objects and target managers they name are not owned. Host thread only.

#include <string>
#include <vector>

class CModulationSource;
class CModulationTargetMgr;
class CParamOptionList;

struct CModulationSourceEntry
{
    std::string m_name;
    CModulationSource* m_pSource = nullptr;
    // The value programs store for the choosing parameter.
    int m_id = 0;
    // Meaning given by the list's user (the render-mode group of an oscillator mode).
    int m_extra = 0;
};

struct CModulationTargetEntry
{
    std::string m_name;
    CModulationTargetMgr* m_pTargetMgr = nullptr;
    int m_index = 0;
};

// Shared by the source and the target list: owned entries in insertion order, looked up by position or id.
template <typename Entry> class CModulationChoiceList
{
public:
    CModulationChoiceList() = default;
    CModulationChoiceList(const CModulationChoiceList&) = delete;
    CModulationChoiceList& operator=(const CModulationChoiceList&) = delete;
    ~CModulationChoiceList()
    {
        for (Entry* entry : m_entries)
            delete entry;
    }

    void Add(const Entry& entry) { m_entries.push_back(new Entry(entry)); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const Entry* GetEntry(int i) const { return i >= 0 && i < GetCount() ? m_entries[i] : nullptr; }
    // First entry whose stored id (the index of a target entry) is id; null when none.
    const Entry* FindById(int id) const
    {
        for (const Entry* entry : m_entries)
        {
            if (IdOf(*entry) == id)
                return entry;
        }
        return nullptr;
    }
    // Appends one ordinary entry per list entry: value id = the stored id, name = the entry's name.
    void AddToValueList(CParamOptionList& list) const;

private:
    static int IdOf(const CModulationSourceEntry& entry) { return entry.m_id; }
    static int IdOf(const CModulationTargetEntry& entry) { return entry.m_index; }

    std::vector<Entry*> m_entries;
};

class CModulationSourceList : public CModulationChoiceList<CModulationSourceEntry>
{
public:
    void Add(const std::string& name, CModulationSource* pSource, int id, int extra = 0)
    {
        CModulationChoiceList::Add(CModulationSourceEntry{name, pSource, id, extra});
    }
};

class CModulationTargetList : public CModulationChoiceList<CModulationTargetEntry>
{
public:
    void Add(const std::string& name, CModulationTargetMgr* pTargetMgr, int index)
    {
        CModulationChoiceList::Add(CModulationTargetEntry{name, pTargetMgr, index});
    }
};
