/*
 * Hands out addresses of modulation values rather than the values, so a reader can keep the
 * pointer and follow later changes. Unpublished outputs point at the object's own m_zero, which
 * spares readers a null check but ties those pointers to the source's lifetime.
 */
#include "engine/modulation/CModulationSource.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/modulation/CModulationSourceStateMgr.h"

CModulationSource::CModulationSource(CModuleEnv* pEnv, bool registerWithStateMgr) : m_pMonoOutput(&m_zero)
{
    for (const float*& output : m_pVoiceOutputs)
        output = &m_zero;
    if (registerWithStateMgr && pEnv != nullptr && pEnv->GetModulationSourceStateMgr() != nullptr)
        pEnv->GetModulationSourceStateMgr()->AddSource(this);
}

CModulationSource::~CModulationSource()
{
    // The manager clears this pointer when it dies first, so either may be destroyed before the
    // other.
    if (m_pStateMgr != nullptr)
        m_pStateMgr->RemoveSource(this);
}

const float* CModulationSource::GetOutput(int voice) const
{
    // Compared unsigned, so that a negative index reads the zero as well.
    if (static_cast<unsigned>(voice) >= static_cast<unsigned>(kMaxVoices))
        return &m_zero;
    return m_polyphonic ? m_pVoiceOutputs[voice] : m_pMonoOutput;
}

void CModulationSource::SetInUse(bool inUse)
{
    // The exchange returns the old flag in the same step, so of two threads setting the same new
    // state just one triggers the callback.
    if (m_inUse.exchange(inUse, std::memory_order_relaxed) != inUse)
        OnInUseChanged(inUse);
}

void CModulationSource::PublishMono(const float* pValue)
{
    m_pMonoOutput = pValue != nullptr ? pValue : &m_zero;
}

void CModulationSource::PublishVoice(int voice, const float* pValue)
{
    if (static_cast<unsigned>(voice) >= static_cast<unsigned>(kMaxVoices))
        return;
    m_pVoiceOutputs[voice] = pValue != nullptr ? pValue : &m_zero;
    // One published voice switches the whole source: voices without a value of their own then read
    // zero, not the mono value.
    m_polyphonic = true;
}
