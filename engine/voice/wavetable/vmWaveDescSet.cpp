#include "engine/voice/wavetable/vmWaveDescSet.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/instance/CAEEnv.h"

#include <cmath>

const int vmWaveDescSet::kHarmonics[kLevelCount] = {1024, 768, 512, 384, 256, 192, 128, 96, 64, 48,
                                                    32,   24,  16,  12,  8,   6,   4,   3,  2};

vmWaveDescSet::vmWaveDescSet(CAEEnv* pEnv, const CValueTableRow* pRow) : m_pEnv(pEnv), m_pRow(pRow)
{
    // The band limits follow the rate in force when the wave is built; the plug-in builds the wave lab
    // before a host sets its rate, and stored sounds were tuned with those limits.
    const float nyquistHz = pEnv->GetSampleRateInfo().GetSampleRate() * 0.5f;
    for (int i = 0; i < kLevelCount; ++i)
    {
        m_pLevels[i] = std::make_unique<vmWaveTable>(kLevelSize);
        m_pLevels[i]->m_bandLimit = static_cast<int>(0.7f * nyquistHz / static_cast<float>(kHarmonics[i]));
        m_pLevels[i]->m_pLink = i == 0 ? m_pLevels[i].get() : m_pLevels[i - 1].get();
        const int gap = m_pLevels[i]->m_bandLimit - m_pLevels[i]->m_pLink->m_bandLimit;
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
    const float* previous = m_base.GetData();
    for (int i = 0; i < kWaveSize; ++i)
    {
        const float value = i < count ? points[i] : previous[i];
        base[i] = std::isfinite(value) ? value : 0.0f;
    }
    m_base.FinishBack();
    m_base.Publish();
    BuildThreeQuarter();

    for (int i = 0; i < kLevelCount; ++i)
    {
        // Even levels decimate the base, odd ones the three-quarter table.
        Decimate(i % 2 == 0 ? m_base : m_threeQuarter, kHarmonics[i]);
        ResampleIntoBack(*m_pLevels[i], phaseOffset);
    }
    {
        wxCriticalSectionLocker programLock(m_pEnv->GetProgramLock());
        for (auto& level : m_pLevels)
            level->Publish();
    }
    ++m_rebuilds;
    CountCurveChange();
    Notify(kEventWaveChanged, 0, this);
    return true;
}

void vmWaveDescSet::BuildThreeQuarter()
{
    const float* q = m_base.GetData();
    float* out = m_threeQuarter.BackData();
    for (int group = 0; group < kWaveSize / 4; ++group, q += 4, out += 3)
    {
        out[0] = (3.0f * q[0] + q[1]) * 0.25f;
        out[1] = (q[1] + q[2]) * 0.5f;
        out[2] = (3.0f * q[3] + q[2]) * 0.25f;
    }
    m_threeQuarter.FinishBack();
    m_threeQuarter.Publish();
}

void vmWaveDescSet::Decimate(const vmWaveTable& source, int points)
{
    // Box decimation by an integer ratio: each point is the mean of the next `ratio` source points.
    const int ratio = source.GetPointCount() / points;
    const float* in = source.GetData();
    m_scratch.SetPointCount(points);
    float* out = m_scratch.BackData();
    for (int i = 0; i < points; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < ratio; ++k)
            sum += in[i * ratio + k];
        out[i] = static_cast<float>(sum / ratio);
    }
    m_scratch.FinishBack();
    m_scratch.Publish();
}

void vmWaveDescSet::ResampleIntoBack(vmWaveTable& level, float phaseOffset) const
{
    const int m = m_scratch.GetPointCount();
    const float* y = m_scratch.GetData();
    float* out = level.BackData();
    for (int i = 0; i < kLevelSize; ++i)
    {
        // The -0.5 centres each box-averaged point on its interval.
        double c = static_cast<double>(i) * m / kLevelSize - 0.5 - static_cast<double>(m) * phaseOffset;
        c = std::fmod(c, static_cast<double>(m));
        if (c < 0.0)
            c += m;
        int k = static_cast<int>(c);
        if (k >= m) // c rounded up to m
            k = 0, c = 0.0;
        const float t = static_cast<float>(c - k);
        // Catmull-Rom through y[k - 1] .. y[k + 2]; the guards supply the wrap.
        const float y0 = y[k - 1], y1 = y[k], y2 = y[k + 1], y3 = y[k + 2];
        const float h = (y2 - y0) * 0.5f;
        const float d = (y3 - y1) * 0.5f + 2.0f * (y1 - y2) + h;
        const float e = y1 - y2 + h;
        out[i] = ((d * t - (d + e)) * t + h) * t + y1;
    }
    level.FinishBack();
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
        if (position >= kWaveSize)
            position -= kWaveSize;
    }
}
