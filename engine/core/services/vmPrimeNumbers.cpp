/*
 * Sieves the primes into one function-local static table, which every object points into, and
 * finds the nearest one by binary search.
 */
#include "engine/core/services/vmPrimeNumbers.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kPrimeCount = 9592; // primes below 100000

struct PrimeTable
{
    int primes[kPrimeCount];
    int count = 0;

    PrimeTable()
    {
        // Sieve of Eratosthenes over 0..kPrimeLimit-1.
        std::vector<bool> composite(vmPrimeNumbers::kPrimeLimit, false);
        for (int n = 2; n < vmPrimeNumbers::kPrimeLimit; ++n)
        {
            if (composite[n])
                continue;
            if (count < kPrimeCount)
                primes[count++] = n;
            // Smaller multiples of n have a smaller prime factor and are marked already. The
            // square needs long long: from n = 46341 on it no longer fits a 32-bit int.
            for (long long m = static_cast<long long>(n) * n; m < vmPrimeNumbers::kPrimeLimit; m += n)
                composite[static_cast<std::size_t>(m)] = true;
        }
    }
};

const PrimeTable& Table()
{
    static const PrimeTable table;
    return table;
}
} // namespace

vmPrimeNumbers::vmPrimeNumbers() : m_pTable(Table().primes), m_count(Table().count) {}

int vmPrimeNumbers::GetPrime(int index) const
{
    if (index < 0 || index >= m_count)
        return 0;
    return m_pTable[index];
}

int vmPrimeNumbers::FindNearest(int a)
{
    const int first = m_pTable[0];
    const int last = m_pTable[m_count - 1];
    if (a <= first)
        return first;
    if (a >= last)
        return last;
    // Here first < a < last, so there is a prime above a and index i below it with prime[i] <= a.
    const int* pAbove = std::upper_bound(m_pTable, m_pTable + m_count, a);
    const int below = static_cast<int>(pAbove - m_pTable) - 1;
    const int above = below + 1;
    // The strict comparison sends a tie upwards: 9 lies 2 from both 7 and 11 and gives 11, while 8
    // gives 7. A prime is at distance 0 from itself, so it is returned unchanged.
    m_cursor = (a - m_pTable[below] < m_pTable[above] - a) ? below : above;
    return m_pTable[m_cursor];
}
