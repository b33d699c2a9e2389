#include "engine/voice/osc/vmOscBandlimitedSaw.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/voice/osc/vmOscImpulsePosition.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cstring>
#include <xmmintrin.h>

namespace
{
constexpr int kTaps = vmBandlimitedImpulseTableMgr::kTaps;
constexpr float kMaxSlaveHz = 11000.0f;
// A new slope starts at the centre of the step's impulse.
constexpr int kImpulseCentre = 16;
constexpr int kPreRollStep = 17;
// The integrator leaks a little, so rounding cannot accumulate into an offset.
constexpr float kLeak = 0.9995f;
constexpr float kStartOffset = 1.2f;
// The shortest period: a saw at half the rate.
constexpr float kMinPeriod = 2.0f;
} // namespace

vmOscBandlimitedSaw::vmOscBandlimitedSaw(const CSampleRateInfo& rateInfo,
                                         const vmBandlimitedImpulseTableMgr& impulses,
                                         const vmOscModulationHub& hub)
    : vmOscBandlimitedEngine(rateInfo, impulses, hub)
{
    Resize();
}

void vmOscBandlimitedSaw::Resize()
{
    ResizePreRoll();
    GrowTickBuffer(m_stepBuffer, m_rateInfo, 1, kTaps);
    GrowTickBuffer(m_schedule, m_rateInfo, 2, 0);
}

void vmOscBandlimitedSaw::OnRateChanged()
{
    Resize();
    m_reset = true;
}

void vmOscBandlimitedSaw::Update(float position)
{
    if (m_hub.changeCounter == m_lastSeen)
        return;
    m_lastSeen = m_hub.changeCounter;
    const float rateHz = m_rateInfo.GetSampleRate();
    // Below zero the saw stands; above half the rate it keeps the period of half the rate, so the steps of
    // a tick stay countable.
    const float freqHz = m_hub.freqHz > 0.0f ? m_hub.freqHz : 0.0f;
    m_standing = !(freqHz > 0.0f);
    if (m_standing)
    {
        m_sync = false;
        return;
    }
    if (m_hub.syncAmount > 0.0f)
    {
        const float slaveHz =
            std::min((8.0f * std::min(m_hub.syncAmount, 1.0f) + 1.0f) * freqHz, kMaxSlaveHz);
        m_period = std::max(kMinPeriod, rateHz / slaveHz);
        m_masterPeriod = std::max(kMinPeriod, rateHz / freqHz);
        if (!m_sync)
            m_nextMaster = position + m_masterPeriod;
        m_sync = true;
    }
    else
    {
        m_period = std::max(kMinPeriod, rateHz / freqHz);
        m_sync = false;
    }
    const int index = std::max(0, static_cast<int>(position)) + kImpulseCentre;
    const int n = m_samplesPerTick;
    const int half = m_scheduleHalf * n;
    const int other = (1 - m_scheduleHalf) * n;
    const float slope = 2.0f / m_period;
    if (index < n)
    {
        m_schedule[static_cast<std::size_t>(half + index)] = slope;
        m_halfScheduled[m_scheduleHalf] = true;
    }
    else
    {
        m_schedule[static_cast<std::size_t>(other + std::min(index - n, n - 1))] = slope;
        m_halfScheduled[1 - m_scheduleHalf] = true;
    }
}

void vmOscBandlimitedSaw::InsertStep(float position, float scale)
{
    const vmOscImpulsePosition at(position, m_samplesPerTick);
    // The taps reach at most a tail past the tick; each shift moves them a tick towards the front.
    m_shiftsUntilClear = 1 + (kTaps + m_samplesPerTick - 1) / m_samplesPerTick;
    SubtractStepSse(m_stepBuffer.data() + at.base, m_impulses.FloatRow(at.row), scale);
}

void vmOscBandlimitedSaw::SubtractStepScalar(float* dst, const float* taps, float scale)
{
    for (int k = 0; k < kTaps; ++k)
        dst[k] -= scale * taps[k];
}

