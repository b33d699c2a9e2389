/*
 * Filters one input block per tick and adds the dry and wet mix to the output block, then fetches
 * the modulated values that the next tick will sound with. Parameter values travel from
 * OnValueChanged into the targets' bases and come back through Value with modulation applied;
 * Process and Settle read the same four slots, which the constructor looks up once. Reset empties
 * the filters, while Settle puts vowels and mix at their present values.
 */
#include "engine/effects/formant/CFormantChannel.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/modulation/CModulationTarget.h"

#include <cmath>

namespace
{
// Target parameter ids in the order of the channel's target slots.
constexpr int kTargetIds[] = {CFormant::kVowelLId, CFormant::kVowelRId, CFormant::kGlideId,
                              CFormant::kDryWetId};
// Just below 5, so that 1.0 still lands in the last band.
constexpr float kVowelBands = 4.99999f;
} // namespace

CFormantChannel::CFormantChannel(CFormant* pModule, int voice, int kind, vmSampleBlock* pInput)
    : CSignalFlowComponentChannel(pModule->GetEnv(), pModule, kind),
      CModulationTargetMgrChannel(pModule, voice, CModulationTargetMgr::kKindVoice),
      m_left(pModule->GetEnv()->GetScheduler()), m_right(pModule->GetEnv()->GetScheduler()),
      m_wet(pModule->GetEnv()->GetSampleRateInfo(), 1.0f, 1),
      m_pInputBlock(pInput != nullptr ? pInput : GetInputBlock(0))
{
    for (int i = 0; i < kTargetCount; ++i)
        m_pTargets[i] = FindTarget(kTargetIds[i]);
}

CFormantChannel::~CFormantChannel() = default;

int CFormantChannel::VowelIndex(float vowel)
{
    // A NaN compares false both ways and lands on vowel A.
    if (!(vowel > 0.0f))
        return 0;
    // With 4.99999 bands, 0.5 gives 2.499995 and so index 2, and 0.99 gives 4.95 and index 4. The
    // test for 1.0 and above keeps an overshooting value from indexing past the last vowel.
    return vowel >= 1.0f ? CFilterFormant::kVowelCount - 1 : static_cast<int>(vowel * kVowelBands);
}

float CFormantChannel::Value(int target)
{
    // A target that was not found reads as 0, which means vowel A and a fully dry signal.
    return m_pTargets[target] != nullptr ? m_pTargets[target]->GetValue() : 0.0f;
}

void CFormantChannel::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case CFormant::kVowelLId:
    case CFormant::kVowelRId:
    case CFormant::kGlideId:
    case CFormant::kDryWetId:
        if (CModulationTarget* pTarget = FindTarget(id))
            pTarget->SetBase(value);
        break;
    default:
        break;
    }
}

void CFormantChannel::Reset()
{
    // The mix ramp and the targets keep their values, so a voice reset, which arrives here through
    // Silence, does not disturb them.
    m_left.Reset();
    m_right.Reset();
}

void CFormantChannel::Settle()
{
    m_left.JumpToVowel(VowelIndex(Value(kVowelL)));
    m_right.JumpToVowel(VowelIndex(Value(kVowelR)));
    m_wet.Jump(Value(kDryWet));
}

void CFormantChannel::StartFadeOut()
{
    if (m_pFadeOutListener != nullptr)
        m_pFadeOutListener->OnFadeOut();
}

void CFormantChannel::ClearInput()
{
    // The slot clears its own input block; a voice's channel clears the input its sources add into.
    if (m_pInputBlock == GetInputBlock(0))
        m_pInputBlock->Clear();
}

void CFormantChannel::Process()
{
    if (!IsActive() || m_pInputBlock == nullptr)
        return;
    vmSampleBlock& out = *GetOutputBlock();
    const float* const inL = m_pInputBlock->GetLeft();
    const float* const inR = m_pInputBlock->GetRight();
    float* const outL = out.GetLeft();
    float* const outR = out.GetRight();
    const int frames = m_pInputBlock->GetSamplesPerTick();
    for (int i = 0; i < frames; ++i)
    {
        // The mix is read before it advances, so the first sample uses the level standing when the
        // tick begins. At 0.25 an input of 1.0 adds 0.75 dry plus a quarter of the filter's answer
        // to 0.7.
        const float wet = m_wet.GetCurrent();
        const float yL = m_left.Process(inL[i] * kInputGain);
        const float yR = m_right.Process(inR[i] * kInputGain);
        outL[i] += inL[i] * (1.0f - wet) + wet * yL;
        outR[i] += inR[i] * (1.0f - wet) + wet * yR;
        m_wet.Next();
    }
    // A new vowel is taken up at the filters' next 5-tick step.
    m_left.RequestVowel(VowelIndex(Value(kVowelL)));
    m_right.RequestVowel(VowelIndex(Value(kVowelR)));
    const float glideMs = Value(kGlide);
    m_left.SetGlideMs(glideMs);
    m_right.SetGlideMs(glideMs);
    m_wet.SetTarget(Value(kDryWet));
}
