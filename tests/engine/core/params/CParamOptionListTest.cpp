// Value lists: tables with separators and map-to rows, positions among ordinary entries, wrapping, mapping.

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CModulationSourceList.h"

#include <gtest/gtest.h>

namespace
{
// Shaped like the filter type list: an old stored type 1 now means "Off".
const CValueTableRow kFilterTypes[] = {{"Off", "Filter off", 0},
                                       {"SEPARATOR", "", 0},
                                       {"B12 LP", "Lowpass 12dB", 17},
                                       {"B12 HP", "Highpass 12dB", 18},
                                       {"B12 BP", "Bandpass 12dB", 19},
                                       {"B12 BS", "Bandstop 12dB", 20},
                                       {"SEPARATOR", "", 0},
                                       {"B24 LP", "Lowpass 24dB", 273},
                                       {"B24 HP", "Highpass 24dB", 274},
                                       {"B24 BP", "Bandpass 24dB", 275},
                                       {"B24 BS", "Bandstop 24dB", 276},
                                       {"MAP_TO", "0", 1},
                                       VALUE_TABLE_END};
} // namespace

TEST(CParamOptionList, TableRowsBecomeEntriesOfTheirKinds)
{
    const CParamOptionList list(kFilterTypes);
    // Nine ordinary rows, one map-to row and two separators give 9, 10 and 12. A mask of 0 leaves
    // nothing out, and the end row becomes no entry.
    EXPECT_EQ(list.GetCount(CParamOptionList::kOrdinaryOnly), 9);
    EXPECT_EQ(list.GetCount(CParamOptionList::kWithMapTo), 10);
    EXPECT_EQ(list.GetCount(0), 12);
    EXPECT_EQ(list.IndexOfId(17, CParamOptionList::kOrdinaryOnly), 1); // separators do not count
    EXPECT_EQ(list.IndexOfId(17, 0), 2);
    EXPECT_EQ(list.IndexOfId(999, CParamOptionList::kOrdinaryOnly), -1);
    const CValueListEntry* entry = list.GetEntry(1, CParamOptionList::kOrdinaryOnly);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_name, "B12 LP");
    EXPECT_EQ(entry->m_longName, "Lowpass 12dB");
    // Nine ordinary entries fill positions 0 to 8, so 9 is the first one past the end.
    EXPECT_EQ(list.GetEntry(9, CParamOptionList::kOrdinaryOnly), nullptr);
    EXPECT_EQ(list.GetEntry(-1, CParamOptionList::kOrdinaryOnly), nullptr);
    const CValueListEntry* separator = list.GetEntry(1, 0);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->m_kind, CValueListEntry::kSeparator);
    // The table row says 0, but the entry gets -1, so a separator cannot be taken for "Off", whose
    // id is 0.
    EXPECT_EQ(separator->m_valueId, -1);
}

TEST(CParamOptionList, MapValueTranslatesOnlyOldValues)
{
    CParamOptionList list(kFilterTypes);
    struct Case
    {
        int stored;
        int mapped;
    };
    // The row {"MAP_TO", "0", 1} turns 1 into 0. The listed 17 and the unlisted 5 both come back
    // unchanged: MapValue translates but does not check, so the caller has to test whether the
    // result is in the list.
    for (const Case& c : {Case{1, 0}, Case{17, 17}, Case{5, 5}, Case{0, 0}, Case{-1, -1}})
        EXPECT_EQ(list.MapValue(c.stored), c.mapped) << c.stored;

    // An ordinary entry with the same value id earlier in the list wins over a map-to row.
    CParamOptionList shadowed;
    // AddMapTo takes the old value first and the new one second. Old value 3 is also an ordinary
    // entry and stays 3, while 4 has no such entry and becomes 8.
    shadowed.Add(3, "Three", "");
    shadowed.AddMapTo(3, 7);
    shadowed.AddMapTo(4, 8);
    EXPECT_EQ(shadowed.MapValue(3), 3);
    EXPECT_EQ(shadowed.MapValue(4), 8);
}