void vmOscBandlimitedSaw::SubtractStepSse(float* dst, const float* taps, float scale)
{
    const __m128 factor = _mm_set1_ps(scale);
    for (int k = 0; k < kTaps; k += 4)
        _mm_storeu_ps(dst + k, _mm_sub_ps(_mm_loadu_ps(dst + k), _mm_mul_ps(factor, _mm_load_ps(taps + k))));
}

void vmOscBandlimitedSaw::Reset()
{
    m_reset = false;
    // Only the part the current tick reads is cleared: the buffers are sized for the largest tick, and a
    // note-on clears them for every restarting voice, so clearing all of them would touch cold memory that
    // is never read at this rate (a larger tick after a rate change resets again and clears its own part).
    const int n = m_samplesPerTick;
    std::fill(m_schedule.begin(), m_schedule.begin() + 2 * n, 0.0f);
    m_halfScheduled[0] = m_halfScheduled[1] = false;
    m_lastSeen = -1;
    m_sync = false;
    const float start = static_cast<float>(m_samplesPerTick - kPreRollStep);
    Update(start);
    m_nextStep = m_nextMaster = start;
    std::fill(m_stepBuffer.begin(), m_stepBuffer.begin() + n + kTaps, 0.0f);
    m_shiftsUntilClear = 0;
    m_slope = m_standing ? 0.0f : 2.0f / m_period;
    m_integrator = 1.0f - static_cast<float>(m_samplesPerTick) * m_slope;
    RenderTick(m_preRoll.data());
    m_integrator = m_slope - kStartOffset;
}

void vmOscBandlimitedSaw::Render(float* out)
{
    if (m_reset)
        Reset();
    RenderTick(out);
}

namespace
{
[[gnu::always_inline]] inline void SlopeInputFrame(const float* step, float* schedule, float* out, int k,
                                                   float& slope)
{
    if (schedule[k] != 0.0f)
    {
        slope = schedule[k];
        schedule[k] = 0.0f;
    }
    out[k] = (step[k] + slope) * kLeak;
}
} // namespace

float vmOscBandlimitedSaw::SlopeInputScalar(const float* step, float* schedule, float* out, int n,
                                            float slope)
{
    for (int k = 0; k < n; ++k)
        SlopeInputFrame(step, schedule, out, k, slope);
    return slope;
}

void vmOscBandlimitedSaw::SlopeInputConstantSse(const float* step, float* out, int n, float slope)
{
    const __m128 leak = _mm_set1_ps(kLeak);
    const __m128 slopes = _mm_set1_ps(slope);
    int k = 0;
    if (step == nullptr)
    {
        const float value = (0.0f + slope) * kLeak;
        const __m128 values = _mm_set1_ps(value);
        for (; k + 4 <= n; k += 4)
            _mm_storeu_ps(out + k, values);
        for (; k < n; ++k)
            out[k] = value;
        return;
    }
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(step + k), slopes), leak));
    for (; k < n; ++k)
        out[k] = (step[k] + slope) * kLeak;
}

float vmOscBandlimitedSaw::SlopeInputSse(const float* step, float* schedule, float* out, int n, float slope)
{
    const __m128 leak = _mm_set1_ps(kLeak);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        // A NaN entry counts as non-zero, as in the scalar form; -0 as zero.
        if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(schedule + k), _mm_setzero_ps())) == 0)
        {
            _mm_storeu_ps(out + k, _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(step + k), _mm_set1_ps(slope)), leak));
            continue;
        }
        for (int j = k; j < k + 4; ++j)
            SlopeInputFrame(step, schedule, out, j, slope);
    }
    for (; k < n; ++k)
        SlopeInputFrame(step, schedule, out, k, slope);
    return slope;
}

