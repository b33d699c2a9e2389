/*
 * Checks the conversion of float samples to the driver's little-endian integer types, and that
 * types it does not handle are refused. Outputs are prefilled with 0xEE, so that a stray write
 * shows, and are decoded byte by byte, so the expected values do not depend on the machine's byte
 * order.
 */
#include "platform/audio/vmSampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace asio;

namespace
{

// The little-endian signed integer of `bytes` bytes at p.
std::int64_t ReadLittleEndian(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int b = 0; b < bytes; ++b)
        value |= static_cast<std::uint64_t>(p[b]) << (8 * b);
    // Flipping the sign bit and subtracting it extends the sign from any width: for two bytes,
    // 0x8008 becomes 0x0008, less 0x8000 gives -32760.
    const std::uint64_t sign = 1ull << (8 * bytes - 1);
    return static_cast<std::int64_t>((value ^ sign) - sign);
}

} // namespace

TEST(vmSampleConversion, WritesEachIntegerTypeScaledLimitedAndRounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Full scale, beyond it on both sides, NaN (expected as silence), and 1e-9, which only 32 bits
    // can resolve: times 2^31 it is about 2.15, rounded to 2.
    const float in[] = {1.0f, -1.0f, 1.5f, -1.5f, nan, 0.0f, 0.5f, 1e-9f, -0.25f};
    struct Case
    {
        ASIOSampleType type;
        int bytes;
        std::int64_t expected[9];
    };
    // Full scale is 32760 and 8388500 for the narrower types, short of the integer limits; 32 bits
    // scales by 2^31, so +1.0 must be limited to 2147483647 while -1.0 fits exactly.
    const Case cases[] = {
        {ASIOSTInt16LSB, 2, {32760, -32760, 32760, -32760, 0, 0, 16380, 0, -8190}},
        {ASIOSTInt24LSB, 3, {8388500, -8388500, 8388500, -8388500, 0, 0, 4194250, 0, -2097125}},
        {ASIOSTInt32LSB,
         4,
         {2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1, 0, 0, 1073741824, 2, -536870912}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // One byte more than nine packed samples need, 19 for 16 bits, serves as the guard checked
        // last.
        std::vector<unsigned char> out(sizeof(in) / sizeof(in[0]) * c.bytes + 1, 0xEE);
        ASSERT_TRUE(ConvertToDriverSamples(in, 9, c.type, out.data()));
        EXPECT_EQ(DriverSampleBytes(c.type), c.bytes);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ReadLittleEndian(&out[static_cast<size_t>(i * c.bytes)], c.bytes), c.expected[i])
                << "sample " << i;
        EXPECT_EQ(out.back(), 0xEE) << "wrote past n samples";
    }
}

TEST(vmSampleConversion, OtherTypesAreNotWritten)
{
    const float in[] = {0.5f, -0.5f};
    for (ASIOSampleType type : {ASIOSTFloat32LSB, ASIOSampleType{0}, ASIOSampleType{1}, ASIOSampleType{100}})
    {
        // Sixteen bytes leave room for two samples of up to eight bytes, so a wrong write lands
        // inside the compared buffer.
        std::vector<unsigned char> out(16, 0xEE);
        EXPECT_FALSE(ConvertToDriverSamples(in, 2, type, out.data()));
        EXPECT_EQ(DriverSampleBytes(type), 0);
        EXPECT_EQ(out, std::vector<unsigned char>(16, 0xEE));
    }
}
