#pragma once
// The tempo-sync lengths every synchronised module chooses from (LFO rate and step sync, ADSR sync, echo):
// " --- " (index 0, not synchronised), then plain, dotted and triplet note values from 1/32 to 4/1, as
// lengths in quarter-note beats. Programs store the index, so the order never changes.
//
// Constant data; any thread.

#include "engine/core/params/CParamOptionList.h"

constexpr int kSyncLengthCount = 25;

// Beats of a sync-length index; an index outside 0..24 is clamped (a negative one reads entry 0, " --- ").
double SyncLengthBeats(int index);
// The same for a parameter value (truncated; NaN reads entry 0).
double SyncLengthBeats(float value);

// The value table of the choosing parameters: value = index, with separators between the three groups.
extern const CValueTableRow g_syncLengthTable[];
