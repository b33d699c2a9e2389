/*
 * Turns CPUID answers into a feature word and one bool per feature. ReadRegisters asks the
 * processor, FlagsFromRegisters computes the word from the answers alone, and the second
 * constructor, to which the first delegates, removes the ignored bits and has SetFlags store word
 * and bools together.
 */
#include "engine/core/services/vmCpuDetector.h"

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <intrin.h>
#define VM_CPUID_MSVC 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#define VM_CPUID_GNU 1
#endif

namespace
{
constexpr std::uint32_t kEdxMmx = 1u << 23;
constexpr std::uint32_t kEdxSse = 1u << 25;
constexpr std::uint32_t kEdxExt3DNow = 1u << 31;
constexpr std::uint32_t kExtendedBase = 0x80000000u;
} // namespace

// With -1 the processor is not asked at all, and the other constructor returns with every feature
// off.
vmCpuDetector::vmCpuDetector(int ignoreMask)
    : vmCpuDetector(ignoreMask == -1 ? vmCpuIdRegisters{} : ReadRegisters(), ignoreMask)
{
}

vmCpuDetector::vmCpuDetector(const vmCpuIdRegisters& registers, int ignoreMask)
{
    if (ignoreMask == -1)
        return;
    // The mask applies after the MMX gate: MMX and SSE give 9, and ignoring 1 leaves 8, SSE alone.
    SetFlags(FlagsFromRegisters(registers) & ~ignoreMask);
}

void vmCpuDetector::SetFlags(int flags)
{
    m_flags = flags;
    m_hasMmx = (flags & kFlagMmx) != 0;
    m_has3DNow = (flags & kFlag3DNow) != 0;
    m_hasSse = (flags & kFlagSse) != 0;
}

int vmCpuDetector::FlagsFromRegisters(const vmCpuIdRegisters& registers)
{
    if (!registers.hasCpuId || (registers.edxFunction1 & kEdxMmx) == 0)
        return 0;
    int flags = kFlagMmx;
    if ((registers.edxFunction1 & kEdxSse) != 0)
        flags |= kFlagSse;
    // The bit counts only if function 0x80000001 exists, that is, if the highest extended function
    // lies above the base.
    if (registers.maxExtended > kExtendedBase && (registers.edxExtended1 & kEdxExt3DNow) != 0)
        flags |= kFlag3DNow;
    return flags;
}

vmCpuIdRegisters vmCpuDetector::ReadRegisters()
{
    vmCpuIdRegisters registers;
#if defined(VM_CPUID_GNU)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid fails when CPUID is missing (on 32-bit x86 it tests the ID bit of the flags register).
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return registers;
    registers.hasCpuId = true;
    registers.edxFunction1 = edx;
    registers.maxExtended = __get_cpuid_max(kExtendedBase, nullptr);
    if (registers.maxExtended > kExtendedBase && __get_cpuid(kExtendedBase + 1, &eax, &ebx, &ecx, &edx) != 0)
        registers.edxExtended1 = edx;
#elif defined(VM_CPUID_MSVC)
    int info[4] = {};
    // Function 0 returns the highest standard function; below 1 there are no feature bits to read.
    __cpuid(info, 0);
    if (info[0] < 1)
        return registers;
    registers.hasCpuId = true;
    __cpuid(info, 1);
    // info holds EAX, EBX, ECX and EDX in that order.
    registers.edxFunction1 = static_cast<std::uint32_t>(info[3]);
    __cpuid(info, static_cast<int>(kExtendedBase));
    // Compared as unsigned: as an int, 0x80000008 would be negative.
    registers.maxExtended = static_cast<std::uint32_t>(info[0]);
    if (registers.maxExtended > kExtendedBase)
    {
        __cpuid(info, static_cast<int>(kExtendedBase + 1));
        registers.edxExtended1 = static_cast<std::uint32_t>(info[3]);
    }
#endif
    return registers;
}
