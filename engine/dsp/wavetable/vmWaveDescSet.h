#pragma once
// A custom wave and its 19 band-limited mip levels of 4096 points each, so that an oscillator can play the
// wave at any frequency without aliasing. The wave is drawn as one cycle of 1024 points (the base table).
// Level i holds the wave's mean and its harmonics up to harmonics[i] / 2 (512, 384, 256, 192, ... 2, 1, 1),
// synthesised from the base table's spectrum, and serves fundamentals up to 0.7 x Nyquist / harmonics[i]
// (band limits fixed at construction): at its limit its top harmonic sits at 0.35 x Nyquist, and nothing
// above it is in the table to fold back. Readers cross-fade two adjacent levels (Find, Read).
//
// Owned by the wave lab. SetWave runs on the thread that renders the wave (the rebuild service or the GUI);
// each level is built aside and all 19 are published together under the environment's program lock, so the
// audio thread (Find, Read) never sees a half-written level or a mix of old and new levels. Listeners hear
// kEventWaveChanged (1000) after every rebuild; GetCurve serves the editor's display from any thread.

#include "engine/core/events/vmEventSource.h"
#include "engine/core/params/CCurveProvider.h"
#include "engine/dsp/wavetable/vmWaveSpectrum.h"
#include "engine/dsp/wavetable/vmWaveTable.h"

#include <memory>
#include <mutex>

class CModuleEnv;
struct CValueTableRow;

class vmWaveDescSet : public CCurveProvider, public vmEventSource
{
public:
    static constexpr int kLevelCount = 19;
    static constexpr int kLevelSize = 4096;
    static constexpr int kWaveSize = 1024;
    // The points of a cycle that holds each level's harmonics (it holds half as many), in level order; the
    // band limits follow from them.
    static const int kHarmonics[kLevelCount];

    // pRow: the wave lab's value-list row that names this wave (may be null).
    explicit vmWaveDescSet(CModuleEnv* pEnv, const CValueTableRow* pRow = nullptr);
    ~vmWaveDescSet() override;

    static int GetWaveSize() { return kWaveSize; }

    // Copies count points (at most kWaveSize; the rest of the base table stays) into the base table and
    // rebuilds every level, rotated by phaseOffset periods. Refuses more than kWaveSize points (logged) and
    // no points; values that are not finite count as 0.
    bool SetWave(const float* points, int count, float phaseOffset);

    // The pair of levels and the cross-fade for playing frequency freqHz. Audio thread.
    void Find(vmWaveTableBlend& blend, float freqHz) const;
    // Blended read at index (0..kLevelSize); a blend without tables reads 0. Audio thread.
    static float Read(const vmWaveTableBlend& blend, float index)
    {
        if (blend.pUpper == nullptr || blend.pLower == nullptr)
            return 0.0f;
        const int i = ClampIndex(index);
        const float a = blend.pLower->GetData()[i];
        const float b = blend.pUpper->GetData()[i];
        return a + (b - a) * blend.factor;
    }

    // n points of the base table from a quarter of the way in, stepping 1024 / n and wrapping.
    void GetCurve(float* points, int n) override;

    const vmWaveTable& GetLevel(int index) const { return *m_pLevels[index]; }
    const CValueTableRow* GetRow() const { return m_pRow; }
    unsigned GetRebuildCount() const { return m_rebuilds; }

private:
    static int ClampIndex(float index)
    {
        // NaN and indices outside the table read its ends; data[kLevelSize] is the wrap guard.
        if (!(index >= 0.0f))
            return 0;
        return index < static_cast<float>(kLevelSize) ? static_cast<int>(index) : kLevelSize;
    }

    CModuleEnv* m_pEnv;
    const CValueTableRow* m_pRow;
    std::unique_ptr<vmWaveTable> m_pLevels[kLevelCount];
    vmWaveTable m_base{kWaveSize};
    vmWaveSpectrum m_spectrum{kWaveSize, kLevelSize};
    // Serialises rebuilds and the display's reads of the base table (never taken by the audio thread).
    mutable std::mutex m_buildLock;
    unsigned m_rebuilds = 0;
};
