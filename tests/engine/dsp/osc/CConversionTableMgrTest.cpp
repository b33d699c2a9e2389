/*
 * Checks that the manager gives a conversion table for slot 0 and null for the other indices
 * tried, and that the table rises along a half sine.
 */
#include "engine/dsp/osc/CConversionTableMgr.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CConversionTableMgr, OnlyTheTriangleToSineSlotHoldsATable)
{
    CConversionTableMgr manager;
    const CConversionTable* sine = manager.GetTable(CConversionTableMgr::kTri2Sine);
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(manager.GetTable(0), sine);
    for (int index : {-1, 1, 3, 9, 10, 1000})
    {
        EXPECT_EQ(manager.GetTable(index), nullptr) << index;
        EXPECT_EQ(manager.GetTable(index), nullptr) << index; // and stays empty
    }
}

TEST(CConversionTableMgr, TriangleToSineCoversHalfASinePeriod)
{
    CConversionTableTri2Sine table;
    EXPECT_FLOAT_EQ(table[0], -1.0f);
    EXPECT_NEAR(table[4096], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(table[8192], 1.0f);
    // Index i stands for the angle (i / 8192 - 0.5) pi, so 4096 gives 0 and 8192 gives pi / 2.
    for (int i = 0; i < CConversionTable::kSize; i += 97)
        EXPECT_NEAR(table[i], std::sin((i / 8192.0 - 0.5) * 3.14159265358979323846), 1e-6) << i;
    for (int i = 1; i < CConversionTable::kSize; ++i)
        ASSERT_GE(table[i], table[i - 1]) << i;
}
