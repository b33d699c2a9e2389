#pragma once
// One single-cycle table of a custom wave: n points with wrap-around guard points (data[-1] = data[n - 1],
// data[n] = data[0], data[n + 1] = data[1]) and the table's DC offset (minus the mean of its points). A mip
// level also carries its band limit (the highest fundamental in Hz it serves), its link to the level of the
// next lower band limit (itself for the first level) and the fade factor for cross-fading towards it.
//
// The audio thread reads a level while the wave's owner rebuilds it, so the storage has two copies: a
// rebuild writes the back copy (BackData, FinishBack) and Publish makes it the one readers see. Readers
// (GetSample, GetData, GetDcOffset) belong inside a block or under the program lock; the build side to the
// one thread that rebuilds the wave.

#include <atomic>
#include <vector>

class vmWaveTable
{
public:
    explicit vmWaveTable(int pointCount);
    vmWaveTable(const vmWaveTable&) = delete;
    vmWaveTable& operator=(const vmWaveTable&) = delete;

    int GetPointCount() const { return m_pointCount; }

    // Published copy: data[0..n-1] plus the guards at -1, n and n + 1.
    const float* GetData() const { return m_copies[Front()].data() + 1; }
    float GetSample(float index) const { return GetData()[static_cast<int>(index)]; }
    float GetDcOffset() const { return m_dcOffset[Front()]; }

    // Build side.
    float* BackData() { return m_copies[1 - Front()].data() + 1; }
    // Computes the back copy's DC offset and guards.
    void FinishBack();
    // Makes the back copy the published one; the caller makes sure no reader is inside a block (program
    // lock) or that the table has no audio-thread readers.
    void Publish() { m_front.store(1 - Front(), std::memory_order_release); }

    int m_bandLimit = 0;
    const vmWaveTable* m_pLink = this;
    float m_fade = 0.0f;

private:
    int Front() const { return m_front.load(std::memory_order_acquire); }

    int m_pointCount;
    std::vector<float> m_copies[2];
    float m_dcOffset[2] = {0.0f, 0.0f};
    std::atomic<int> m_front{0};
};

// Two adjacent mip levels and the cross-fade between them for the frequency a reader plays.
struct vmWaveTableBlend
{
    const vmWaveTable* pUpper = nullptr; // the level whose band limit lies above the frequency
    const vmWaveTable* pLower = nullptr; // its link
    float factor = 1.0f;
};
