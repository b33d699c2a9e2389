#pragma once
// Float arrays on 16-byte boundaries for the four-lane kernels, owned through a unique_ptr. Allocated at
// construction or on a sample-rate change, never per tick.

#include <cstddef>
#include <cstdlib>
#include <memory>

struct vmAlignedFree
{
    void operator()(float* p) const { std::free(p); }
};
using vmAlignedFloats = std::unique_ptr<float[], vmAlignedFree>;

// count floats, the size rounded up to whole 16-byte units as aligned_alloc asks. Throws std::bad_alloc
// rather than handing back null: callers fill the array at once.
vmAlignedFloats AllocateAlignedFloats(std::size_t count);
