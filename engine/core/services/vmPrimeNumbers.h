#pragma once

// All 9592 primes below 100000 in ascending order, and a lookup of the prime nearest to a number, used to
// pick delay lengths that share no factors (the reverb). The table is shared by every instance and built
// once, on the first construction (thread-safe); each vmPrimeNumbers object keeps its own cursor. A service
// of the environment, used on the thread that builds or resizes the delays.
class vmPrimeNumbers
{
public:
    static constexpr int kPrimeLimit = 100000;

    vmPrimeNumbers();

    // The prime nearest to a (a tie goes to the larger one), and the cursor moves to its index. At or below
    // 2 the result is 2, at or above the largest prime it is that prime; the cursor then stays where it was.
    int FindNearest(int a);

    int GetCount() const { return m_count; }
    const int* GetTable() const { return m_pTable; }
    int GetCursor() const { return m_cursor; }
    // The prime at an index, or 0 outside the table.
    int GetPrime(int index) const;

private:
    const int* m_pTable;
    int m_count;
    int m_cursor = 0;
};
