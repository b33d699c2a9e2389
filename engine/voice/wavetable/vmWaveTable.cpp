/*
 * Keeps a cyclic wave in two copies and completes the back one with its mean correction and
 * wrap-around guards.
 */
#include "engine/voice/wavetable/vmWaveTable.h"

#include <algorithm>

vmWaveTable::vmWaveTable(int pointCount)
    : m_pointCount(std::max(pointCount, 1)),
      m_capacity(m_pointCount), m_copies{std::vector<float>(static_cast<std::size_t>(m_pointCount) + 3, 0.0f),
                                         std::vector<float>(static_cast<std::size_t>(m_pointCount) + 3, 0.0f)}
{
}

void vmWaveTable::SetPointCount(int pointCount)
{
    m_pointCount = std::clamp(pointCount, 1, m_capacity);
}

void vmWaveTable::FinishBack()
{
    const int back = 1 - Front();
    float* data = m_copies[back].data() + 1;
    const int n = m_pointCount;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += data[i];
    m_dcOffset[back] = static_cast<float>(-sum / n);
    // One guard before and two after let a cubic read across the wrap: a b c d is stored as d a b
    // c d a b.
    data[-1] = data[n - 1];
    data[n] = data[0];
    data[n + 1] = data[n > 1 ? 1 : 0];
}
