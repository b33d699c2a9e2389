#pragma once

#include <xmmintrin.h>

// Switches the SSE unit to flush-to-zero for its lifetime and gives the caller back its own mode at the end.
// The four-lane kernels use it instead of testing every value for a denormal: a recursive filter decaying
// into the denormal range would otherwise run many times slower. Audio thread, around a block of work.
class vmFlushToZeroGuard
{
public:
    vmFlushToZeroGuard() : m_savedCsr(_mm_getcsr()) { _mm_setcsr(m_savedCsr | _MM_FLUSH_ZERO_ON); }
    ~vmFlushToZeroGuard() { _mm_setcsr(m_savedCsr); }

    vmFlushToZeroGuard(const vmFlushToZeroGuard&) = delete;
    vmFlushToZeroGuard& operator=(const vmFlushToZeroGuard&) = delete;

private:
    unsigned int m_savedCsr;
};
