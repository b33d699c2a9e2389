#pragma once

#include <cstdint>

// The CPUID answers that feature detection reads.
struct vmCpuIdRegisters
{
    bool hasCpuId = false;          // the processor executes CPUID
    std::uint32_t edxFunction1 = 0; // EDX of function 1
    std::uint32_t maxExtended = 0;  // EAX of function 0x80000000: highest extended function
    std::uint32_t edxExtended1 = 0; // EDX of function 0x80000001
};

// Which processor features the DSP kernels may use: MMX, 3DNow! and SSE, as flags and as a flag word. A
// service of the environment, filled once in the constructor and read from any thread; the kernels pick
// their four-lane or scalar forms from HasSse once per tick.
class vmCpuDetector
{
public:
    static constexpr int kFlagMmx = 1 << 0;
    static constexpr int kFlag3DNow = 1 << 1;
    static constexpr int kFlagSse = 1 << 3;

    // Detects the features of the processor running this code, without the bits of ignoreMask (-1: none
    // at all; the environment passes 0).
    explicit vmCpuDetector(int ignoreMask = 0);
    // The same from given CPUID answers.
    vmCpuDetector(const vmCpuIdRegisters& registers, int ignoreMask);

    bool HasMmx() const { return m_hasMmx; }
    bool Has3DNow() const { return m_has3DNow; }
    bool HasSse() const { return m_hasSse; }
    int GetFlags() const { return m_flags; }

    // Feature word of CPUID answers. MMX is the gate: a processor without it reports nothing at all.
    static int FlagsFromRegisters(const vmCpuIdRegisters& registers);
    // The CPUID answers of this processor; hasCpuId is false off x86 or when CPUID is missing.
    static vmCpuIdRegisters ReadRegisters();

private:
    void SetFlags(int flags);

    bool m_hasMmx = false;
    bool m_has3DNow = false;
    bool m_hasSse = false;
    int m_flags = 0;
};
