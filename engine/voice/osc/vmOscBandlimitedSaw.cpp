#include "engine/voice/osc/vmOscBandlimitedSaw.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/voice/osc/vmOscImpulsePosition.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cstring>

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
    : m_rateInfo(rateInfo), m_impulses(impulses), m_hub(hub)
{
    Resize();
}

void vmOscBandlimitedSaw::Resize()
{
    m_samplesPerTick = m_rateInfo.GetSamplesPerTick();
    const std::size_t capacity =
        static_cast<std::size_t>(std::max(m_samplesPerTick, CSampleRateInfo::kMaxTableSamplesPerTick));
    if (m_stepBuffer.size() < capacity + kTaps)
        m_stepBuffer.resize(capacity + kTaps);
    if (m_schedule.size() < 2 * capacity)
        m_schedule.resize(2 * capacity);
    if (m_preRoll.size() < capacity)
        m_preRoll.resize(capacity);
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
        m_schedule[static_cast<std::size_t>(half + index)] = slope;
    else
        m_schedule[static_cast<std::size_t>(other + std::min(index - n, n - 1))] = slope;
}

void vmOscBandlimitedSaw::InsertStep(float position, float scale)
{
    const vmOscImpulsePosition at(position, m_samplesPerTick);
    const float* taps = m_impulses.FloatRow(at.row);
    float* dst = m_stepBuffer.data() + at.base;
    for (int k = 0; k < kTaps; ++k)
        dst[k] -= scale * taps[k];
}

void vmOscBandlimitedSaw::Reset()
{
    m_reset = false;
    std::fill(m_schedule.begin(), m_schedule.end(), 0.0f);
    m_lastSeen = -1;
    m_sync = false;
    const float start = static_cast<float>(m_samplesPerTick - kPreRollStep);
    Update(start);
    m_nextStep = m_nextMaster = start;
    std::fill(m_stepBuffer.begin(), m_stepBuffer.end(), 0.0f);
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

void vmOscBandlimitedSaw::RenderTick(float* out)
{
    const int n = m_samplesPerTick;
    const float end = static_cast<float>(n);
    float* buffer = m_stepBuffer.data();
    std::memmove(buffer, buffer + n, kTaps * sizeof(float));
    std::fill(buffer + kTaps, buffer + n + kTaps, 0.0f);

    if (m_standing)
    {
        // Waits for a frequency above zero; the slope stops meanwhile and the integrator leaks to rest.
        Update(0.0f);
        if (m_standing)
            m_slope = 0.0f;
        else
            m_nextStep = m_nextMaster = 0.0f;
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
    if (m_standing)
        std::fill(schedule, schedule + n, 0.0f);
    float integrator = m_integrator;
    float slope = m_slope;
    for (int k = 0; k < n; ++k)
    {
        if (schedule[k] != 0.0f)
        {
            slope = schedule[k];
            schedule[k] = 0.0f;
        }
        integrator = (integrator + buffer[k] + slope) * kLeak;
        out[k] = integrator;
    }
    m_integrator = integrator;
    m_slope = slope;
    m_scheduleHalf = 1 - m_scheduleHalf;
}
