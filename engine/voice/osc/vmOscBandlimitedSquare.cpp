#include "engine/voice/osc/vmOscBandlimitedSquare.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/voice/osc/vmOscImpulsePosition.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kTaps = vmBandlimitedImpulseTableMgr::kTaps;
// Hard sync never runs the slave above this.
constexpr float kMaxSlaveHz = 11000.0f;
// After a reset the first rising edge lies this many samples before the end of the pre-roll tick.
constexpr int kPreRollEdge = 18;
constexpr float kOutputScale = 1.0f / static_cast<float>(1 << 29);
constexpr std::uint32_t kMinusOne = static_cast<std::uint32_t>(-(1 << 29));
// Half of FM's depth swings the half period by up to 45 %.
constexpr float kFmSwing = 0.45f;
} // namespace

vmOscBandlimitedSquare::vmOscBandlimitedSquare(const CSampleRateInfo& rateInfo,
                                               const vmBandlimitedImpulseTableMgr& impulses,
                                               const vmOscModulationHub& hub)
    : vmOscBandlimitedEngine(rateInfo, impulses, hub)
{
    Resize();
}

void vmOscBandlimitedSquare::Resize()
{
    ResizePreRoll();
    GrowTickBuffer(m_impulseBuffer, m_rateInfo, 1, kTaps);
}

void vmOscBandlimitedSquare::OnRateChanged()
{
    Resize();
    m_reset = true;
}

void vmOscBandlimitedSquare::Update(float position)
{
    if (m_hub.changeCounter == m_lastSeen && m_hub.pFmSource == nullptr)
        return;
    const float rateHz = m_rateInfo.GetSampleRate();
    // A frequency at or below zero stands: no edges until it rises again.
    const float freqHz = m_hub.freqHz > 0.0f ? m_hub.freqHz : 0.0f;
    const bool syncWanted = m_hub.syncAmount > 0.0f;
    if (syncWanted && !m_sync && m_state == 2)
        return; // sync starts at a low phase, where the master event is placed
    m_lastSeen = m_hub.changeCounter;
    m_dc = -m_hub.pulseWidth;
    m_standing = !(freqHz > 0.0f);
    if (m_standing)
    {
        m_sync = false;
        return;
    }
    if (!syncWanted)
    {
        m_halfPeriod = std::max(2.0f, rateHz / freqHz) * 0.5f;
        m_sync = false;
    }
    else
    {
        m_slaveFreqHz = std::min((8.0f * std::min(m_hub.syncAmount, 1.0f) + 1.0f) * freqHz, kMaxSlaveHz);
        m_halfPeriod = std::max(2.0f, rateHz / m_slaveFreqHz) * 0.5f;
        m_masterPeriod = std::max(2.0f, rateHz / freqHz);
        if (!m_sync)
            m_nextMaster = m_nextEdge + m_lowHalf;
        m_sync = true;
    }
    float h = m_halfPeriod;
    if (m_hub.pFmSource != nullptr)
    {
        const int index = std::clamp(static_cast<int>(position), 0, m_samplesPerTick - 1);
        const float source = std::clamp(m_hub.pFmSource[index], -1.0f, 1.0f);
        // Deep FM must not shrink a half below a sample: edges would move backwards.
        h = std::max(2.0f, (1.0f + kFmSwing * m_hub.fmDepth * source) * m_halfPeriod);
    }
    m_highHalf = std::min(std::max((m_hub.pulseWidth + 1.0f) * 0.5f * h, 1.0f), h - 1.0f);
    m_lowHalf = h - m_highHalf;
}

void vmOscBandlimitedSquare::PullInEdges()
{
    // A new frequency normally waits for the middle of the current phase; after a very low one that phase
    // may last minutes, so an edge farther away than a whole new period comes within the new half period.
    const float freqHz = m_hub.freqHz;
    if (!(freqHz > 0.0f))
    {
        Update(0.0f);
        return;
    }
    const float periodLimit = std::max(2.0f, m_rateInfo.GetSampleRate() / freqHz);
    if (m_nextEdge > periodLimit)
        m_nextEdge = periodLimit * 0.5f;
    if (m_sync && m_nextMaster > periodLimit)
        m_nextMaster = periodLimit;
}

