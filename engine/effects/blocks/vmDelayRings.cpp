/*
 * Allocates equal-sized rings in one zeroed block and converts times to ring units. A rate or
 * layout change goes through the owner's Allocate, which calls back into AllocateRings and then
 * sets its lengths anew; ring pointers taken before that are stale.
 */
#include "engine/effects/blocks/vmDelayRings.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <algorithm>

vmDelayRings::vmDelayRings(CModuleEnv* pEnv, int ringCount, int maxMs)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv), m_ringCount(ringCount),
      m_maxMs(std::max(0, maxMs)), m_fourLane(UsesFourLaneLayout(pEnv)), m_rendersAudio(pEnv->RendersAudio())
{
}

vmDelayRings::~vmDelayRings() = default;

void vmDelayRings::SetFourLane(bool fourLane)
{
    if (fourLane == m_fourLane)
        return;
    m_fourLane = fourLane;
    Allocate();
}

void vmDelayRings::OnSampleRateChanged(const CSampleRateInfo&)
{
    Allocate();
}

float vmDelayRings::UnitsPerMs() const
{
    const float perMs = m_pEnv->GetSampleRateInfo().GetSamplesPerMs();
    // At 48 samples per ms this gives 12 quads.
    return m_fourLane ? perMs * 0.25f : perMs;
}

void vmDelayRings::AllocateRings(int allocatedUnits)
{
    m_allocated = m_rendersAudio ? allocatedUnits : std::min(allocatedUnits, kQuietUnits);
    m_pRings = AllocateAlignedFloats(static_cast<std::size_t>(m_ringCount * (m_allocated + 1) * Unit()));
    ClearRings();
}

void vmDelayRings::ClearRings()
{
    std::fill(m_pRings.get(), m_pRings.get() + m_ringCount * (m_allocated + 1) * Unit(), 0.0f);
}

int vmDelayRings::MoveRingEnd(float* ring, int length, float units) const
{
    // Comparing as float before the cast keeps a huge or NaN length from reaching the int
    // conversion: both take the allocated length.
    const int newLength = units < static_cast<float>(m_allocated) ? static_cast<int>(units) : m_allocated;
    if (newLength > length)
        std::fill(ring + length * Unit(), ring + newLength * Unit(), 0.0f);
    return newLength;
}
