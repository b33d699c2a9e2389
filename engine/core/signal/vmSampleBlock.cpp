/*
 * Holds one stereo tick of audio and keeps its size in step with the sample rate. The constructor
 * reads the tick size, allocates and then listens for rate changes, which come back through
 * OnEvent to Allocate. Mixing, clearing and the silence test cover the current tick only, not the
 * full capacity.
 */
#include "engine/core/signal/vmSampleBlock.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/signal/vmMixAdd.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr float kSilenceLevel = 0.001f;
} // namespace

vmSampleBlock::vmSampleBlock(CModuleEnv* pEnv) : m_pEnv(pEnv)
{
    const CSampleRateInfo& rateInfo = m_pEnv->GetSampleRateInfo();
    m_quadsPerTick = rateInfo.GetQuadsPerTick();
    m_samplesPerTick = rateInfo.GetSamplesPerTick();
    // Without a CPU detector the block falls back to the scalar kernel.
    m_sse = m_pEnv->GetCpuDetector() != nullptr && m_pEnv->GetCpuDetector()->HasSse();
    Allocate();
    // Listening starts last, when the arrays that OnEvent clears already exist.
    m_pEnv->GetSampleRateInfo().AddListener(this, -1);
}

vmSampleBlock::~vmSampleBlock()
{
    m_pEnv->GetSampleRateInfo().RemoveListener(this);
}

void vmSampleBlock::Allocate()
{
    // Capacity only grows: a smaller tick reuses the arrays and just clears them.
    if (m_samplesPerTick > m_capacity)
    {
        const int capacity = std::max(m_samplesPerTick, CSampleRateInfo::kMaxTableSamplesPerTick);
        m_pLeft.reset();
        m_pRight.reset();
        m_pLeft = AllocateAlignedFloats(static_cast<std::size_t>(capacity));
        m_pRight = AllocateAlignedFloats(static_cast<std::size_t>(capacity));
        m_capacity = capacity;
    }
    std::fill(m_pLeft.get(), m_pLeft.get() + m_capacity, 0.0f);
    std::fill(m_pRight.get(), m_pRight.get() + m_capacity, 0.0f);
}

int vmSampleBlock::OnEvent(int event, int, void*)
{
    if (event != kEventSampleRateChanged)
        return 0;
    const CSampleRateInfo& rateInfo = m_pEnv->GetSampleRateInfo();
    // A new rate with the same tick size keeps the audio already in the block.
    if (rateInfo.GetQuadsPerTick() == m_quadsPerTick)
        return 0;
    m_quadsPerTick = rateInfo.GetQuadsPerTick();
    m_samplesPerTick = rateInfo.GetSamplesPerTick();
    Allocate();
    return 0;
}

void vmSampleBlock::Add(const vmSampleBlock& other)
{
    // Equal in normal use; the smaller size guards a block that has not yet heard of a rate change.
    const int samples = std::min(m_samplesPerTick, other.m_samplesPerTick);
    // This block's flag alone picks the kernel. Both sizes are whole groups of four, so the
    // smaller one is too, as the SSE loop requires.
    auto add = m_sse ? &MixAddSse : &MixAddScalar;
    add(GetLeft(), other.GetLeft(), samples);
    add(GetRight(), other.GetRight(), samples);
}

void vmSampleBlock::Clear()
{
    std::fill(GetLeft(), GetLeft() + m_samplesPerTick, 0.0f);
    std::fill(GetRight(), GetRight() + m_samplesPerTick, 0.0f);
}

bool vmSampleBlock::IsSilent() const
{
    // A NaN fails this comparison, so a block containing one counts as not silent.
    auto quiet = [](float sample) { return std::fabs(sample) <= kSilenceLevel; };
    return std::all_of(GetLeft(), GetLeft() + m_samplesPerTick, quiet) &&
           std::all_of(GetRight(), GetRight() + m_samplesPerTick, quiet);
}
