#pragma once

#include "engine/dsp/filter/vmBiquadQuadLanes.h"

#include <immintrin.h>

// Compiled for AVX whatever the build's own target: the caller checks the processor first (WideLanesAvx).
#define VM_AVX [[gnu::always_inline, gnu::target("avx")]] inline

// The quads of vmBiquadQuadLanes, two sections to a 256-bit register: the low half holds section 0 (or 2) of
// four channels, the high half section 1 (or 3), so the left and the right side of four channels step in
// one instruction where the four-lane form needs two. Each lane computes exactly what vmBiquadQuadLanes
// computes for it (the same operations in the same order; AVX adds no fused multiply-add), so the two agree
// bit for bit.
//
// A local of the kernel on the audio thread, filled from a vmBiquadQuadLanes and stored back into it.
class vmBiquadQuadLanesAvx
{
public:
    static constexpr int kPairs = 2;

    VM_AVX static __m256 Join(__m128 low, __m128 high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }
    VM_AVX static __m128 Low(__m256 v) { return _mm256_castps256_ps128(v); }
    VM_AVX static __m128 High(__m256 v) { return _mm256_extractf128_ps(v, 1); }

    VM_AVX explicit vmBiquadQuadLanesAvx(const vmBiquadQuadLanes& quads)
    {
        for (int p = 0; p < kPairs; ++p)
        {
            m_x1[p] = Join(quads.m_x1[2 * p], quads.m_x1[2 * p + 1]);
            m_x2[p] = Join(quads.m_x2[2 * p], quads.m_x2[2 * p + 1]);
            m_y1[p] = Join(quads.m_y1[2 * p], quads.m_y1[2 * p + 1]);
            m_y2[p] = Join(quads.m_y2[2 * p], quads.m_y2[2 * p + 1]);
        }
        LoadCoefficients(quads);
    }

    // After quads.SetCoefficients.
    VM_AVX void LoadCoefficients(const vmBiquadQuadLanes& quads)
    {
        for (int j = 0; j < vmBiquadQuadLanes::kLanes; ++j)
            for (int p = 0; p < kPairs; ++p)
                m_c[j][p] = Join(quads.m_c[j][2 * p], quads.m_c[j][2 * p + 1]);
    }

    // The state back into quads (for its Save).
    VM_AVX void Store(vmBiquadQuadLanes& quads) const
    {
        for (int p = 0; p < kPairs; ++p)
        {
            StorePair(m_x1[p], quads.m_x1 + 2 * p);
            StorePair(m_x2[p], quads.m_x2 + 2 * p);
            StorePair(m_y1[p], quads.m_y1 + 2 * p);
            StorePair(m_y2[p], quads.m_y2 + 2 * p);
        }
    }

    // in: left in the low half, right in the high half (vmBiquadQuadLanes::StepSame and StepPipelined).
    VM_AVX void StepSame(__m256 in)
    {
        const __m256 x[kPairs] = {in, in};
        Step(x);
    }
    VM_AVX void StepPipelined(__m256 in)
    {
        const __m256 x[kPairs] = {in, m_y1[0]};
        Step(x);
    }
    // Sections 2p (low half) and 2p + 1 (high half) of the last step.
    VM_AVX __m256 Out(int p) const { return m_y1[p]; }

private:
    VM_AVX static void StorePair(__m256 v, __m128* pair)
    {
        pair[0] = Low(v);
        pair[1] = High(v);
    }

    VM_AVX void Step(const __m256* x)
    {
#pragma GCC unroll 2
        for (int p = 0; p < kPairs; ++p)
            BiquadSectionStep(m_x1[p], m_x2[p], m_y1[p], m_y2[p], m_c[0][p], m_c[1][p], m_c[2][p], m_c[3][p],
                              x[p]);
    }

    __m256 m_x1[kPairs];
    __m256 m_x2[kPairs];
    __m256 m_y1[kPairs];
    __m256 m_y2[kPairs];
    // m_c[j][p]: coefficient cj of sections 2p and 2p + 1.
    __m256 m_c[vmBiquadQuadLanes::kLanes][kPairs];
};

// a where mask (a comparison's result) is set, b elsewhere. Not _mm256_blendv_ps: compiled for AVX without
// AVX2, the compiler turns that into a test and a branch per lane.
VM_AVX __m256 SelectLanesAvx(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// SoftClipLanes (vmFilterCurves.h) in eight lanes, bit for bit, on the magnitude: the parabola of the
// negative side is the positive side's mirrored (SoftClip(-x) is exactly -SoftClip(x): negation is exact
// and rounding is symmetric), so one parabola and the sign put back serve both. magnitude: |x|.
VM_AVX __m256 SoftClipLanesAvx(__m256 x, __m256 magnitude)
{
    const __m256 linear = _mm256_cmp_ps(magnitude, _mm256_set1_ps(0.9f), _CMP_LE_OS);
    // Most frames of most sounds stay in the linear range in every lane.
    if (_mm256_movemask_ps(linear) == 0xFF)
        return x;
    const __m256 parabola =
        _mm256_sub_ps(_mm256_mul_ps(magnitude, _mm256_sub_ps(_mm256_set1_ps(5.5f),
                                                             _mm256_mul_ps(_mm256_set1_ps(2.5f), magnitude))),
                      _mm256_set1_ps(2.025f));
    const __m256 rail = _mm256_cmp_ps(magnitude, _mm256_set1_ps(1.1f), _CMP_GE_OS);
    const __m256 bent = SelectLanesAvx(rail, _mm256_set1_ps(1.0f), parabola);
    const __m256 sign = _mm256_and_ps(x, _mm256_set1_ps(-0.0f));
    return SelectLanesAvx(linear, x, _mm256_xor_ps(bent, sign));
}
VM_AVX __m256 SoftClipLanesAvx(__m256 x)
{
    return SoftClipLanesAvx(x, _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x));
}

// Whether this processor (and its operating system) runs the AVX forms.
inline bool WideLanesAvx()
{
    return __builtin_cpu_supports("avx");
}
