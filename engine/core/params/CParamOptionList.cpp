/*
 * Stores list entries as individually allocated copies and answers queries by walking them in
 * order. Each query takes a mask that hides some kinds of entry, and positions count only the
 * entries left visible, so a position is meaningful only together with the mask that produced it.
 * GetEntry, IndexOfId and GetCount form the base on which stepping to the next entry and
 * translating old values are built.
 */
#include "engine/core/params/CParamOptionList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// The table's texts are fixed-size fields: read at most the field, even when a row lacks its terminator.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

bool ParseDecimal(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise be taken for one of this call.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" passes, "12a" does not. The int limits matter where
    // long is wider than int.
    if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool IsEndRow(const CValueTableRow& row)
{
    // Plain char may be signed, in which case the byte 0xB0 would compare as -80 without the cast.
    return static_cast<unsigned char>(row.name[0]) == 0xB0;
}
} // namespace

CParamOptionList::CParamOptionList(const CValueTableRow* pTable)
{
    if (pTable != nullptr)
        AddFromTable(pTable);
}

CParamOptionList::CParamOptionList(const CParamOptionList& other)
{
    AddList(other);
}

CParamOptionList& CParamOptionList::operator=(const CParamOptionList& other)
{
    if (this != &other)
    {
        // Clearing first would destroy the source in a self-assignment, hence the test above.
        Clear();
        AddList(other);
    }
    return *this;
}

CParamOptionList::~CParamOptionList()
{
    Clear();
}

void CParamOptionList::AddFromTable(const CValueTableRow* pTable)
{
    // The end row is the only bound of this loop: the table must not be null and must have one.
    for (const CValueTableRow* row = pTable; !IsEndRow(*row); ++row)
    {
        const std::string name = FieldText(row->name, sizeof(row->name));
        const std::string longName = FieldText(row->longName, sizeof(row->longName));
        if (name == "SEPARATOR")
        {
            AddSeparator();
        }
        else if (name == "MAP_TO")
        {
            int newValue = 0;
            if (ParseDecimal(longName, newValue))
                AddMapTo(row->value, newValue);
        }
        else
        {
            Add(row->value, name, longName);
        }
    }
}

void CParamOptionList::Add(int id, const std::string& name, const std::string& longName)
{
    AddEntry(CValueListEntry{CValueListEntry::kOrdinary, id, -1, name, longName});
}

void CParamOptionList::AddSeparator()
{
    AddEntry(CValueListEntry{CValueListEntry::kSeparator, -1, -1, "", ""});
}

void CParamOptionList::AddMapTo(int oldValue, int newValue)
{
    AddEntry(CValueListEntry{CValueListEntry::kMapTo, oldValue, newValue, "", ""});
}

void CParamOptionList::AddEntry(const CValueListEntry& entry)
{
    // Each entry has its own allocation, so a pointer from GetEntry survives later additions and
    // is valid until Clear.
    m_entries.push_back(new CValueListEntry(entry));
}

void CParamOptionList::AddList(const CParamOptionList& list)
{
    // Appending to the vector being walked would invalidate the walk, so a list added to itself is
    // copied first.
    if (&list == this)
    {
        const CParamOptionList copy(list);
        AddList(copy);
        return;
    }
    for (const CValueListEntry* entry : list.m_entries)
        AddEntry(*entry);
}

void CParamOptionList::Clear()
{
    for (CValueListEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
}

int CParamOptionList::GetCount(int mask) const
{
    int count = 0;
    // With mask 5 an ordinary entry (2 & ~5 = 2) counts and a map-to entry (4 & ~5 = 0) does not;
    // with mask 1 both do.
    for (const CValueListEntry* entry : m_entries)
        count += TakesPart(*entry, mask) ? 1 : 0;
    return count;
}

int CParamOptionList::IndexOfId(int id, int mask) const
{
    // For ordinary 10, separator, ordinary 20 and mask kOrdinaryOnly, id 20 is at position 1,
    // since hidden entries do not advance the count.
    int position = 0;
    for (const CValueListEntry* entry : m_entries)
    {
        if (!TakesPart(*entry, mask))
            continue;
        if (entry->m_valueId == id)
            return position;
        ++position;
    }
    return -1;
}

const CValueListEntry* CParamOptionList::GetEntry(int n, int mask) const
{
    // Lets callers pass the -1 of IndexOfId straight in, as MapValue does.
    if (n < 0)
        return nullptr;
    int position = 0;
    for (const CValueListEntry* entry : m_entries)
    {
        if (!TakesPart(*entry, mask))
            continue;
        if (position == n)
            return entry;
        ++position;
    }
    return nullptr;
}

const CValueListEntry* CParamOptionList::GetNextEntry(int id, int mask) const
{
    const int count = GetCount(mask);
    const int index = IndexOfId(id, mask);
    if (index < 0 || count == 0)
        return nullptr;
    // Ids 10, 20, 30 step from 30 back to 10; a single entry is its own successor.
    if (count == 1 || index + 1 >= count)
        return GetEntry(0, mask);
    return GetEntry(index + 1, mask);
}

int CParamOptionList::MapValue(int value) const
{
    // A row mapping 7 to 2 turns 7 into 2. The result is not looked up again, so chained rows are
    // not followed.
    const CValueListEntry* entry = GetEntry(IndexOfId(value, kWithMapTo), kWithMapTo);
    if (entry != nullptr && entry->m_kind == CValueListEntry::kMapTo)
        return entry->m_mappedValue;
    return value;
}

bool CParamOptionList::HasSameEntries(const CParamOptionList& other) const
{
    const auto same = [](const CValueListEntry* a, const CValueListEntry* b)
    {
        return a->m_kind == b->m_kind && a->m_valueId == b->m_valueId &&
               a->m_mappedValue == b->m_mappedValue && a->m_name == b->m_name &&
               a->m_longName == b->m_longName;
    };
    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has.
    return m_entries.size() == other.m_entries.size() &&
           std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(), same);
}
