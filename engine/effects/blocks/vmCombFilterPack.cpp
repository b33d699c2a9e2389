/*
 * Holds the settings and rings of four parallel comb lanes and passes them as one structure to the
 * scalar or SSE routine. Allocate rebuilds the rings, clears them and applies the delay times
 * again, while gains and damping stay untouched.
 */
#include "engine/effects/blocks/vmCombFilterPack.h"

#include <algorithm>

namespace
{
constexpr float kInitialFeedback = 0.5f;
}

vmCombFilterPack::vmCombFilterPack(CModuleEnv* pEnv, int maxMs) : vmDelayRings(pEnv, 4, maxMs)
{
    for (int lane = 0; lane < 4; ++lane)
        m_timeMs[lane] = static_cast<float>(GetMaxMs());
    SetFeedback({kInitialFeedback, kInitialFeedback, kInitialFeedback, kInitialFeedback});
    SetDamping({0.0f, 0.0f, 0.0f, 0.0f});
    Allocate();
}

vmCombFilterPack::~vmCombFilterPack() = default;

void vmCombFilterPack::Allocate()
{
    AllocateRings(static_cast<int>(UnitsPerMs()) * GetMaxMs());
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.ring[lane] = RingStart(lane);
        // The old length belonged to the previous array, so MoveRingEnd must start from 0.
        m_lanes.length[lane] = 0;
    }
    Clear();
    const float times[4] = {m_timeMs[0], m_timeMs[1], m_timeMs[2], m_timeMs[3]};
    SetDelays(times);
}

void vmCombFilterPack::SetDelays(const float (&ms)[4])
{
    const float unitsPerMs = UnitsPerMs();
    for (int lane = 0; lane < 4; ++lane)
    {
        // The small margin lets a quantised time given back (after a rate change) find its own length
        // again despite rounding.
        const float units = std::max(0.0f, ms[lane]) * unitsPerMs + 1e-3f;
        const int length = MoveRingEnd(m_lanes.ring[lane], m_lanes.length[lane], units);
        m_lanes.length[lane] = length;
        // Stores the time really reached: at 44.1 units per ms, a length of 441 is kept as 10 ms
        // even if 10.01 was asked for.
        m_timeMs[lane] = static_cast<float>(length) / unitsPerMs;
    }
}

void vmCombFilterPack::SetDamping(const float (&d)[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.damping[lane] = d[lane];
        // The two weights add up to 1, so damping 0.3 pairs with 0.7.
        m_lanes.complement[lane] = 1.0f - d[lane];
    }
}

void vmCombFilterPack::SetFeedback(const float (&g)[4])
{
    // Lanes 1 and 3 feed back negatively.
    for (int lane = 0; lane < 4; ++lane)
    {
        // m_feedback keeps the sign as given; only the gain is flipped, so 0.5 everywhere becomes
        // 0.5, -0.5, 0.5, -0.5.
        m_feedback[lane] = g[lane];
        m_lanes.gain[lane] = (lane & 1) != 0 ? -g[lane] : g[lane];
    }
}

void vmCombFilterPack::Clear()
{
    ClearRings();
    for (int lane = 0; lane < 4; ++lane)
    {
        m_lanes.position[lane] = 0;
        m_lanes.state[lane] = 0.0f;
    }
}

void vmCombFilterPack::Process(float* acc, const float* in0, const float* in1, const float* in2,
                               const float* in3, int frames)
{
    // Lengths and positions count samples or quads depending on the layout, so the routine has to
    // match it.
    if (IsFourLane())
        CombPackSse(m_lanes, acc, in0, in1, in2, in3, frames);
    else
        CombPackScalar(m_lanes, acc, in0, in1, in2, in3, frames);
}
