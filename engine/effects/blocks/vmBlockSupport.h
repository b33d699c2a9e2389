#pragma once
// Small pieces the effect building blocks share: the processor's choice of layout and the rules that keep
// recursive stores out of the denormal range and within bounds.
//
// Layouts: scalar blocks hold one float per sample and measure delays in samples; four-lane blocks hold
// quads (four consecutive samples in one 16-byte vector, matching the tick's four-frame groups) and measure
// delays in whole quads.

#include <cmath>
#include <cstdint>
#include <cstring>

class CModuleEnv;

// The four-lane layout when the processor has SSE.
bool UsesFourLaneLayout(CModuleEnv* pEnv);

// A float whose exponent bits are all zero (a denormal or zero) becomes 0.
inline float FlushZeroExponent(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : x;
}

// Below this magnitude a value in a feedback path is flushed to 0 (2^-31, about -186 dB). Only tiny values
// go: a loud mix easily exceeds 1 or 2 and must keep its echoes.
constexpr float kTinyMagnitude = 4.656612873e-10f;

inline float FlushTiny(float x)
{
    return std::fabs(x) < kTinyMagnitude ? 0.0f : x;
}

// Threshold flush of the double-precision all-pass chain.
inline double FlushBelow1e11(double x)
{
    return std::fabs(x) < 1e-11 ? 0.0 : x;
}
