#include "engine/core/services/vmAlignedFloats.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(vmAlignedFloats, EveryCountIsAlignedAndWritable)
{
    // Counts that are not whole 16-byte units are rounded up inside; all of them must be writable.
    for (std::size_t count :
         {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{44}, std::size_t{393217}})
    {
        vmAlignedFloats values = AllocateAlignedFloats(count);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.get()) % 16, 0u) << count;
        for (std::size_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(i);
        EXPECT_EQ(values[count - 1], static_cast<float>(count - 1));
    }
}
