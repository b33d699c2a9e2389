#pragma once
// Conversion of the engine's float samples into a driver's integer sample formats (little-endian).
// Pure and allocation-free: the host's audio thread calls it once per channel and period.

#include "platform/audio/AsioAbi.h"

// Writes n samples of src into dst in the given sample type: each sample limited to [-1, 1], scaled by the
// type's factor (Int16 x32760, Int24 x8388500 in 3 bytes, Int32 x2147483648 limited to the 32-bit range),
// rounded to the nearest integer; NaN writes 0. Returns false, writing nothing, for any other type.
bool ConvertToDriverSamples(const float* src, int n, asio::ASIOSampleType type, void* dst);

// Bytes per sample of the types ConvertToDriverSamples writes, 0 for any other.
int DriverSampleBytes(asio::ASIOSampleType type);
