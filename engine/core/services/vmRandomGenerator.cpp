#include "engine/core/services/vmRandomGenerator.h"

int vmRandomGenerator::Next()
{
    // Unsigned arithmetic wraps modulo 2^32, as the 32-bit state of the C runtime does.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}