void vmOscBandlimitedSaw::RenderTick(float* out)
{
    const int n = m_samplesPerTick;
    const float end = static_cast<float>(n);
    float* buffer = m_stepBuffer.data();
    // Between the steps of a low note the buffer is all zero for many ticks: it is not shifted then.
    if (m_shiftsUntilClear > 0)
    {
        std::memmove(buffer, buffer + n, kTaps * sizeof(float));
        std::fill(buffer + kTaps, buffer + n + kTaps, 0.0f);
        --m_shiftsUntilClear;
    }

    if (m_standing)
    {
        // Waits for a frequency above zero; the slope stops meanwhile and the integrator leaks to rest.
        Update(0.0f);
        if (m_standing)
            m_slope = 0.0f;
        else
            m_nextStep = m_nextMaster = 0.0f;
    }
    else if (m_hub.changeCounter != m_lastSeen)
    {
        // A new frequency normally waits for the next step; after a very low one that may be minutes away,
        // so a step farther away than a whole new period comes now.
        const float freqHz = m_hub.freqHz;
        const float periodLimit =
            freqHz > 0.0f ? std::max(kMinPeriod, m_rateInfo.GetSampleRate() / freqHz) : 0.0f;
        if (!(freqHz > 0.0f) || m_nextStep > periodLimit)
            m_nextStep = 0.0f;
        if (m_sync && m_nextMaster > periodLimit)
            m_nextMaster = periodLimit;
    }
    // Every pass moves the step or the master event on by at least a sample, so the loop ends in the tick.
    while (!m_standing)
    {
        if (!m_sync)
        {
            if (!(m_nextStep < end))
                break;
            Update(m_nextStep);
            InsertStep(m_nextStep, 1.0f);
            m_nextStep += m_period;
            continue;
        }
        if (!(m_nextStep < end || m_nextMaster < end))
            break;
        if (m_nextStep <= m_nextMaster)
        {
            InsertStep(m_nextStep, 1.0f);
            m_nextStep += m_period;
            continue;
        }
        const float m = m_nextMaster;
        // The share of the period elapsed: the saw returns to its bottom from where it is.
        InsertStep(m, 1.0f - (m_nextStep - m) / m_period);
        Update(m);
        m_nextStep = m + m_period;
        m_nextMaster = m + m_masterPeriod;
    }
    m_nextStep -= end;
    m_nextMaster -= end;

    float* schedule = m_schedule.data() + m_scheduleHalf * n;
    bool& scheduled = m_halfScheduled[m_scheduleHalf];
    if (m_standing)
    {
        std::fill(schedule, schedule + n, 0.0f);
        scheduled = false;
    }
    // The leaky integrator y[k] = (y[k-1] + step[k] + slope) x leak, in two passes: first each sample's
    // input (times the leak), then the recursion four samples at a time, so that only one multiply-add per
    // four samples waits for the previous result.
    // A steady note schedules nothing: its ticks need not read the schedule (nor keep it in the cache), and
    // between its steps not the step buffer either.
    float slope = m_slope;
    if (scheduled)
        slope = SlopeInputSse(buffer, schedule, out, n, m_slope);
    else if (m_shiftsUntilClear > 0)
        SlopeInputConstantSse(buffer, out, n, m_slope);
    else
        SlopeInputConstantSse(nullptr, out, n, m_slope); // the same sums with an all-zero step buffer
    scheduled = false;
    constexpr float kLeak2 = kLeak * kLeak;
    constexpr float kLeak3 = kLeak2 * kLeak;
    constexpr float kLeak4 = kLeak2 * kLeak2;
    float integrator = m_integrator;
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const float c1 = out[k];
        const float c2 = kLeak * c1 + out[k + 1];
        const float c3 = kLeak * c2 + out[k + 2];
        const float c4 = kLeak * c3 + out[k + 3];
        out[k] = kLeak * integrator + c1;
        out[k + 1] = kLeak2 * integrator + c2;
        out[k + 2] = kLeak3 * integrator + c3;
        integrator = kLeak4 * integrator + c4;
        out[k + 3] = integrator;
    }
    for (; k < n; ++k)
    {
        integrator = kLeak * integrator + out[k];
        out[k] = integrator;
    }
    m_integrator = integrator;
    m_slope = slope;
    m_scheduleHalf = 1 - m_scheduleHalf;
}
