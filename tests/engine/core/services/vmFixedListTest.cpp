// The fixed list: order, drop-and-count when full, and walks that survive entries leaving (or arriving)
// from inside the walk, nested walks included.

#include "engine/core/services/vmFixedList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using List = vmFixedList<int, 6>;

std::vector<int> Contents(const List& list)
{
    return std::vector<int>(list.begin(), list.end());
}
} // namespace

TEST(vmFixedList, KeepsOrderDropsAndCountsWhenFullAndCopiesAsValues)
{
    List list;
    for (int value : {10, 11, 12, 13, 14, 15})
        EXPECT_TRUE(list.Add(value));
    EXPECT_TRUE(list.IsFull());
    EXPECT_FALSE(list.Add(16));
    EXPECT_FALSE(list.Add(17));
    EXPECT_EQ(list.GetDroppedCount(), 2);
    EXPECT_EQ(Contents(list), (std::vector<int>{10, 11, 12, 13, 14, 15}));

    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_FALSE(list.RemoveAt(5));
    EXPECT_FALSE(list.RemoveAt(-1));
    EXPECT_EQ(list.Remove(13), 1);
    EXPECT_EQ(list.Remove(99), 0);
    EXPECT_EQ(Contents(list), (std::vector<int>{11, 12, 14, 15}));
    EXPECT_EQ(list.IndexOf(14), 2);
    EXPECT_FALSE(list.Contains(13));

    // Room again after removals; the count of drops stays.
    EXPECT_TRUE(list.Add(16));
    EXPECT_EQ(list.GetDroppedCount(), 2);

    List copy;
    copy.Add(1);
    copy = list;
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Contents(copy), (std::vector<int>{11, 12, 14, 15, 16}));
}

// One entry of five takes another (or itself) out while it is visited: nobody else is skipped, nobody is
// visited twice, and the one taken out is not visited once it has left.
TEST(vmFixedList, RemovalDuringAWalkSkipsAndRepeatsNobody)
{
    struct Case
    {
        int remover;
        int target;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {4, 4}, {0, 4}, {1, 3}, {3, 1}, {4, 0}, {2, 3}, {2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "remover " << c.remover << " target " << c.target);
        List list;
        for (int value = 0; value < 5; ++value)
            list.Add(value);
        std::vector<int> visited;
        list.ForEach(
            [&](int value)
            {
                visited.push_back(value);
                if (value == c.remover)
                    list.Remove(c.target);
            });
        std::vector<int> expected;
        for (int value = 0; value < 5; ++value)
        {
            if (value != c.target || c.target <= c.remover)
                expected.push_back(value);
        }
        EXPECT_EQ(visited, expected);
        EXPECT_FALSE(list.Contains(c.target));
    }
}

// Other changes from inside a walk: several removals, additions (heard only by later walks), a clear, and a
// nested walk of the same list that removes entries under the outer one.
TEST(vmFixedList, WalksStayInStepWithOtherChangesMadeDuringThem)
{
    struct Case
    {
        const char* name;
        std::function<void(List& list, int value)> action;
        std::vector<int> visited;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"two leave, one behind and one ahead",
         [](List& list, int value)
         {
             if (value == 2)
             {
                 list.Remove(1);
                 list.Remove(3);
             }
         },
         {0, 1, 2, 4},
         {0, 2, 4}},
        {"one arrives",
         [](List& list, int value)
         {
             if (value == 1)
                 list.Add(9);
         },
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3, 4, 9}},
        {"one moves to the end",
         [](List& list, int value)
         {
             if (value == 0)
             {
                 list.Remove(2);
                 list.Add(2);
             }
         },
         {0, 1, 3, 4},
         {0, 1, 3, 4, 2}},
        {"cleared",
         [](List& list, int value)
         {
             if (value == 1)
                 list.Clear();
         },
         {0, 1},
         {}},
        {"nested walk removes",
         [](List& list, int value)
         {
             if (value != 1)
                 return;
             list.ForEach(
                 [&list](int inner)
                 {
                     if (inner == 0 || inner == 3)
                         list.Remove(inner);
                 });
         },
         {0, 1, 2, 4},
         {1, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        List list;
        for (int value = 0; value < 5; ++value)
            list.Add(value);
        std::vector<int> visited;
        list.ForEach(
            [&](int value)
            {
                visited.push_back(value);
                c.action(list, value);
            });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(Contents(list), c.after);

        // The next walk sees the list as it is now.
        visited.clear();
        list.ForEach([&](int value) { visited.push_back(value); });
        EXPECT_EQ(visited, c.after);
    }
}
