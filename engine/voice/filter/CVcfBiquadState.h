#pragma once

#include "engine/voice/filter/vmFilterCoeffsButterworth.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// Four independent biquad sections, one per lane: the left and right side of a filter's first stage
// (lanes 0 and 1) and of its second stage (lanes 2 and 3). Each lane computes
//     y = y1 c2 + y2 c3 + x2 c0 + x1 c1 + x c0
// in this order, in the scalar and in the four-lane form alike, so the two agree to rounding.
//
// Plain data, 16-byte aligned, owned by value by a filter channel; touched by the audio thread only (and
// cleared under the program lock).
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

    // p: the four section inputs on entry, their outputs on return.
    void Step(float* p)
    {
        for (int k = 0; k < 4; ++k)
        {
            const float x = p[k];
            float y = m_s.y1[k] * m_s.c2[k] + m_s.y2[k] * m_s.c3[k] + m_s.x2[k] * m_s.c0[k] +
                      m_s.x1[k] * m_s.c1[k] + x * m_s.c0[k];
            // Without the processor's flush-to-zero a decaying tail would crawl through denormals.
            std::uint32_t bits;
            std::memcpy(&bits, &y, sizeof(bits));
            if ((bits & 0x7f800000u) == 0)
                y = 0.0f;
            m_s.x2[k] = m_s.x1[k];
            m_s.x1[k] = x;
            m_s.y2[k] = m_s.y1[k];
            m_s.y1[k] = y;
            p[k] = y;
        }
    }

private:
    CVcfBiquadState m_s;
};

// The four-lane form relies on the block's flush-to-zero mode (set by the audio block's float-mode guard)
// instead of testing each value.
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

    void Step(float* p)
    {
        const __m128 x = _mm_load_ps(p);
        __m128 y = _mm_mul_ps(m_y1, m_c2);
        y = _mm_add_ps(y, _mm_mul_ps(m_y2, m_c3));
        y = _mm_add_ps(y, _mm_mul_ps(m_x2, m_c0));
        y = _mm_add_ps(y, _mm_mul_ps(m_x1, m_c1));
        y = _mm_add_ps(y, _mm_mul_ps(x, m_c0));
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        _mm_store_ps(p, y);
    }

private:
    __m128 m_x1;
    __m128 m_x2;
    __m128 m_y1;
    __m128 m_y2;
    __m128 m_c0;
    __m128 m_c1;
    __m128 m_c2;
    __m128 m_c3;
};