void vmOscBandlimitedSquare::InsertImpulse(float position, bool rising)
{
    const vmOscImpulsePosition at(position, m_samplesPerTick);
    const std::int32_t* taps = m_impulses.FixedRow(at.row);
    std::uint32_t* dst = m_impulseBuffer.data() + at.base;
    if (rising)
    {
        for (int k = 0; k < kTaps; ++k)
            dst[k] += static_cast<std::uint32_t>(taps[k]);
    }
    else
    {
        for (int k = 0; k < kTaps; ++k)
            dst[k] -= static_cast<std::uint32_t>(taps[k]);
    }
}

void vmOscBandlimitedSquare::Reset()
{
    m_reset = false;
    m_state = 3;
    m_lastSeen = -1;
    m_sync = false;
    Update(0.0f);
    m_nextEdge = m_nextMaster = static_cast<float>(m_samplesPerTick - kPreRollEdge);
    m_integrator = kMinusOne;
    // The part the current tick reads only (see vmOscBandlimitedSaw::Reset).
    std::fill(m_impulseBuffer.begin(), m_impulseBuffer.begin() + m_samplesPerTick + kTaps, 0u);
    RenderTick(m_preRoll.data());
}

float vmOscBandlimitedSquare::Render(float* out)
{
    if (m_reset)
        Reset();
    RenderTick(out);
    return m_dc;
}

void vmOscBandlimitedSquare::RenderTick(float* out)
{
    const int n = m_samplesPerTick;
    const float end = static_cast<float>(n);
    std::uint32_t* buffer = m_impulseBuffer.data();
    std::memmove(buffer, buffer + n, kTaps * sizeof(std::uint32_t));
    std::fill(buffer + kTaps, buffer + n + kTaps, 0u);

    if (m_standing)
    {
        // Waits for a frequency above zero, then starts a new phase at the beginning of the tick.
        Update(0.0f);
        if (!m_standing)
            m_nextEdge = m_nextMaster = 0.0f;
    }
    else if (m_hub.changeCounter != m_lastSeen)
        PullInEdges();
    if (!m_standing)
    {
        if (!m_sync)
            m_nextMaster = end + 1.0f;
        // Each pass moves an event on by at least half a sample, so the loop ends within the tick.
        while (!m_standing && (m_nextEdge < end || m_nextMaster < end))
        {
            if (m_nextMaster <= m_nextEdge)
            {
                const float m = m_nextMaster;
                Update(m);
                if (m_state == 1 || m_state == 3)
                    InsertImpulse(m, true);
                m_nextEdge = m + m_highHalf;
                m_nextMaster += m_masterPeriod;
                m_state = 2;
                if (!m_sync)
                    m_nextMaster = end + 1.0f;
                continue;
            }
            switch (m_state)
            {
            case 0:
                InsertImpulse(m_nextEdge, false);
                m_state = 1;
                m_nextEdge += m_lowHalf;
                break;
            case 1:
                if (!m_sync)
                    Update(m_nextEdge);
                m_state = 3;
                m_nextEdge += m_lowHalf;
                break;
            case 3:
                InsertImpulse(m_nextEdge, true);
                m_state = 2;
                m_nextEdge += m_highHalf;
                break;
            default:
                if (!m_sync)
                    Update(m_nextEdge);
                m_state = 0;
                m_nextEdge += m_highHalf;
                break;
            }
            if (!m_sync)
                m_nextMaster = end + 1.0f;
        }
        m_nextEdge -= end;
        m_nextMaster -= end;
    }

    std::uint32_t integrator = m_integrator;
    for (int k = 0; k < n; ++k)
    {
        integrator += buffer[k];
        out[k] = static_cast<float>(static_cast<std::int32_t>(integrator)) * kOutputScale;
    }
    m_integrator = integrator;
}
