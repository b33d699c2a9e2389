#include "engine/effects/blocks/vmCombFilterPack.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <algorithm>

namespace
{
constexpr float kInitialFeedback = 0.5f;
}

vmCombFilterPack::vmCombFilterPack(CAEEnv* pEnv, int maxMs)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv), m_maxMs(std::max(0, maxMs)),
      m_fourLane(UsesFourLaneLayout(pEnv))
{
    for (int lane = 0; lane < 4; ++lane)
        m_timeMs[lane] = static_cast<float>(m_maxMs);
    SetFeedback({kInitialFeedback, kInitialFeedback, kInitialFeedback, kInitialFeedback});
    SetDamping({0.0f, 0.0f, 0.0f, 0.0f});
    Allocate();
}

vmCombFilterPack::~vmCombFilterPack() = default;

void vmCombFilterPack::Allocate()
{
    const float perMs = m_pEnv->GetSampleRateInfo().GetSamplesPerMs();
    m_allocated = static_cast<int>(m_fourLane ? perMs * 0.25f : perMs) * m_maxMs;
    // One unit more per lane than the longest length: a length of 0 still reads and writes one unit.
    const int laneFloats = (m_allocated + 1) * Unit();
    m_pRings = AllocateAlignedFloats(static_cast<std::size_t>(4 * laneFloats));
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.ring[lane] = m_pRings.get() + lane * laneFloats;
        m_lanes.length[lane] = 0;
    }
    Clear();
    const float times[4] = {m_timeMs[0], m_timeMs[1], m_timeMs[2], m_timeMs[3]};
    SetDelays(times);
}

void vmCombFilterPack::SetFourLane(bool fourLane)
{
    if (fourLane == m_fourLane)
        return;
    m_fourLane = fourLane;
    Allocate();
}

void vmCombFilterPack::SetDelays(const float (&ms)[4])
{
    const float perMs = m_pEnv->GetSampleRateInfo().GetSamplesPerMs();
    const float unitsPerMs = m_fourLane ? perMs * 0.25f : perMs;
    for (int lane = 0; lane < 4; ++lane)
    {
        // The small margin lets a quantised time given back (after a rate change) find its own length
        // again despite rounding.
        const float units = std::max(0.0f, ms[lane]) * unitsPerMs + 1e-3f;
        const int length = units < static_cast<float>(m_allocated) ? static_cast<int>(units) : m_allocated;
        if (length > m_lanes.length[lane])
            std::fill(m_lanes.ring[lane] + m_lanes.length[lane] * Unit(),
                      m_lanes.ring[lane] + length * Unit(), 0.0f);
        m_lanes.length[lane] = length;
        m_timeMs[lane] = static_cast<float>(length) / unitsPerMs;
    }
}

void vmCombFilterPack::SetDamping(const float (&d)[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.damping[lane] = d[lane];
        m_lanes.complement[lane] = 1.0f - d[lane];
    }
}

void vmCombFilterPack::SetFeedback(const float (&g)[4])
{
    // Lanes 1 and 3 feed back negatively.
    for (int lane = 0; lane < 4; ++lane)
    {
        m_feedback[lane] = g[lane];
        m_lanes.gain[lane] = (lane & 1) != 0 ? -g[lane] : g[lane];
    }
}

void vmCombFilterPack::Clear()
{
    std::fill(m_pRings.get(), m_pRings.get() + 4 * (m_allocated + 1) * Unit(), 0.0f);
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.position[lane] = 0;
        m_lanes.state[lane] = 0.0f;
    }
}

void vmCombFilterPack::Process(float* acc, const float* in0, const float* in1, const float* in2,
                               const float* in3, int frames)
{
    if (m_fourLane)
        CombPackSse(m_lanes, acc, in0, in1, in2, in3, frames);
    else
        CombPackScalar(m_lanes, acc, in0, in1, in2, in3, frames);
}

void vmCombFilterPack::OnSampleRateChanged(const CSampleRateInfo&)
{
    Allocate();
}
