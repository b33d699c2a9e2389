#include "engine/core/params/vmSyncLengths.h"

namespace
{
// Stored programs were made with exactly these values: the triplets are 4/3 of the plain length rounded to
// six decimals, and the longest triplet is 21 beats, not 21.333333.
constexpr double kBeats[kSyncLengthCount] = {
    0.0,                                                                          // " --- "
    0.125,    0.25,     0.5,      1.0,      2.0,      4.0,      8.0,       16.0,  // plain
    0.1875,   0.375,    0.75,     1.5,      3.0,      6.0,      12.0,      24.0,  // dotted
    0.166667, 0.333333, 0.666667, 1.333333, 2.666667, 5.333333, 10.666667, 21.0}; // triplets
} // namespace

const CValueTableRow g_syncLengthTable[] = {
    {" --- ", "", 0},  {"1/32", "", 1},   {"1/16", "", 2},  {"1/8", "", 3},        {"1/4", "", 4},
    {"1/2", "", 5},    {"1/1", "", 6},    {"2/1", "", 7},   {"4/1", "", 8},        {"SEPARATOR", "", -1},
    {"1/32D", "", 9},  {"1/16D", "", 10}, {"1/8D", "", 11}, {"1/4D", "", 12},      {"1/2D", "", 13},
    {"1/1D", "", 14},  {"2/1D", "", 15},  {"4/1D", "", 16}, {"SEPARATOR", "", -1}, {"1/32T", "", 17},
    {"1/16T", "", 18}, {"1/8T", "", 19},  {"1/4T", "", 20}, {"1/2T", "", 21},      {"1/1T", "", 22},
    {"2/1T", "", 23},  {"4/1T", "", 24},  VALUE_TABLE_END};

double SyncLengthBeats(int index)
{
    if (index <= 0)
        return kBeats[0];
    return kBeats[index < kSyncLengthCount ? index : kSyncLengthCount - 1];
}

double SyncLengthBeats(float value)
{
    if (!(value > 0.0f))
        return kBeats[0];
    return SyncLengthBeats(value < kSyncLengthCount ? static_cast<int>(value) : kSyncLengthCount - 1);
}
