#pragma once
// Scoped flush-to-zero and denormals-are-zero for the audio thread. Denormal floats in recursive filters and
// decaying envelopes cost a hundred times the cycles of a normal one; a block runs with both modes set and
// gives the host's thread its own floating-point mode back when the block ends.
//
// Threads: the thread that builds the guard; the mode is per thread.

#include <cstdint>

class vmFloatModeGuard
{
public:
    vmFloatModeGuard();
    ~vmFloatModeGuard();

    vmFloatModeGuard(const vmFloatModeGuard&) = delete;
    vmFloatModeGuard& operator=(const vmFloatModeGuard&) = delete;

    // The control word the guard found and will restore (0 where the processor has none).
    std::uint32_t GetSavedMode() const { return m_savedMode; }

    // Bits of the SSE control and status register: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    static constexpr std::uint32_t kFlushToZero = 0x8000;
    static constexpr std::uint32_t kDenormalsAreZero = 0x0040;

private:
    std::uint32_t m_savedMode = 0;
};
