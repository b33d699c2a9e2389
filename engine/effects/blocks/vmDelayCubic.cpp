#include "engine/effects/blocks/vmDelayCubic.h"

#include <algorithm>

void vmDelayCubic::Init(int n)
{
    m_size = std::max(4, n);
    m_data.assign(static_cast<std::size_t>(m_size) + 4, 0.0f);
    m_wrap = m_size;
    m_write = 4;
}

void vmDelayCubic::Reserve(int n)
{
    m_data.reserve(static_cast<std::size_t>(std::max(4, n)) + 4);
}

void vmDelayCubic::Clear()
{
    std::fill(m_data.begin(), m_data.end(), 0.0f);
    m_write = 4;
}

void vmDelayCubic::SetLength(int m)
{
    m_wrap = std::max(1, std::min(m_size, m));
    Clear();
}

void vmDelayCubic::SetRingLength(int m)
{
    const int wrap = std::max(1, std::min(m_size, m));
    if (wrap > m_wrap)
        std::fill(m_data.begin() + m_wrap, m_data.begin() + wrap, 0.0f);
    m_wrap = wrap;
}

float vmDelayCubic::Cycle(float x)
{
    // A position beyond a shortened wrap point wraps at once (the test is >=, never ==).
    if (m_write >= m_wrap)
        m_write = 0;
    const float out = m_data[m_write];
    m_data[m_write] = x;
    ++m_write;
    return out;
}

float vmDelayCubic::Push(float x, float delay)
{
    const int end = m_size + 4;
    if (m_write >= end)
    {
        std::copy(m_data.begin() + m_size, m_data.begin() + end, m_data.begin());
        m_write = 4;
    }
    m_data[m_write++] = x;

    delay = std::max(1.0f, std::min(delay, static_cast<float>(m_size - 3)));
    const int whole = static_cast<int>(delay);
    const float t = 1.0f - (delay - static_cast<float>(whole));
    // Index i and i + n hold the same sample. With a delay below 2 the fourth point lies one past the newest
    // sample (its weight is then 0): it is read from the ring rather than past the end.
    auto at = [this, end](int index)
    { return m_data[index < 0 ? index + m_size : (index >= end ? index - m_size : index)]; };
    const int p = m_write;
    const float y0 = at(p - whole - 2);
    const float y1 = at(p - whole - 1);
    const float y2 = at(p - whole);
    const float y3 = at(p - whole + 1);
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}
