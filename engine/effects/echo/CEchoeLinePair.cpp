#include "engine/effects/echo/CEchoeLinePair.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <utility>
#include <wx/thread.h>

namespace
{
// Largest thinning and damping poles: thinning never removes more than a gentle low cut, damping keeps a
// trace of the highs.
constexpr float kThinningRange = 0.3f;
constexpr float kDampingRange = 0.99f;
} // namespace

CEchoeLinePair::CEchoeLinePair(CModuleEnv* pEnv)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv),
      m_pLeft(std::make_unique<CEchoe>(pEnv, 0.0f)), m_pRight(std::make_unique<CEchoe>(pEnv, 0.0f)),
      m_thinLeft(pEnv), m_thinRight(pEnv), m_dampLeft(pEnv), m_dampRight(pEnv)
{
    // Thinning: one section giving s - x (the negated high pass), closed until SetThinning opens it.
    for (CSimpleFilter* filter : {&m_thinLeft, &m_thinRight})
        filter->SetCoefficients(0.0f, 1.0f, -1.0f);
    // Damping: one low-pass section, open.
    for (CSimpleFilter* filter : {&m_dampLeft, &m_dampRight})
        filter->SetCoefficients(1.0f, 0.0f, 0.0f);
}

CEchoeLinePair::~CEchoeLinePair() = default;

void CEchoeLinePair::SetDelayLeft(float ms)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_leftDelayMs = ms;
    m_pLeft->SetDelay(ms);
}

void CEchoeLinePair::SetDelayRight(float ms)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_rightDelayMs = ms;
    m_pRight->SetDelay(ms);
}

void CEchoeLinePair::SetThinning(float x)
{
    const float k = kThinningRange * x;
    m_thinLeft.SetCoefficients(k, 1.0f - k, -1.0f);
    m_thinRight.SetCoefficients(k, 1.0f - k, -1.0f);
}

void CEchoeLinePair::SetDamping(float x)
{
    const float k = kDampingRange * x;
    m_dampLeft.SetCoefficients(1.0f - k, k, 0.0f);
    m_dampRight.SetCoefficients(1.0f - k, k, 0.0f);
}

void CEchoeLinePair::Clear()
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_pLeft->Clear();
    m_pRight->Clear();
    for (CSimpleFilter* filter : {&m_thinLeft, &m_thinRight, &m_dampLeft, &m_dampRight})
        filter->Suspend();
    m_leftOutput = 0.0f;
    m_rightOutput = 0.0f;
}

void CEchoeLinePair::SetEnabled(bool enabled)
{
    if (enabled == m_linesEnabled)
        return;
    // Built here, outside the lock: seconds of zeroed memory must not stall a block.
    const float maxMs = enabled ? kMaxDelayMs : 0.0f;
    auto left = std::make_unique<CEchoe>(m_pEnv, maxMs);
    auto right = std::make_unique<CEchoe>(m_pEnv, maxMs);
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        // A rate change between the allocation and the lock: the new lines follow it.
        left->MatchSampleRate();
        right->MatchSampleRate();
        left->SetDelay(m_leftDelayMs);
        right->SetDelay(m_rightDelayMs);
        std::swap(m_pLeft, left);
        std::swap(m_pRight, right);
        m_linesEnabled = enabled;
    }
    // The old lines go here, again outside the lock.
}

void CEchoeLinePair::Process(const vmSampleBlock& input, vmSampleBlock& output, float wetGain)
{
    const int n = input.GetSamplesPerTick();
    const float* inL = input.GetLeft();
    const float* inR = input.GetRight();
    float* outL = output.GetLeft();
    float* outR = output.GetRight();
    CEchoe& left = *m_pLeft;
    CEchoe& right = *m_pRight;
    const float fb = m_feedback;
    float lo = m_leftOutput;
    float ro = m_rightOutput;
    for (int i = 0; i < n; ++i)
    {
        // The left line hears the filtered right output of the previous frame, the right line the raw
        // left echo of this frame. Only tiny feedback values are flushed: loud echoes keep returning.
        const float e = left.WriteRead(inL[i] + FlushTiny(ro * fb));
        const float r = right.WriteRead(inR[i] + FlushTiny(e * fb));
        lo = m_dampLeft.Process(m_thinLeft.Process(e));
        ro = m_dampRight.Process(m_thinRight.Process(r));
        outL[i] += lo * wetGain;
        outR[i] += ro * wetGain;
    }
    m_leftOutput = lo;
    m_rightOutput = ro;
}

void CEchoeLinePair::OnSampleRateChanged(const CSampleRateInfo&)
{
    m_pLeft->MatchSampleRate();
    m_pRight->MatchSampleRate();
}
