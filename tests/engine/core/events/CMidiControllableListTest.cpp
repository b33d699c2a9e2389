// The fixed listener list: each object once, moved to the end on a second Add, 128 at most.

#include "engine/core/events/CMidiControllableList.h"

#include "engine/core/events/CMidiControllable.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CMidiControllableList, AddMovesToTheEndRemoveKeepsOrderAndTheListHolds128)
{
    std::vector<CMidiControllable> objects(130);
    CMidiControllableList list;
    list.Add(&objects[0]);
    list.Add(&objects[1]);
    list.Add(&objects[2]);
    list.Add(&objects[0]);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Get(0), &objects[1]);
    EXPECT_EQ(list.Get(2), &objects[0]);
    EXPECT_EQ(list.Get(3), nullptr);

    list.Remove(&objects[2]);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Get(0), &objects[1]);
    EXPECT_EQ(list.Get(1), &objects[0]);

    list.Clear();
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE(list.Add(&objects[i]));
    EXPECT_FALSE(list.Add(&objects[128]));
    EXPECT_FALSE(list.Contains(&objects[128]));
    // A listed object may still move to the end of a full list.
    EXPECT_TRUE(list.Add(&objects[5]));
    EXPECT_EQ(list.Get(127), &objects[5]);
    EXPECT_FALSE(list.Add(nullptr));
}
