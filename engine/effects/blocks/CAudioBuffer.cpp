/*
 * Keeps both positions inside the logical size, which may be smaller than the allocation.
 */
#include "engine/effects/blocks/CAudioBuffer.h"

#include <algorithm>

CAudioBuffer::CAudioBuffer(int size)
{
    Resize(size);
}

void CAudioBuffer::Resize(int size)
{
    // A ring of no samples could not be written: one sample is the least.
    size = std::max(1, size);
    if (size == m_size)
        return;
    m_pData = std::make_unique<float[]>(static_cast<std::size_t>(size));
    m_allocated = size;
    m_size = size;
    m_write = 0;
    m_read = 0;
    m_lastRead = 0.0f;
}

void CAudioBuffer::Clear(int size)
{
    if (size > 0)
        m_size = std::min(size, m_allocated);
    std::fill(m_pData.get(), m_pData.get() + m_size, 0.0f);
    m_write = 0;
    if (m_read >= m_size)
        m_read = 0;
}

void CAudioBuffer::SetReadOffset(int offset)
{
    // The remainder is smaller than the size either way, so one correction is enough: size 100,
    // write position 10 and offset -30 give -20, which wraps to 80.
    int read = m_write + offset % m_size;
    if (read < 0)
        read += m_size;
    else if (read >= m_size)
        read -= m_size;
    m_read = read;
}
