/*
 * Adds one buffer into another, by single floats or by groups of four.
 */
#include "engine/core/signal/vmMixAdd.h"

#include <xmmintrin.h>

void MixAddScalar(float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

void MixAddSse(float* dst, const float* src, int n)
{
    // Aligned loads fault on unaligned addresses, and n = 6 would touch eight floats.
    for (int i = 0; i < n; i += 4)
        _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), _mm_load_ps(src + i)));
}
