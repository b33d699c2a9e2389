/*
 * Reads one custom wave at two phases and mixes the readings by the master's position in its
 * period. Update derives both steps and both table blends from the hub, and Render reruns it when
 * the change counter differs from m_lastSeen; setting that to -1 is how a new wave or rate forces
 * it. Each master wrap restarts the slave, placed so that the two agree in mid-period.
 */
#include "engine/voice/osc/vmOscWaveDesc.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/voice/osc/vmOscModulationHub.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kRateShare = 0.48f;
constexpr float kSlaveRatio = 32.0f;
constexpr float kSlaveHeadroomHz = 100.0f;

// One wrap is enough, since the sums passed in stay below two table lengths.
double WrapOnce(double phase)
{
    if (phase >= vmOscWaveDesc::kTop)
        phase -= vmOscWaveDesc::kTop;
    else if (phase < 0.0)
        phase += vmOscWaveDesc::kTop;
    return std::clamp(phase, 0.0, vmOscWaveDesc::kTop);
}
} // namespace

vmOscWaveDesc::vmOscWaveDesc(const CSampleRateInfo& rateInfo, const vmOscModulationHub& hub)
    : m_rateInfo(rateInfo), m_hub(hub)
{
}

void vmOscWaveDesc::SetWaveDesc(const vmWaveDescSet* pSet)
{
    m_pSet = pSet;
    m_lastSeen = -1;
}

void vmOscWaveDesc::OnRateChanged()
{
    m_lastSeen = -1;
    m_resync = true;
}

void vmOscWaveDesc::Update()
{
    m_lastSeen = m_hub.changeCounter;
    const float rateHz = m_rateInfo.GetSampleRate();
    const float limitHz = kRateShare * rateHz;
    const float freqHz = std::isfinite(m_hub.freqHz) && m_hub.freqHz > 0.0f ? m_hub.freqHz : 0.0f;
    const float amount = std::isfinite(m_hub.syncAmount) ? std::clamp(m_hub.syncAmount, 0.0f, 1.0f) : 0.0f;
    m_masterHz = std::min(freqHz, limitHz);
    // At a rate of 48000 and a master of 1000 Hz the ceiling is 23140 Hz, so amount 0.5 gives
    // 12070 Hz.
    m_slaveHz =
        m_masterHz + (std::min(kSlaveRatio * m_masterHz, limitHz + kSlaveHeadroomHz) - m_masterHz) * amount;
    auto step = [rateHz](float hz) { return kTop * std::min(hz, rateHz * 0.5f) / rateHz; };
    m_masterStep = step(m_masterHz);
    m_slaveStep = step(m_slaveHz);
    m_pSet->Find(m_masterBlend, m_masterHz);
    m_pSet->Find(m_slaveBlend, m_slaveHz);
}

void vmOscWaveDesc::Render(float* out, int frames)
{
    // Must precede Update, which dereferences m_pSet.
    if (m_pSet == nullptr)
    {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    if (m_hub.changeCounter != m_lastSeen)
        Update();
    if (m_resync)
    {
        m_resync = false;
        m_masterPhase = 0.0;
        m_slavePhase = kSlaveStart;
    }
    // Half the slave's extra cycles per master period. At twice the master's frequency, 0.5
    // restarts the slave at 2047.5 plus kSlaveStart; half a period later it has run one full table
    // and reads at 3071.25, next to the master's 3071.5.
    const double ratio = m_masterHz > 0.0f ? (static_cast<double>(m_slaveHz) / m_masterHz - 1.0) * 0.5 : 0.0;
    const double restart = (1.0 - (ratio - std::floor(ratio))) * kTop;
    for (int i = 0; i < frames; ++i)
    {
        m_masterPhase += m_masterStep;
        if (m_masterPhase >= kTop)
        {
            m_masterPhase -= kTop;
            // The fraction of a sample since the wrap places the slave's restart between samples.
            const double sinceWrap = m_masterStep > 0.0 ? m_masterPhase / m_masterStep : 0.0;
            m_slavePhase = WrapOnce(restart + m_slaveStep * sinceWrap + kSlaveStart);
        }
        else
            m_slavePhase = WrapOnce(m_slavePhase + m_slaveStep);
        // The master weighs most around its own wrap, which hides the slave's jump there.
        const float w = RaisedCosineApprox(static_cast<float>(m_masterPhase / kTop));
        const float master =
            vmWaveDescSet::Read(m_masterBlend, static_cast<float>(WrapOnce(kQuarter + m_masterPhase)));
        const float slave = vmWaveDescSet::Read(m_slaveBlend, static_cast<float>(m_slavePhase));
        out[i] = w * master + (1.0f - w) * slave;
    }
}
