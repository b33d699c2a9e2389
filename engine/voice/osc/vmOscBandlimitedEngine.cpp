/*
 * Keeps references to the shared inputs, which must outlive the engine, and sizes the pre-roll.
 */
#include "engine/voice/osc/vmOscBandlimitedEngine.h"

#include "engine/voice/osc/vmOscImpulsePosition.h"

vmOscBandlimitedEngine::vmOscBandlimitedEngine(const CSampleRateInfo& rateInfo,
                                               const vmBandlimitedImpulseTableMgr& impulses,
                                               const vmOscModulationHub& hub)
    : m_rateInfo(rateInfo), m_impulses(impulses), m_hub(hub)
{
}

void vmOscBandlimitedEngine::ResizePreRoll()
{
    // Cached, so a new tick length counts only after this call.
    m_samplesPerTick = m_rateInfo.GetSamplesPerTick();
    GrowTickBuffer(m_preRoll, m_rateInfo, 1, 0);
}
