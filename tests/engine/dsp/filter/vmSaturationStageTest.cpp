#include "engine/dsp/filter/vmSaturationStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::uint32_t Bits(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The results a stage that has seen nothing before gives for this saturation.
vmSaturationStage Fresh(float saturation)
{
    vmSaturationStage stage;
    stage.Update(saturation);
    return stage;
}
} // namespace

TEST(vmSaturationStage, KeptResultsAreBitForBitTheFreshOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One stage follows each sequence as a channel's ticks would: held values, changes, the curve's
    // breakpoints, the ends of the range and beyond, signed zeros and NaN (which must not stick).
    const std::vector<std::vector<float>> sequences = {
        {0.0f, 0.0f, 0.0f},
        {0.3f, 0.3f, 0.7f, 0.7f, 0.3f},
        {0.0863f, std::nextafter(0.0863f, 1.0f), 0.0863f},
        {0.67344344f, 0.67344345f, 1.0f, 1.0f},
        {0.0f, -0.0f, 0.0f},
        {-0.5f, 1.5f, 1.5f, 0.5f},
        {nan, nan, 0.25f, nan, 0.25f},
    };
    for (const std::vector<float>& sequence : sequences)
    {
        vmSaturationStage stage;
        for (std::size_t i = 0; i < sequence.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "sequence starting " << sequence[0] << ", step " << i);
            stage.Update(sequence[i]);
            const vmSaturationStage fresh = Fresh(sequence[i]);
            EXPECT_EQ(Bits(stage.GetDrive()), Bits(fresh.GetDrive()));
            EXPECT_EQ(Bits(stage.GetMakeup()), Bits(fresh.GetMakeup()));
            EXPECT_EQ(Bits(stage.GetFeedback()), Bits(fresh.GetFeedback()));
        }
    }
}
