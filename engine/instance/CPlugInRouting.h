#pragma once
// The audio routing of the instrument: which later stage each oscillator, filter and effect slot may send
// its signal to, as the choice list of the module's output parameter (names and ids, stored in programs) and
// as the routing table that maps each id to a target input and a gain. Signals only flow forwards.
//
// Data only; the plug-in fills its routing tables from it during construction (host thread).

#include "engine/core/signal/COutputTargetList.h"
#include "engine/core/params/CParamOptionList.h"

class CSignalFlowComponent;

// The stages a signal can be sent to.
enum class ERoutingTarget
{
    Filter1,
    Filter2,
    Effect1,
    Effect2,
    Effect3,
    OutputBus,
    Count
};

// The six routing tables, by the module that sends (the three oscillators share one).
enum class ERoutingTable
{
    Oscillators,
    Filter1,
    Filter2,
    Effect1,
    Effect2,
    Effect3,
    Count
};

constexpr int kRoutingTableCount = static_cast<int>(ERoutingTable::Count);
constexpr int kRoutingTargetCount = static_cast<int>(ERoutingTarget::Count);

// Gain of a voice-level signal (oscillator or filter) sent into an effect slot or the output bus; inside the
// effect chain the gain is 1.
constexpr float kVoiceToBusGain = 0.33f;

// The choice list of the output parameter of the modules that use a table.
const CValueTableRow* GetOutputChoices(ERoutingTable table);

// Fills a table with its entries, in their order, towards the given stages (an absent stage, one whose
// module does not exist, gives an entry without target).
void FillRoutingTable(ERoutingTable table, CSignalFlowComponent* const (&targets)[kRoutingTargetCount],
                      COutputTargetList& list);
