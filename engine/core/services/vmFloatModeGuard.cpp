#include "engine/core/services/vmFloatModeGuard.h"

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#define VM_HAS_MXCSR 1
#endif

vmFloatModeGuard::vmFloatModeGuard()
{
#ifdef VM_HAS_MXCSR
    m_savedMode = _mm_getcsr();
    // Processors before the Pentium 4 fault on the denormals-are-zero bit; every x86_64 processor has it.
    _mm_setcsr(m_savedMode | kFlushToZero | kDenormalsAreZero);
#endif
}

vmFloatModeGuard::~vmFloatModeGuard()
{
#ifdef VM_HAS_MXCSR
    _mm_setcsr(m_savedMode);
#endif
}
