#include "engine/voice/osc/vmOscSine.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cmath>

namespace
{
// The slave of hard sync runs at most 32 times the master, and neither comes closer to half the rate than
// this share of the rate.
constexpr float kSyncRateShare = 0.48f;
constexpr float kSyncSlaveRatio = 32.0f;
constexpr float kSyncSlaveHeadroomHz = 100.0f;
// Where Restart puts a triangle (its minimum, rising) in the positions SetPosition takes.
constexpr double kRestartPosition = 0.75;
} // namespace

vmOscSine::vmOscSine(const CSampleRateInfo& rateInfo, const vmPwmCoeffTable& pwmTable,
                     const vmOscModulationHub& hub)
    : m_rateInfo(rateInfo), m_hub(hub), m_master(rateInfo, pwmTable), m_slave(rateInfo, pwmTable)
{
}

void vmOscSine::OnRateChanged()
{
    m_lastSeen = -1;
    m_master.OnRateChanged();
    m_slave.OnRateChanged();
}

void vmOscSine::Update()
{
    m_lastSeen = m_hub.changeCounter;
    const float rateHz = m_rateInfo.GetSampleRate();
    const float duty = (m_hub.pulseWidth + 1.0f) * 0.5f;
    float freqHz = m_hub.freqHz > 0.0f ? m_hub.freqHz : 0.0f;
    if (!(m_hub.syncAmount > 0.0f))
    {
        m_sync = false;
        m_fm = m_hub.pFmSource != nullptr;
        m_fmDepth = m_hub.fmDepth;
        m_master.SetFrequency(freqHz, m_fm ? 0.5f : duty);
        m_masterFreqHz = m_master.GetFrequency();
        return;
    }
    const float limitHz = kSyncRateShare * rateHz;
    freqHz = std::min(freqHz, limitHz);
    m_slaveFreqHz = freqHz + (std::min(kSyncSlaveRatio * freqHz, limitHz + kSyncSlaveHeadroomHz) - freqHz) *
                                 std::min(m_hub.syncAmount, 1.0f);
    m_masterFreqHz = freqHz;
    m_master.SetFrequency(freqHz, duty);
    m_ramp.SetFrequency(freqHz, rateHz);
    m_slave.SetFrequency(m_slaveFreqHz, duty);
    if (!m_sync)
    {
        // Sync starts where the master is: the clock is placed at the master's position and the slave takes
        // over the master's value and direction, so the wave goes on without a jump. FM pauses meanwhile.
        m_fm = false;
        const double position = m_master.GetPosition();
        m_ramp.SetPhase(m_ramp.GetEnd() - position * (m_ramp.GetEnd() - m_ramp.GetStart()));
        m_slave.SetState(m_master.GetValue(), m_master.IsRising());
        m_sync = true;
    }
}

void vmOscSine::Render(float* out, int frames)
{
    if (m_hub.changeCounter != m_lastSeen)
        Update();
    if (m_reset)
    {
        m_reset = false;
        m_master.Restart();
        m_slave.Restart();
        m_ramp.Restart();
    }
    if (!m_sync)
    {
        if (m_fm && m_hub.pFmSource != nullptr)
            m_master.RenderFM(out, frames, m_hub.pFmSource, m_fmDepth);
        else
            m_master.Render(out, frames);
        for (int i = 0; i < frames; ++i)
            out[i] = Tri2SineApprox(out[i]);
        return;
    }
    // The slave restarts (r - 1) / 2 of its period behind the master's own restart phase (the minimum, a
    // quarter period before the middle from which SetPosition counts), so that half a master period later,
    // where the cross-fade hears only the slave, it stands exactly where the master would: a sync amount near
    // zero sounds like the plain sine.
    const double slaveOffset = m_masterFreqHz > 0.0f ? (m_slaveFreqHz / m_masterFreqHz - 1.0) * 0.5 : 0.0;
    const double restart = kRestartPosition - (slaveOffset - std::floor(slaveOffset));
    const double slaveRestart = restart < 0.0 ? restart + 1.0 : restart;
    for (int i = 0; i < frames; ++i)
    {
        double sinceWrap = 0.0;
        float master;
        float slave;
        if (m_ramp.StepDown(&sinceWrap))
        {
            m_master.Restart();
            master = m_master.Advance(sinceWrap);
            m_slave.SetPosition(sinceWrap, slaveRestart);
            slave = static_cast<float>(m_slave.GetValue());
        }
        else
        {
            master = m_master.Step();
            slave = m_slave.Step();
        }
        const float w = RaisedCosineApprox(static_cast<float>(m_ramp.GetPhase()));
        out[i] = w * Tri2SineApprox(master) + (1.0f - w) * Tri2SineApprox(slave);
    }
}
