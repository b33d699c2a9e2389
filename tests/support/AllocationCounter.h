#pragma once
// Counts the heap allocations the calling thread makes while a counter is alive: malloc, calloc, realloc,
// the aligned allocators and every operator new (which allocates through malloc). Linked into the unit test
// binary only. In sanitizer builds the sanitizer's allocation hook does the counting.

#include <cstddef>

namespace testsupport
{
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations by this thread since the counter was made.
    long GetCount() const;
    // The largest of them in bytes (since the newest counter was made, when counters nest).
    std::size_t GetLargestSize() const;

private:
    long m_start;
};
} // namespace testsupport
