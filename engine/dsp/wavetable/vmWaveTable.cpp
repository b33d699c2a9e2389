/*
 * Allocates both copies of a table and completes a rebuilt one before it is published.
 */
#include "engine/dsp/wavetable/vmWaveTable.h"

#include <algorithm>

vmWaveTable::vmWaveTable(int pointCount) : m_pointCount(std::max(pointCount, 1))
{
    // The points and the three guards.
    for (std::vector<float>& copy : m_copies)
        copy.assign(static_cast<std::size_t>(m_pointCount) + 3, 0.0f);
}

void vmWaveTable::FinishBack()
{
    const int back = 1 - Front();
    // Skips the front guard, so that data[-1] is valid.
    float* data = m_copies[back].data() + 1;
    const int n = m_pointCount;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += data[i];
    m_dcOffset[back] = static_cast<float>(-sum / n);
    data[-1] = data[n - 1];
    data[n] = data[0];
    // A table of one point has no data[1] and repeats data[0].
    data[n + 1] = data[n > 1 ? 1 : 0];
}
