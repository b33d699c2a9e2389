/*
 * Pairs each sending module's output menu with the routes behind it. The two halves of a table
 * meet only through the id: a menu row offers it, and the entry with the same id names the stage
 * and the gain. One function hands out the menu rows, the other copies the entries into a module's
 * target list.
 */
#include "engine/instance/CPlugInRouting.h"

namespace
{
struct CRoutingEntry
{
    int id;
    ERoutingTarget target;
    float gain;
};

constexpr int kMaxEntries = 6;

// Ids have meaning only within their own table: Effect 1 is 2 for the oscillators but 1 for the
// filters. Programs store them, so renumbering would redirect saved sounds.
struct CRoutingTableData
{
    // Nine rows fit the longest menu: six stages, two separators and the end mark. Separators
    // carry id 0, as does the oscillators' Filter 1, so the id alone does not identify a
    // separator.
    CValueTableRow choices[9];
    CRoutingEntry entries[kMaxEntries];
    // Must equal the entries written out. Unused ones are zero-filled, which reads as id 0 to
    // Filter1 at gain 0, and a count too high would add them as routes.
    int entryCount;
};

using T = ERoutingTarget;

// Per table: the output choices in menu order and the routing entries in table order. Every module feeds
// input 0 of its target.
const CRoutingTableData kTables[kRoutingTableCount] = {
    // Oscillators.
    {{{"Filter 1", "", 0},
      {"Filter 2", "", 8},
      {"SEPARATOR", "", 0},
      {"Effect 1", "", 2},
      {"Effect 2", "", 3},
      {"Effect 3", "", 7},
      {"SEPARATOR", "", 0},
      {"Output", "", 4},
      VALUE_TABLE_END},
     {{0, T::Filter1, 1.0f},
      {8, T::Filter2, 1.0f},
      {2, T::Effect1, kVoiceToBusGain},
      {3, T::Effect2, kVoiceToBusGain},
      {7, T::Effect3, kVoiceToBusGain},
      {4, T::OutputBus, kVoiceToBusGain}},
     6},
    // Filter 1.
    {{{"Filter 2", "", 8},
      {"SEPARATOR", "", 0},
      {"Effect 1", "", 1},
      {"Effect 2", "", 2},
      {"Effect 3", "", 4},
      {"SEPARATOR", "", 0},
      {"Output", "", 3},
      VALUE_TABLE_END},
     {{8, T::Filter2, 1.0f},
      {1, T::Effect1, kVoiceToBusGain},
      {2, T::Effect2, kVoiceToBusGain},
      {4, T::Effect3, kVoiceToBusGain},
      {3, T::OutputBus, kVoiceToBusGain}},
     5},
    // Filter 2.
    {{{"Effect 1", "", 1},
      {"Effect 2", "", 2},
      {"Effect 3", "", 4},
      {"SEPARATOR", "", 0},
      {"Output", "", 3},
      VALUE_TABLE_END},
     {{1, T::Effect1, kVoiceToBusGain},
      {2, T::Effect2, kVoiceToBusGain},
      {4, T::Effect3, kVoiceToBusGain},
      {3, T::OutputBus, kVoiceToBusGain}},
     4},
    // Effect slot 1.
    {{{"Effect 2", "", 0}, {"Effect 3", "", 2}, {"SEPARATOR", "", 0}, {"Output", "", 1}, VALUE_TABLE_END},
     {{0, T::Effect2, 1.0f}, {2, T::Effect3, 1.0f}, {1, T::OutputBus, 1.0f}},
     3},
    // Effect slot 2.
    {{{"Effect 3", "", 1}, {"SEPARATOR", "", 0}, {"Output", "", 0}, VALUE_TABLE_END},
     {{1, T::Effect3, 1.0f}, {0, T::OutputBus, 1.0f}},
     2},
    // Effect slot 3.
    {{{"Output", "", 0}, VALUE_TABLE_END}, {{0, T::OutputBus, 1.0f}}, 1},
};
} // namespace

const CValueTableRow* GetOutputChoices(ERoutingTable table)
{
    // Points into constant static data, so it stays valid for the program's life.
    return kTables[static_cast<int>(table)].choices;
}

void FillRoutingTable(ERoutingTable table, CSignalFlowComponent* const (&targets)[kRoutingTargetCount],
                      COutputTargetList& list)
{
    // The enum value is the index, so Count itself must not be passed.
    const CRoutingTableData& data = kTables[static_cast<int>(table)];
    for (int i = 0; i < data.entryCount; ++i)
    {
        const CRoutingEntry& entry = data.entries[i];
        // Adds to whatever the list already holds; nothing is cleared first.
        list.Add(entry.id, targets[static_cast<int>(entry.target)], 0, entry.gain);
    }
}
