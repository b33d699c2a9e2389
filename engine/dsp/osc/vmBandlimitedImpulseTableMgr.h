#pragma once

#include <cstdint>

// Fractional-delay impulses for the band-limited saw and square: row r is a 32-tap band-limited impulse
// delayed by r / 256 of a sample, once in fixed point (Q30, every row sums to exactly 2^30 so that a stream
// of impulses integrates without drift) and once in single precision times 2. A service of the environment,
// built once at construction (it does not depend on the sample rate); read-only afterwards, from any thread.
class vmBandlimitedImpulseTableMgr
{
public:
    static constexpr int kRows = 256;
    static constexpr int kTaps = 32;
    static constexpr std::int32_t kFixedOne = 1 << 30;

    vmBandlimitedImpulseTableMgr();

    // Rows outside 0..kRows-1 are clamped.
    const std::int32_t* FixedRow(int row) const { return m_fixedRows[ClampRow(row)]; }
    const float* FloatRow(int row) const { return m_floatRows[ClampRow(row)]; }

private:
    static int ClampRow(int row) { return row < 0 ? 0 : (row >= kRows ? kRows - 1 : row); }

    alignas(16) std::int32_t m_fixedRows[kRows][kTaps];
    alignas(16) float m_floatRows[kRows][kTaps];
};
