/*
 * Builds the band-limited levels of a drawn wave and picks the pair to play at a frequency.
 * SetWave merges the new points into the base table, takes its spectrum and synthesises the levels
 * from it. Find relies on limits, links and fades set in the constructor, so a rebuild changes
 * only table contents.
 */
#include "engine/dsp/wavetable/vmWaveDescSet.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"

#include <cmath>
#include <wx/thread.h>

const int vmWaveDescSet::kHarmonics[kLevelCount] = {1024, 768, 512, 384, 256, 192, 128, 96, 64, 48,
                                                    32,   24,  16,  12,  8,   6,   4,   3,  2};

vmWaveDescSet::vmWaveDescSet(CModuleEnv* pEnv, const CValueTableRow* pRow) : m_pEnv(pEnv), m_pRow(pRow)
{
    // The band limits follow the rate in force when the wave is built; the plug-in builds the wave lab
    // before a host sets its rate, and stored sounds were tuned with those limits.
    const float nyquistHz = pEnv->GetSampleRateInfo().GetSampleRate() * 0.5f;
    for (int i = 0; i < kLevelCount; ++i)
    {
        m_pLevels[i] = std::make_unique<vmWaveTable>(kLevelSize);
        // At 44100 Hz, 0.7 x 22050 = 15435, so the limits begin 15, 20, 30 Hz and end at 7717 Hz.
        m_pLevels[i]->m_bandLimit = static_cast<int>(0.7f * nyquistHz / static_cast<float>(kHarmonics[i]));
        m_pLevels[i]->m_pLink = i == 0 ? m_pLevels[i].get() : m_pLevels[i - 1].get();
        const int gap = m_pLevels[i]->m_bandLimit - m_pLevels[i]->m_pLink->m_bandLimit;
        // The first level links to itself and has gap 0; truncation can also give two levels the
        // same limit. Fade 0 avoids the division.
        m_pLevels[i]->m_fade = gap > 0 ? 1.0f / static_cast<float>(gap) : 0.0f;
    }
}

vmWaveDescSet::~vmWaveDescSet() = default;

bool vmWaveDescSet::SetWave(const float* points, int count, float phaseOffset)
{
    if (count > kWaveSize)
    {
        m_pEnv->LogF(false, "vmWaveDescSet::SetWave(): %d points refused, a wave holds at most %d", count,
                     kWaveSize);
        return false;
    }
    if (points == nullptr || count <= 0)
        return false;
    if (!std::isfinite(phaseOffset))
        phaseOffset = 0.0f;

    std::lock_guard<std::mutex> lock(m_buildLock);
    // The base table is read by no audio-thread reader: it is built in its back copy and published at once.
    float* base = m_base.BackData();
    // Publishing swaps the copies, so the back one holds an older wave; points past count must
    // come from the published one.
    const float* previous = m_base.GetData();
    for (int i = 0; i < kWaveSize; ++i)
    {
        const float value = i < count ? points[i] : previous[i];
        base[i] = std::isfinite(value) ? value : 0.0f;
    }
    m_base.FinishBack();
    m_base.Publish();

    // Reads the published base table, so it has to follow Publish.
    m_spectrum.Analyse(m_base.GetData());
    // One transform yields two levels; of the 19, index 18 is left over and built alone.
    for (int i = 0; i < kLevelCount; i += 2)
    {
        vmWaveTable* pNext = i + 1 < kLevelCount ? m_pLevels[i + 1].get() : nullptr;
        m_spectrum.SynthesisePair(m_pLevels[i]->BackData(), kHarmonics[i] / 2,
                                  pNext != nullptr ? pNext->BackData() : nullptr,
                                  pNext != nullptr ? kHarmonics[i + 1] / 2 : 0, phaseOffset);
        m_pLevels[i]->FinishBack();
        if (pNext != nullptr)
            pNext->FinishBack();
    }
    {
        // The slow synthesis is done by now; the program lock covers only the index flips.
        wxCriticalSectionLocker programLock(m_pEnv->GetProgramLock());
        for (auto& level : m_pLevels)
            level->Publish();
    }
    ++m_rebuilds;
    CountCurveChange();
    Notify(kEventWaveChanged, 0, this);
    return true;
}

void vmWaveDescSet::Find(vmWaveTableBlend& blend, float freqHz) const
{
    const vmWaveTable* last = m_pLevels[kLevelCount - 1].get();
    // A frequency that is no number or negative plays the first level.
    const float f = std::isfinite(freqHz) && freqHz > 0.0f ? freqHz : 0.0f;
    if (f >= static_cast<float>(last->m_bandLimit))
    {
        blend.pUpper = last;
        blend.pLower = last;
        blend.factor = 1.0f;
        return;
    }
    const int whole = static_cast<int>(f);
    int low = 0;
    int high = kLevelCount - 1;
    // Finds the first level whose limit exceeds whole; the early return above ensures that the
    // last one qualifies.
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (m_pLevels[mid]->m_bandLimit > whole)
            high = mid;
        else
            low = mid + 1;
    }
    const vmWaveTable* upper = m_pLevels[low].get();
    blend.pUpper = upper;
    blend.pLower = upper->m_pLink;
    // With limits 15 and 20, 17.5 Hz is cut to 17 and gives (17 - 15) x 0.2 = 0.4 of the way from
    // the link to the upper level.
    blend.factor = static_cast<float>(whole - upper->m_pLink->m_bandLimit) * upper->m_fade;
}

void vmWaveDescSet::GetCurve(float* points, int n)
{
    if (points == nullptr || n <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_buildLock);
    const float* base = m_base.GetData();
    const double step = static_cast<double>(kWaveSize) / n;
    double position = kWaveSize / 4;
    for (int i = 0; i < n; ++i)
    {
        points[i] = base[static_cast<int>(position)];
        position += step;
        // step is at most 1024, so one subtraction is enough. With n = 256 the reads go 256, 260
        // up to 1020, then 0 to 252.
        if (position >= kWaveSize)
            position -= kWaveSize;
    }
}
