/*
 * Derives one coefficient from corner frequency and sample rate and runs each sample through the
 * stages, each with its own last input and output.
 */
#include "engine/effects/blocks/CFilterAllPass.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <algorithm>
#include <cmath>

CFilterAllPass::CFilterAllPass(CModuleEnv* pEnv, int stages)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_stages(std::clamp(stages, 1, kMaxStages))
{
    OnSampleRateChanged(pEnv->GetSampleRateInfo());
}

void CFilterAllPass::SetCorner(float freqHz)
{
    m_cornerHz = freqHz;
    // At 44100 Hz a corner of 440 Hz gives k = 0.0627 and a coefficient of about 0.882.
    const double k = static_cast<double>(freqHz) * m_radiansPerHz;
    m_coefficient = (1.0 - k) / (1.0 + k);
}

void CFilterAllPass::Reset()
{
    std::fill(m_x1, m_x1 + kMaxStages, 0.0);
    std::fill(m_y1, m_y1 + kMaxStages, 0.0);
}

double CFilterAllPass::Process(double x)
{
    for (int i = 0; i < m_stages; ++i)
    {
        double a = FlushBelow1e11((m_y1[i] + x) * m_coefficient);
        a -= m_x1[i];
        m_y1[i] = a;
        m_x1[i] = x;
        x = a;
    }
    return x;
}

void CFilterAllPass::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    m_radiansPerHz = 2.0 * M_PI / static_cast<double>(rateInfo.GetSampleRate());
    // Needs the new m_radiansPerHz, so it must follow the line above.
    SetCorner(m_cornerHz);
    Reset();
}
