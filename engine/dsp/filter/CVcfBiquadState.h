#pragma once

#include "engine/dsp/filter/vmFilterCoeffsButterworth.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// Four independent biquad sections, one per lane: the left and right side of a filter's first stage
// (lanes 0 and 1) and of its second stage (lanes 2 and 3). Each lane computes
//     y = (((x2 c0 + x1 c1) + y2 c3) + y1 c2) + x c0
// in this order, in the scalar and in the four-lane form alike, so the two agree to rounding. The new
// input's term comes last: through the resonance feedback and the pipelined second stage it is what the
// next frames wait for.
//
// Plain data, 16-byte aligned, owned by value by a filter channel; touched by the audio thread only (and
// cleared under the program lock). y1 doubles as the pipeline between the stages: after a step it holds the
// outputs the next step feeds on.
struct alignas(16) CVcfBiquadState
{
    float x1[4];
    float x2[4];
    float y1[4];
    float y2[4];
    float c0[4];
    float c1[4];
    float c2[4];
    float c3[4];

    void Clear() { std::memset(this, 0, sizeof(*this)); }
};

// The sections as the kernels run them: loaded from the state before a run of frames and saved after, so
// the per-frame work stays in registers. Two forms with the same interface, chosen once per tick.
//   StepSame(l, r):     lanes get (l, r, l, r): one input through both stages side by side.
//   StepPipelined(l, r): lanes get (l, r, out0, out1): the first stage's outputs of the previous frame
//                        enter the second stage, which so runs one sample behind the first.
//   Out(k):             lane k's output of the last step.
class vmBiquadQuadScalar
{
public:
    explicit vmBiquadQuadScalar(const CVcfBiquadState& s) { std::memcpy(&m_s, &s, sizeof(m_s)); }
    void Save(CVcfBiquadState& s) const { std::memcpy(&s, &m_s, sizeof(m_s)); }

    // Lane k takes entry k.
    void SetCoefficients(const vmBiquadCoeffs& e0, const vmBiquadCoeffs& e1, const vmBiquadCoeffs& e2,
                         const vmBiquadCoeffs& e3)
    {
        const vmBiquadCoeffs* entries[4] = {&e0, &e1, &e2, &e3};
        for (int k = 0; k < 4; ++k)
        {
            m_s.c0[k] = entries[k]->c0;
            m_s.c1[k] = entries[k]->c1;
            m_s.c2[k] = entries[k]->c2;
            m_s.c3[k] = entries[k]->c3;
        }
    }

    void StepSame(float l, float r)
    {
        const float x[4] = {l, r, l, r};
        Step(x);
    }
    void StepPipelined(float l, float r)
    {
        const float x[4] = {l, r, m_s.y1[0], m_s.y1[1]};
        Step(x);
    }
    float Out(int k) const { return m_s.y1[k]; }

private:
    void Step(const float* x)
    {
        for (int k = 0; k < 4; ++k)
        {
            float y = (((m_s.x2[k] * m_s.c0[k] + m_s.x1[k] * m_s.c1[k]) + m_s.y2[k] * m_s.c3[k]) +
                       m_s.y1[k] * m_s.c2[k]) +
                      x[k] * m_s.c0[k];
            // Without the processor's flush-to-zero a decaying tail would crawl through denormals.
            std::uint32_t bits;
            std::memcpy(&bits, &y, sizeof(bits));
            if ((bits & 0x7f800000u) == 0)
                y = 0.0f;
            m_s.x2[k] = m_s.x1[k];
            m_s.x1[k] = x[k];
            m_s.y2[k] = m_s.y1[k];
            m_s.y1[k] = y;
        }
    }

    CVcfBiquadState m_s;
};

// The four-lane form relies on the block's flush-to-zero mode (set by the audio block's float-mode guard)
// instead of testing each value. Inputs are packed in registers, never through memory, so no store has to
// be forwarded into a wider load on the per-frame path.
class vmBiquadQuadSse
{
public:
    explicit vmBiquadQuadSse(const CVcfBiquadState& s)
        : m_x1(_mm_load_ps(s.x1)), m_x2(_mm_load_ps(s.x2)), m_y1(_mm_load_ps(s.y1)), m_y2(_mm_load_ps(s.y2)),
          m_c0(_mm_load_ps(s.c0)), m_c1(_mm_load_ps(s.c1)), m_c2(_mm_load_ps(s.c2)), m_c3(_mm_load_ps(s.c3))
    {
    }
    void Save(CVcfBiquadState& s) const
    {
        _mm_store_ps(s.x1, m_x1);
        _mm_store_ps(s.x2, m_x2);
        _mm_store_ps(s.y1, m_y1);
        _mm_store_ps(s.y2, m_y2);
        _mm_store_ps(s.c0, m_c0);
        _mm_store_ps(s.c1, m_c1);
        _mm_store_ps(s.c2, m_c2);
        _mm_store_ps(s.c3, m_c3);
    }

    // The entries are rows {c0, c1, c2, c3}; the lanes want columns.
    void SetCoefficients(const vmBiquadCoeffs& e0, const vmBiquadCoeffs& e1, const vmBiquadCoeffs& e2,
                         const vmBiquadCoeffs& e3)
    {
        m_c0 = _mm_load_ps(&e0.c0);
        m_c1 = _mm_load_ps(&e1.c0);
        m_c2 = _mm_load_ps(&e2.c0);
        m_c3 = _mm_load_ps(&e3.c0);
        _MM_TRANSPOSE4_PS(m_c0, m_c1, m_c2, m_c3);
    }

    void StepSame(float l, float r)
    {
        const __m128 lr = _mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r));
        Step(_mm_movelh_ps(lr, lr));
    }
    void StepPipelined(float l, float r)
    {
        const __m128 lr = _mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r));
        Step(_mm_movelh_ps(lr, m_y1));
    }
    float Out(int k) const
    {
        switch (k)
        {
        case 0:
            return _mm_cvtss_f32(m_y1);
        case 1:
            return _mm_cvtss_f32(_mm_shuffle_ps(m_y1, m_y1, _MM_SHUFFLE(1, 1, 1, 1)));
        case 2:
            return _mm_cvtss_f32(_mm_movehl_ps(m_y1, m_y1));
        default:
            return _mm_cvtss_f32(_mm_shuffle_ps(m_y1, m_y1, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }

private:
    void Step(__m128 x)
    {
        const __m128 history =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m_x2, m_c0), _mm_mul_ps(m_x1, m_c1)), _mm_mul_ps(m_y2, m_c3));
        const __m128 y = _mm_add_ps(_mm_add_ps(history, _mm_mul_ps(m_y1, m_c2)), _mm_mul_ps(x, m_c0));
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
    }

    __m128 m_x1;
    __m128 m_x2;
    __m128 m_y1;
    __m128 m_y2;
    __m128 m_c0;
    __m128 m_c1;
    __m128 m_c2;
    __m128 m_c3;
};