TEST(CParamOptionList, NextEntryWrapsAndSkipsSpecialRows)
{
    const CParamOptionList list(kFilterTypes);
    const int mask = CParamOptionList::kOrdinaryOnly;
    struct Case
    {
        int current;
        int next; // -1: none
    };
    // From 20 the step passes the separator and reaches 273; from 276 it passes the map-to row and
    // wraps to 0. The value 1 exists only as an old value in that row, so it is no starting point
    // and gives none, just like the unknown 999.
    for (const Case& c : {Case{0, 17}, Case{20, 273}, Case{276, 0}, Case{1, -1}, Case{999, -1}})
    {
        const CValueListEntry* next = list.GetNextEntry(c.current, mask);
        EXPECT_EQ(next != nullptr ? next->m_valueId : -1, c.next) << c.current;
    }
    CParamOptionList single;
    single.Add(5, "Only", "");
    // With one entry the search wraps round to where it began and returns that entry, not null.
    ASSERT_NE(single.GetNextEntry(5, mask), nullptr);
    EXPECT_EQ(single.GetNextEntry(5, mask)->m_valueId, 5);
}

TEST(CParamOptionList, EmptyAndMalformedTables)
{
    // The end row alone is a valid table: the list is empty, has no next entry and passes values
    // through MapValue unchanged.
    const CValueTableRow endOnly[] = {VALUE_TABLE_END};
    const CParamOptionList empty(endOnly);
    EXPECT_EQ(empty.GetCount(CParamOptionList::kOrdinaryOnly), 0);
    EXPECT_EQ(empty.GetNextEntry(0, CParamOptionList::kOrdinaryOnly), nullptr);
    EXPECT_EQ(empty.MapValue(3), 3);

    // The whole name of a map-to row must read as a number. "one" and the empty name fail, and
    // "3x" is dropped instead of being read as 3; "-2" is accepted, so a target may be negative.
    const CValueTableRow badMapTo[] = {{"A", "", 0},        {"MAP_TO", "one", 1}, {"MAP_TO", "", 2},
                                       {"MAP_TO", "3x", 3}, {"MAP_TO", "-2", 4},  VALUE_TABLE_END};
    const CParamOptionList list(badMapTo);
    EXPECT_EQ(list.GetCount(0), 2); // only the ordinary row and the one map-to that parses
    EXPECT_EQ(list.MapValue(4), -2);
    // The row for 1 was dropped, so nothing translates it any more.
    EXPECT_EQ(list.MapValue(1), 1);
}

TEST(CParamOptionList, CopiesAreDeepAndIndependent)
{
    CParamOptionList original(kFilterTypes);
    CParamOptionList copy(original);
    // The copy must keep its 12 entries, which it could not if both lists shared them.
    original.Clear();
    EXPECT_EQ(copy.GetCount(0), 12);
    copy.AddList(copy); // appending a list to itself doubles it instead of walking a growing list
    EXPECT_EQ(copy.GetCount(0), 24);
    // Assignment fills the list that was just cleared. The 18 are the nine ordinary entries twice
    // over, so a list accepts repeated value ids.
    original = copy;
    EXPECT_EQ(original.GetCount(CParamOptionList::kOrdinaryOnly), 18);
}

TEST(CModulationSourceList, EntriesBecomeOrdinaryListEntriesUnderTheirIds)
{
    CModulationSourceList sources;
    sources.Add(" --- ", nullptr, 0);
    sources.Add("ADSR 1", nullptr, 6);
    sources.Add("LFO 4", nullptr, 9);
    CModulationTargetList targets;
    targets.Add(" --- ", nullptr, 0);
    targets.Add("LFO 1", nullptr, 1);

    CParamOptionList list;
    // The entries are appended in the order they were added, with their ids as value ids: ids 0, 6
    // and 9 land on positions 0, 1 and 2.
    sources.AddToValueList(list);
    EXPECT_EQ(list.GetCount(CParamOptionList::kOrdinaryOnly), 3);
    EXPECT_EQ(list.IndexOfId(9, CParamOptionList::kOrdinaryOnly), 2);
    EXPECT_EQ(list.GetEntry(1, CParamOptionList::kOrdinaryOnly)->m_name, "ADSR 1");
    ASSERT_NE(sources.FindById(6), nullptr);
    EXPECT_EQ(sources.FindById(6)->m_name, "ADSR 1");
    // FindById goes by id, and 7 lies in the gap between 6 and 9.
    EXPECT_EQ(sources.FindById(7), nullptr);
    // GetEntry goes by position, so 3 is just past the three entries although ids run up to 9.
    EXPECT_EQ(sources.GetEntry(3), nullptr);
    EXPECT_EQ(sources.GetEntry(-1), nullptr);

    CParamOptionList targetChoices;
    // The target list fills a value list in the same way; here position and id happen to agree at
    // 1.
    targets.AddToValueList(targetChoices);
    EXPECT_EQ(targetChoices.GetEntry(1, CParamOptionList::kOrdinaryOnly)->m_valueId, 1);
    EXPECT_EQ(targets.FindById(1)->m_name, "LFO 1");
}
