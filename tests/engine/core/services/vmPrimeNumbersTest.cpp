/*
 * Checks the prime table against an independent trial division, then the search for the nearest
 * prime and the cursor it moves. The table test proves completeness by combining the exact count
 * with ascending order and primality. The search test runs its cases in sequence on one object, so
 * the cursor left by one case is the starting state of the next.
 */
#include "engine/core/services/vmPrimeNumbers.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Trial division up to the square root: for 99991 the last divisor tried is 316, so d * d stays
// far from overflow.
bool IsPrime(int n)
{
    if (n < 2)
        return false;
    for (int d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
            return false;
    }
    return true;
}
} // namespace

TEST(vmPrimeNumbersTest, TableHoldsEveryPrimeBelow100000)
{
    const vmPrimeNumbers primes;
    ASSERT_EQ(primes.GetCount(), 9592);
    EXPECT_EQ(primes.GetCursor(), 0);
    const int* pTable = primes.GetTable();
    EXPECT_EQ(pTable[0], 2);
    EXPECT_EQ(pTable[primes.GetCount() - 1], 99991);
    // Ascending primes, and as many as there are: so none is missing.
    for (int i = 0; i < primes.GetCount(); ++i)
    {
        ASSERT_TRUE(IsPrime(pTable[i])) << pTable[i];
        if (i > 0)
        {
            ASSERT_LT(pTable[i - 1], pTable[i]);
        }
    }
    // An index just outside either end yields 0, which is no prime, instead of reading past the
    // table.
    EXPECT_EQ(primes.GetPrime(-1), 0);
    EXPECT_EQ(primes.GetPrime(primes.GetCount()), 0);
}

TEST(vmPrimeNumbersTest, FindNearestAndCursor)
{
    struct Case
    {
        int a;
        int expected;
        int cursorAfter; // -1: unchanged
    };
    // Ties go to the larger prime; at or beyond the ends the cursor stays put.
    const Case cases[] = {
        {12, 13, 5},
        {10, 11, 4},
        {1, 2, -1},
        {2, 2, -1},
        {-7, 2, -1},
        {INT_MIN, 2, -1},
        {3, 3, 1},
        {14, 13, 5},
        {4, 5, 2},
        {99990, 99991, 9591},
        {99991, 99991, -1},
        {100000, 99991, -1},
        {INT_MAX, 99991, -1},
        {99988, 99989, 9590},
    };
    vmPrimeNumbers primes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        // Taken before the search, since an unchanged cursor means the previous case's value: {1,
        // 2, -1} follows {10, 11, 4} and must leave 4, not 0.
        const int cursorBefore = primes.GetCursor();
        EXPECT_EQ(primes.FindNearest(c.a), c.expected);
        EXPECT_EQ(primes.GetCursor(), c.cursorAfter < 0 ? cursorBefore : c.cursorAfter);
        if (c.cursorAfter >= 0)
        {
            EXPECT_EQ(primes.GetPrime(primes.GetCursor()), c.expected);
        }
    }
}
