#pragma once

#include "engine/dsp/filter/CVcfBiquadState.h"
#include "engine/dsp/filter/vmFilterCoeffsButterworth.h"

#include <xmmintrin.h>

// One step of a biquad section in every lane of V (__m128, or __m256 in the AVX form): the operations in
// the order every form of the kernel keeps, so that the forms agree bit for bit. c0..c3: the coefficients.
template <class V>
[[gnu::always_inline]] inline void BiquadSectionStep(V& x1, V& x2, V& y1, V& y2, const V& c0, const V& c1,
                                                     const V& c2, const V& c3, const V& x)
{
    const V history = x2 * c0 + x1 * c1 + y2 * c3;
    const V y = history + y1 * c2 + x * c0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
}

// The biquad quads (CVcfBiquadState) of up to four filter channels turned on their side: register k of each
// field holds lane k of every channel's quad, one channel per SSE lane. One channel's frames wait on each
// other through the resonance feedback; four channels in the lanes share that wait instead of each waiting
// in turn. Each lane computes exactly what vmBiquadQuadSse computes for it (the same operations in the same
// order, with the block's flush-to-zero mode), so the two agree bit for bit.
//
// A local of the kernel on the audio thread: loaded from the channels' states before a tick and saved into
// them after it. Inputs and outputs are vectors across the channels (lane v: channel v).
class vmBiquadQuadLanes
{
public:
    static constexpr int kLanes = 4;

    // states: one per lane; lanes past count read the first one's (their results are never saved).
    vmBiquadQuadLanes(CVcfBiquadState* const* states, int count)
    {
        const CVcfBiquadState* s[kLanes];
        for (int v = 0; v < kLanes; ++v)
            s[v] = states[v < count ? v : 0];
        Transpose(s[0]->x1, s[1]->x1, s[2]->x1, s[3]->x1, m_x1);
        Transpose(s[0]->x2, s[1]->x2, s[2]->x2, s[3]->x2, m_x2);
        Transpose(s[0]->y1, s[1]->y1, s[2]->y1, s[3]->y1, m_y1);
        Transpose(s[0]->y2, s[1]->y2, s[2]->y2, s[3]->y2, m_y2);
        Transpose(s[0]->c0, s[1]->c0, s[2]->c0, s[3]->c0, m_c[0]);
        Transpose(s[0]->c1, s[1]->c1, s[2]->c1, s[3]->c1, m_c[1]);
        Transpose(s[0]->c2, s[1]->c2, s[2]->c2, s[3]->c2, m_c[2]);
        Transpose(s[0]->c3, s[1]->c3, s[2]->c3, s[3]->c3, m_c[3]);
    }

    void Save(CVcfBiquadState* const* states, int count) const
    {
        SaveField(m_x1, states, count, &CVcfBiquadState::x1);
        SaveField(m_x2, states, count, &CVcfBiquadState::x2);
        SaveField(m_y1, states, count, &CVcfBiquadState::y1);
        SaveField(m_y2, states, count, &CVcfBiquadState::y2);
        SaveField(m_c[0], states, count, &CVcfBiquadState::c0);
        SaveField(m_c[1], states, count, &CVcfBiquadState::c1);
        SaveField(m_c[2], states, count, &CVcfBiquadState::c2);
        SaveField(m_c[3], states, count, &CVcfBiquadState::c3);
    }

    // The coefficient rows of each lane (rowsV[k]: the row of section k of lane V's channel), as
    // vmBiquadQuadSse::SetCoefficients takes them for one channel.
    void SetCoefficients(const vmBiquadCoeffs* const* rows0, const vmBiquadCoeffs* const* rows1,
                         const vmBiquadCoeffs* const* rows2, const vmBiquadCoeffs* const* rows3)
    {
        for (int k = 0; k < kLanes; ++k)
        {
            __m128 c0 = _mm_load_ps(&rows0[k]->c0);
            __m128 c1 = _mm_load_ps(&rows1[k]->c0);
            __m128 c2 = _mm_load_ps(&rows2[k]->c0);
            __m128 c3 = _mm_load_ps(&rows3[k]->c0);
            _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
            m_c[0][k] = c0;
            m_c[1][k] = c1;
            m_c[2][k] = c2;
            m_c[3][k] = c3;
        }
    }

    // Sections 0 and 2 take l, 1 and 3 take r (vmBiquadQuadSse::StepSame in every lane).
    [[gnu::always_inline]] void StepSame(__m128 l, __m128 r)
    {
        const __m128 x[kLanes] = {l, r, l, r};
        Step(x);
    }
    // Sections 0 and 1 take l and r, 2 and 3 the outputs of 0 and 1 of the previous step.
    [[gnu::always_inline]] void StepPipelined(__m128 l, __m128 r)
    {
        const __m128 x[kLanes] = {l, r, m_y1[0], m_y1[1]};
        Step(x);
    }
    // Section k's output of the last step, per lane.
    __m128 Out(int k) const { return m_y1[k]; }

    // Turns four rows (one per lane) into four vectors (one per field index).
    static void Transpose(const float* r0, const float* r1, const float* r2, const float* r3, __m128* out)
    {
        __m128 a = _mm_load_ps(r0), b = _mm_load_ps(r1), c = _mm_load_ps(r2), d = _mm_load_ps(r3);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
    }

private:
    // The eight-lane form loads its registers from these and stores them back.
    friend class vmBiquadQuadLanesAvx;
    using Field = float (CVcfBiquadState::*)[kLanes];

    // Every lane kernel saves eight fields at the end of each tick: the rows go straight from the registers
    // to the states, as an array indexed in a loop sent them through memory first.
    [[gnu::always_inline]] static void SaveField(const __m128* field, CVcfBiquadState* const* states,
                                                 int count, Field pMember)
    {
        __m128 a = field[0], b = field[1], c = field[2], d = field[3];
        _MM_TRANSPOSE4_PS(a, b, c, d);
        if (count > 0)
            _mm_store_ps(states[0]->*pMember, a);
        if (count > 1)
            _mm_store_ps(states[1]->*pMember, b);
        if (count > 2)
            _mm_store_ps(states[2]->*pMember, c);
        if (count > 3)
            _mm_store_ps(states[3]->*pMember, d);
    }

    [[gnu::always_inline]] void Step(const __m128* x)
    {
        // Unrolled, so that the state stays in registers rather than in an array in memory.
#pragma GCC unroll 4
        for (int k = 0; k < kLanes; ++k)
            BiquadSectionStep(m_x1[k], m_x2[k], m_y1[k], m_y2[k], m_c[0][k], m_c[1][k], m_c[2][k], m_c[3][k],
                              x[k]);
    }

    __m128 m_x1[kLanes];
    __m128 m_x2[kLanes];
    __m128 m_y1[kLanes];
    __m128 m_y2[kLanes];
    // m_c[j][k]: coefficient cj of section k, per lane.
    __m128 m_c[kLanes][kLanes];
};
