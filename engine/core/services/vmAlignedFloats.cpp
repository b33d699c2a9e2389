/*
 * Allocates float arrays whose start and byte size are both multiples of 16.
 */
#include "engine/core/services/vmAlignedFloats.h"

#include <new>

vmAlignedFloats AllocateAlignedFloats(std::size_t count)
{
    constexpr std::size_t kAlignment = 16;
    // Five floats: (20 + 15) / 16 = 2 units, so 32 bytes. A count of 0 still gets one unit below.
    const std::size_t bytes = (count * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, bytes == 0 ? kAlignment : bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    return vmAlignedFloats(static_cast<float*>(p));
}
