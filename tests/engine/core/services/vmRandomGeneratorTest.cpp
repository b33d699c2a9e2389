/*
 * Pins the generator to a known sequence, whether it is default-built, reseeded or built with seed
 * 1, then checks its range and that each instance keeps its own state. Draw advances the generator
 * it is given, so the order of calls decides which values are compared.
 */
#include "engine/core/services/vmRandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<int> Draw(vmRandomGenerator& generator, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(generator.Next());
    return values;
}
} // namespace

// The sequence the Windows C runtime's rand() gives without srand (seed 1).
TEST(vmRandomGeneratorTest, ReproducesTheCRuntimeSequence)
{
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    vmRandomGenerator generator;
    EXPECT_EQ(Draw(generator, 8), expected);

    // Eight values have been drawn by now, so equality shows that seeding restarts the sequence.
    generator.Seed(1);
    EXPECT_EQ(Draw(generator, 8), expected);
    vmRandomGenerator seeded(1);
    EXPECT_EQ(Draw(seeded, 8), expected);

    generator.Seed(0);
    EXPECT_EQ(generator.Next(), 38); // 2531011 >> 16
}

TEST(vmRandomGeneratorTest, StaysInRangeAndInstancesAreIndependent)
{
    vmRandomGenerator a(12345), b(12345);
    // Each extreme starts at the opposite end of the range, so only drawn values can bring them to
    // 0 and kRandMax.
    int lowest = vmRandomGenerator::kRandMax, highest = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int value = a.Next();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, vmRandomGenerator::kRandMax);
    // b was not advanced by a.
    vmRandomGenerator fresh(12345);
    EXPECT_EQ(Draw(b, 4), Draw(fresh, 4));
}
