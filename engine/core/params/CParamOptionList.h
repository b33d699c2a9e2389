#pragma once
// The entries of a list parameter: ordinary entries (a value id with a short and a long name), separator
// rows for option menus, and map-to rows that translate a value stored by an older version into the current
// one. Modules define most lists as static value tables (CValueTableRow) that the list copies.
//
// Built by whoever makes it; once a parameter holds it, never changed again: a parameter given a new list
// keeps the old one until it dies, so that any thread may read the list it fetched (the audio thread setting
// list parameters, the editor building its menus) while another thread swaps in the next one. Reading
// allocates nothing.

#include <cstdint>
#include <string>
#include <vector>

// One row of a static value table as modules define them: 76 bytes, zero-terminated texts. The name
// "SEPARATOR" marks a separator row, "MAP_TO" a map-to row whose long name is the new value in decimal and
// whose value is the old one. A table ends with the row VALUE_TABLE_END (first byte 0xB0, value -1).
struct CValueTableRow
{
    char name[20];
    char longName[52];
    std::int32_t value;
};
static_assert(sizeof(CValueTableRow) == 76, "value table rows are stored and shared as 76-byte records");

#define VALUE_TABLE_END                                                                                      \
    {                                                                                                        \
        "\xB0", "\xB0", -1                                                                                   \
    }

class CValueListEntry
{
public:
    static constexpr int kSeparator = 1;
    static constexpr int kOrdinary = 2;
    static constexpr int kMapTo = 4;

    int m_kind = kOrdinary;
    // Ordinary: the parameter value; map-to: the old value; separator: -1.
    int m_valueId = -1;
    // Map-to: the new value; otherwise -1.
    int m_mappedValue = -1;
    std::string m_name;
    std::string m_longName;
};

class CParamOptionList
{
public:
    // Exclude masks of the read operations: an entry takes part when its kind has a bit outside the mask.
    static constexpr int kOrdinaryOnly = CValueListEntry::kSeparator | CValueListEntry::kMapTo; // 5
    static constexpr int kWithMapTo = CValueListEntry::kSeparator;                              // 1

    explicit CParamOptionList(const CValueTableRow* pTable = nullptr);
    CParamOptionList(const CParamOptionList& other);
    CParamOptionList& operator=(const CParamOptionList& other);
    ~CParamOptionList();

    // Appends the rows of a table up to its end row. A "MAP_TO" row whose long name is not a decimal number
    // is skipped.
    void AddFromTable(const CValueTableRow* pTable);
    void Add(int id, const std::string& name, const std::string& longName);
    void AddSeparator();
    void AddMapTo(int oldValue, int newValue);
    void AddEntry(const CValueListEntry& entry);
    void AddList(const CParamOptionList& list);
    void Clear();

    int GetCount(int mask) const;
    // Position among the entries taking part of the first whose value id is id; -1 when none.
    int IndexOfId(int id, int mask) const;
    // The n-th entry taking part, or null.
    const CValueListEntry* GetEntry(int n, int mask) const;
    // The entry after the one with value id id, wrapping to the first; null when id is not listed.
    const CValueListEntry* GetNextEntry(int id, int mask) const;
    // The new value when a map-to row is the first row (ordinary or map-to) carrying value; else value.
    int MapValue(int value) const;
    // The same entries, kinds, values and names in the same order.
    bool HasSameEntries(const CParamOptionList& other) const;

private:
    static bool TakesPart(const CValueListEntry& entry, int mask) { return (entry.m_kind & ~mask) != 0; }

    std::vector<CValueListEntry*> m_entries;
};
