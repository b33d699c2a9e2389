#include "engine/modulation/CModulationTarget.h"

#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationSource.h"

#include <cmath>

namespace
{
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

CModulationTarget::CModulationTarget(CParameter* pParameter, int voice)
    : m_voice(voice), m_pSource1(&m_cachedInput1), m_pSource2(&m_cachedInput2), m_pInput1(&m_cachedInput1),
      m_pInput2(&m_cachedInput2), m_pParameter(pParameter),
      m_min(pParameter != nullptr ? pParameter->GetMinimum() : 0.0f),
      m_max(pParameter != nullptr ? pParameter->GetMaximum() : 1.0f)
{
}

void CModulationTarget::SetActive(bool active)
{
    m_active.store(active, kRelaxed);
    MarkDirty();
    if (m_pParameter != nullptr)
        m_pParameter->UpdateControlState();
}

const float* CModulationTarget::SourcePointer(const CModulationSource* pSource, const float* pCache) const
{
    if (pSource == nullptr)
        return pCache;
    if (m_voice < 0 || !pSource->IsPolyphonic())
        return pSource->GetMonoOutput();
    return pSource->GetOutput(m_voice);
}

void CModulationTarget::SetSource1(const CModulationSource* pSource)
{
    m_pSource1.store(SourcePointer(pSource, &m_cachedInput1), kRelaxed);
    UpdateInputs();
}

void CModulationTarget::SetSource2(const CModulationSource* pSource)
{
    m_pSource2.store(SourcePointer(pSource, &m_cachedInput2), kRelaxed);
    UpdateInputs();
}

void CModulationTarget::UpdateInputs()
{
    const int combination = m_combination.load(kRelaxed);
    const bool reads1 = combination != kCombineSource2;
    const bool reads2 = combination != kCombineSource1;
    m_pInput1.store(reads1 ? m_pSource1.load(kRelaxed) : &m_cachedInput1, kRelaxed);
    m_pInput2.store(reads2 ? m_pSource2.load(kRelaxed) : &m_cachedInput2, kRelaxed);
    MarkDirty();
}

void CModulationTarget::SetShape(bool invert1, bool invert2, int combination, int mode)
{
    m_invert1.store(invert1, kRelaxed);
    m_invert2.store(invert2, kRelaxed);
    m_combination.store(combination, kRelaxed);
    m_mode.store(mode, kRelaxed);
    UpdateInputs();
}

void CModulationTarget::SetAmount(float amount)
{
    m_amount.store(amount, kRelaxed);
    MarkDirty();
}

void CModulationTarget::SetBase(float base)
{
    m_base.store(base, kRelaxed);
    MarkDirty();
}

float CModulationTarget::Combine(float a, float b) const
{
    switch (m_combination.load(kRelaxed))
    {
    case kCombineSource1:
        return a;
    case kCombineSource2:
        return b;
    case kCombineVca:
        return a * b + (1.0f - b) * 0.5f;
    case kCombineAverage:
        return (a + b) * 0.5f;
    case kCombineProduct:
        return a * b;
    case kCombineMax:
        return a > b ? a : b;
    case kCombineMin:
        return b <= a ? b : a;
    default:
        return a;
    }
}

float CModulationTarget::Scale(float r, float base) const
{
    const float amount = m_amount.load(kRelaxed);
    switch (m_mode.load(kRelaxed))
    {
    case kModeBipolar:
    {
        const float x = 2.0f * r - 1.0f;
        return x > 0.0f ? base + (m_max - base) * amount * x : base + (base - m_min) * amount * x;
    }
    case kModeUp:
        return base + (m_max - base) * amount * r;
    case kModeDown:
        return base - (base - m_min) * amount * r;
    default:
        // An unknown mode keeps the last result.
        return m_result;
    }
}

float CModulationTarget::GetModulatedValue()
{
    // A plain load first: the exchange (a locked write) is paid only when a setter marked a change, which
    // it takes up at this same read as before. The settings are loaded after the flag is taken: a base
    // read before it could be older than the change the flag stands for, and with the flag gone that stale
    // result would stay until the next change.
    const bool dirty = m_dirty.load(kRelaxed) && m_dirty.exchange(false, std::memory_order_acquire);
    const float base = m_base.load(kRelaxed);
    const float a = ReadSourceValue(m_pInput1.load(kRelaxed));
    const float b = ReadSourceValue(m_pInput2.load(kRelaxed));
    if (!dirty && a == m_cachedInput1 && b == m_cachedInput2)
        return m_result;
    m_cachedInput1 = a;
    m_cachedInput2 = b;
    ++m_computeCount;

    const float inA = m_invert1.load(kRelaxed) ? 1.0f - a : a;
    const float inB = m_invert2.load(kRelaxed) ? 1.0f - b : b;
    float result = Scale(Combine(inA, inB), base);
    // Sources outside 0..1 (or a broken one) must not drive the parameter beyond what it accepts.
    if (std::isnan(result))
        result = base;
    if (result < m_min)
        result = m_min;
    else if (result > m_max)
        result = m_max;
    m_result = result;
    return result;
}
