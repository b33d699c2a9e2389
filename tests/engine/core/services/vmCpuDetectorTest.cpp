/*
 * Feeds hand-made CPUID results and ignore masks to the detector and compares its flags and its
 * three Has queries with the expected set. A second test lets it query the processor it runs on.
 */
#include "engine/core/services/vmCpuDetector.h"

#include <gtest/gtest.h>

namespace
{
// Feature bits as CPUID reports them in EDX: MMX and SSE from function 1, 3DNow from extended
// function 0x80000001.
constexpr std::uint32_t kMmx = 1u << 23;
constexpr std::uint32_t kSse = 1u << 25;
constexpr std::uint32_t k3DNow = 1u << 31;
} // namespace

TEST(vmCpuDetectorTest, FlagsFromRegistersAndIgnoreMask)
{
    struct Case
    {
        const char* what;
        vmCpuIdRegisters registers;
        int ignoreMask;
        int expected;
    };
    const int mmx = vmCpuDetector::kFlagMmx;
    const int sse = vmCpuDetector::kFlagSse;
    const int now = vmCpuDetector::kFlag3DNow;
    // Without the MMX bit nothing else counts, even if set. 3DNow also needs the highest extended
    // function to reach 0x80000001, so 0x80000000 yields MMX alone. The mask removes only its own
    // flags: ignoring MMX keeps SSE and 3DNow.
    const Case cases[] = {
        {"no cpuid", {false, kMmx | kSse, 0x80000001u, k3DNow}, 0, 0},
        {"mmx only", {true, kMmx, 0x80000000u, 0}, 0, mmx},
        {"sse without mmx", {true, kSse, 0x80000001u, k3DNow}, 0, 0},
        {"mmx and sse", {true, kMmx | kSse, 0, 0}, 0, mmx | sse},
        {"3dnow", {true, kMmx, 0x80000001u, k3DNow}, 0, mmx | now},
        {"3dnow bit without extended function", {true, kMmx, 0x80000000u, k3DNow}, 0, mmx},
        {"everything", {true, kMmx | kSse, 0x80000008u, k3DNow}, 0, mmx | now | sse},
        {"sse ignored", {true, kMmx | kSse, 0x80000008u, k3DNow}, sse, mmx | now},
        {"mmx ignored keeps the rest", {true, kMmx | kSse, 0x80000008u, k3DNow}, mmx, now | sse},
        {"all ignored", {true, kMmx | kSse, 0x80000008u, k3DNow}, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const vmCpuDetector detector(c.registers, c.ignoreMask);
        EXPECT_EQ(detector.GetFlags(), c.expected);
        EXPECT_EQ(detector.HasMmx(), (c.expected & mmx) != 0);
        EXPECT_EQ(detector.Has3DNow(), (c.expected & now) != 0);
        EXPECT_EQ(detector.HasSse(), (c.expected & sse) != 0);
    }
}

TEST(vmCpuDetectorTest, ThisProcessor)
{
    const vmCpuDetector detector;
#if defined(__x86_64__) || defined(_M_X64)
    // Every 64-bit x86 processor has MMX and SSE.
    EXPECT_TRUE(detector.HasMmx());
    EXPECT_TRUE(detector.HasSse());
#endif
    // A mask of -1 has every bit set, so the result is 0 on any processor.
    EXPECT_EQ(vmCpuDetector(-1).GetFlags(), 0);
    EXPECT_EQ(vmCpuDetector(vmCpuDetector::kFlagSse).HasSse(), false);
}
