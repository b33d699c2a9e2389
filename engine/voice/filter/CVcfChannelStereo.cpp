#include "engine/voice/filter/CVcfChannelStereo.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/voice/filter/CVcf.h"
#include "engine/voice/filter/CVcfCoeffTableMgr.h"
#include "engine/voice/vmFilterCurves.h"

#include <cmath>

namespace
{
// Target parameter ids in the order of the channel's target slots.
constexpr int kTargetIds[] = {CVcf::kCutoffLId,   CVcf::kCutoffRId, CVcf::kWidthId,
                              CVcf::kResonanceId, CVcf::kSenseId,   CVcf::kSaturationId};

constexpr float kBaseDrive = 0.8f;
} // namespace

CVcfChannelStereo::CVcfChannelStereo(CVcf* pModule, int voice, int kind, vmSampleBlock* pEffectInput)
    : CSignalFlowComponentChannel(pModule->GetEnv(), pModule, kind),
      CModulationTargetMgrChannel(pModule, voice, CModulationTargetMgr::kKindVoice),
      m_pInputBlock(pEffectInput != nullptr ? pEffectInput : GetInputBlock(0)),
      m_pTables(&pModule->GetEnv()->GetVcfCoeffTableMgr()->GetTables()), m_pEnv(pModule->GetEnv())
{
    for (int i = 0; i < kTargetCount; ++i)
        m_pTargets[i] = FindTarget(kTargetIds[i]);
    const vmCpuDetector* pCpu = m_pEnv->GetCpuDetector();
    m_fourLane = pCpu != nullptr && pCpu->HasSse();
}

CVcfChannelStereo::~CVcfChannelStereo() = default;

float CVcfChannelStereo::Value(int target) const
{
    return m_pTargets[target] != nullptr ? m_pTargets[target]->GetValue() : 0.0f;
}

void CVcfChannelStereo::SetType(int code)
{
    m_typeCode.store(code, std::memory_order_relaxed);
    const int response = code & 0xF;
    m_kernel.store(response >= kLowPass && response <= kBandStop ? response : kPassThrough,
                   std::memory_order_relaxed);
    if ((code & 0xF0) == 0x10)
    {
        if ((code & 0xF00) == 0)
            m_sections.store(1, std::memory_order_relaxed);
        else if ((code & 0xF00) == 0x100)
            m_sections.store(2, std::memory_order_relaxed);
    }
    else
    {
        m_sections.store(2, std::memory_order_relaxed);
    }
}

void CVcfChannelStereo::UpdateCutoffBases()
{
    const float sense = m_sense.load(std::memory_order_relaxed);
    const float keyOffset = m_keyOffset.load(std::memory_order_relaxed);
    if (m_pTargets[kCutoffL] != nullptr)
        m_pTargets[kCutoffL]->SetBase((1.0f - sense) * m_cutoffL.load(std::memory_order_relaxed) + keyOffset);
    if (m_pTargets[kCutoffR] != nullptr)
        m_pTargets[kCutoffR]->SetBase((1.0f - sense) * m_cutoffR.load(std::memory_order_relaxed) + keyOffset);
}

void CVcfChannelStereo::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case CVcf::kTypeId:
        SetType(static_cast<int>(value));
        break;
    case CVcf::kOrderId:
        // The listed types carry their order in the code; "Order" only counts for codes without it.
        if ((m_typeCode.load(std::memory_order_relaxed) & 0xF0) == 0)
            m_sections.store(static_cast<int>(value) + 1, std::memory_order_relaxed);
        break;
    case CVcf::kCutoffLId:
        m_cutoffL.store(value, std::memory_order_relaxed);
        UpdateCutoffBases();
        break;
    case CVcf::kCutoffRId:
        m_cutoffR.store(value, std::memory_order_relaxed);
        UpdateCutoffBases();
        break;
    case CVcf::kWidthId:
    case CVcf::kResonanceId:
    case CVcf::kSaturationId:
        if (CModulationTarget* pTarget = FindTarget(id))
            pTarget->SetBase(value);
        break;
    case CVcf::kSenseId:
        // The modulated sense is read at the next note, on the audio thread that owns the targets' reads.
        if (m_pTargets[kSense] != nullptr)
            m_pTargets[kSense]->SetBase(value);
        m_sense.store(value, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void CVcfChannelStereo::NoteOn(int note, int /*velocity*/, bool /*firstNote*/, int /*source*/)
{
    const float sense = Value(kSense);
    m_sense.store(sense, std::memory_order_relaxed);
    const float freqHz = m_pEnv->GetNoteTable().GetNoteFrequency(note);
    m_keyOffset.store(FrequencyToNorm(freqHz) * sense, std::memory_order_relaxed);
    UpdateCutoffBases();
    m_fading = false;
}

void CVcfChannelStereo::StartFadeOut()
{
    if (IsActive())
    {
        m_fading = true;
        return;
    }
    m_fading = false;
    if (m_pFadeOutListener != nullptr)
        m_pFadeOutListener->OnFadeOut();
}

void CVcfChannelStereo::Clear()
{
    m_state1.Clear();
    m_state2.Clear();
    m_previousOutL = 0.0f;
    m_previousOutR = 0.0f;
}

void CVcfChannelStereo::Reset()
{
    if (!m_fading)
        return;
    Clear();
    m_fading = false;
    if (m_pFadeOutListener != nullptr)
        m_pFadeOutListener->OnFadeOut();
}

void CVcfChannelStereo::ClearInput()
{
    if (m_pInputBlock == GetInputBlock(0))
        m_pInputBlock->Clear();
}

void CVcfChannelStereo::Process()
{
    if (!IsActive())
        return;
    const float saturation = Value(kSaturation);
    const float resonance = Value(kResonance);
    InputStage stage;
    stage.drive = saturation + kBaseDrive;
    stage.makeup = 1.0f / (0.5f * saturation + 1.0f);
    // Feedback is off during the last tick of a fade-out; its sign is set per kernel.
    stage.feedback = m_fading ? 0.0f : SaturationFeedbackCurve(saturation);
    if (m_fourLane)
        Render<vmBiquadQuadSse>(stage, resonance);
    else
        Render<vmBiquadQuadScalar>(stage, resonance);
    if (m_fading)
    {
        m_fading = false;
        if (m_pFadeOutListener != nullptr)
            m_pFadeOutListener->OnFadeOut();
    }
}

template <class TQuad, int kSections>
void CVcfChannelStereo::RenderLowHigh(const TickIo& io, const InputStage& curveStage, bool lowPass)
{
    // The low pass feeds its output back inverted, the high pass as it is.
    InputStage stage = curveStage;
    stage.feedback *= lowPass ? -Value(kResonance) : Value(kResonance);
    stage.Prepare();

    float a = m_previousCutoffL;
    float b = m_previousCutoffR;
    m_previousCutoffL = Value(kCutoffL);
    m_previousCutoffR = Value(kCutoffR);
    const float stepL = (m_previousCutoffL - a) / static_cast<float>(io.groups);
    const float stepR = (m_previousCutoffR - b) / static_cast<float>(io.groups);

    TQuad quad(m_state1);
    float pL = m_previousOutL;
    float pR = m_previousOutR;
    const vmFilterCoeffsButterworth& t = *m_pTables;
    // Locals: the output stores could otherwise alias them and force a reload every frame.
    const float* const inL = io.inL;
    const float* const inR = io.inR;
    float* const outL = io.outL;
    float* const outR = io.outR;
    const float gain = io.gain;
    for (int group = 0; group < io.groups; ++group)
    {
        // Coefficients every four frames, along the line from the last tick's cutoffs to this tick's.
        const int iA = vmFilterCoeffsButterworth::IndexOf(a);
        const int iB = vmFilterCoeffsButterworth::IndexOf(b);
        if (kSections == 1)
        {
            const vmBiquadCoeffs& eA = lowPass ? t.LowPass2(iA) : t.HighPass2(iA);
            const vmBiquadCoeffs& eB = lowPass ? t.LowPass2(iB) : t.HighPass2(iB);
            quad.SetCoefficients(eA, eB, eA, eB);
        }
        else
        {
            const vmBiquadCoeffPair& eA = lowPass ? t.LowPass4(iA) : t.HighPass4(iA);
            const vmBiquadCoeffPair& eB = lowPass ? t.LowPass4(iB) : t.HighPass4(iB);
            quad.SetCoefficients(eA.first, eB.first, eA.second, eB.second);
        }
        const int end = group * 4 + 4;
        for (int i = group * 4; i < end; ++i)
        {
            const float uL = stage.Apply(inL[i], pL);
            const float uR = stage.Apply(inR[i], pR);
            if (kSections == 1)
            {
                quad.StepSame(uL, uR);
                pL = quad.Out(0);
                pR = quad.Out(1);
            }
            else
            {
                quad.StepPipelined(uL, uR);
                pL = quad.Out(2);
                pR = quad.Out(3);
            }
            outL[i] += pL * gain;
            outR[i] += pR * gain;
        }
        a += stepL;
        b += stepR;
    }
    quad.Save(m_state1);
    m_previousOutL = pL;
    m_previousOutR = pR;
}

template <class TQuad> void CVcfChannelStereo::Render(const InputStage& curveStage, float resonance)
{
    const int kernel = m_kernel.load(std::memory_order_relaxed);
    const int sections = m_sections.load(std::memory_order_relaxed);
    vmSampleBlock& out = *GetOutputBlock();
    const TickIo io = {m_pInputBlock->GetLeft(),
                       m_pInputBlock->GetRight(),
                       out.GetLeft(),
                       out.GetRight(),
                       GetGain(),
                       m_pInputBlock->GetQuadsPerTick(),
                       m_pInputBlock->GetSamplesPerTick()};
    if (kernel == kPassThrough)
    {
        for (int i = 0; i < io.frames; ++i)
        {
            io.outL[i] += io.inL[i] * io.gain;
            io.outR[i] += io.inR[i] * io.gain;
        }
        return;
    }
    if (sections != 1 && sections != 2)
        return;
    if (kernel == kLowPass || kernel == kHighPass)
    {
        if (sections == 1)
            RenderLowHigh<TQuad, 1>(io, curveStage, kernel == kLowPass);
        else
            RenderLowHigh<TQuad, 2>(io, curveStage, kernel == kLowPass);
        return;
    }

    // Band pass and band stop: a low pass and a high pass around the cutoff, the width apart on each
    // side; coefficients once per tick.
    InputStage stage = curveStage;
    stage.feedback *= -resonance;
    stage.Prepare();
    const float width = Value(kWidth);
    const float cutoffL = Value(kCutoffL);
    const float cutoffR = Value(kCutoffR);
    const bool bandPass = kernel == kBandPass;
    // Band pass: low pass above the cutoff, high pass below it; band stop the other way round.
    const int lowL = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffL + width : cutoffL - width);
    const int lowR = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffR + width : cutoffR - width);
    const int highL = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffL - width : cutoffL + width);
    const int highR = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffR - width : cutoffR + width);
    const vmFilterCoeffsButterworth& t = *m_pTables;

    TQuad quad1(m_state1);
    TQuad quad2(m_state2);
    if (sections == 1)
    {
        quad1.SetCoefficients(t.LowPass2(lowL), t.LowPass2(lowR), t.HighPass2(highL), t.HighPass2(highR));
    }
    else
    {
        quad1.SetCoefficients(t.LowPass4(lowL).first, t.LowPass4(lowR).first, t.LowPass4(lowL).second,
                              t.LowPass4(lowR).second);
        quad2.SetCoefficients(t.HighPass4(highL).first, t.HighPass4(highR).first, t.HighPass4(highL).second,
                              t.HighPass4(highR).second);
    }
    float pL = m_previousOutL;
    float pR = m_previousOutR;
    for (int i = 0; i < io.frames; ++i)
    {
        const float uL = stage.Apply(io.inL[i], pL);
        const float uR = stage.Apply(io.inR[i], pR);
        if (sections == 1 && bandPass)
        {
            // The low pass (lanes 0, 1) feeds the high pass (lanes 2, 3).
            quad1.StepPipelined(uL, uR);
            pL = quad1.Out(2);
            pR = quad1.Out(3);
            io.outL[i] += pL * io.gain;
            io.outR[i] += pR * io.gain;
        }
        else if (sections == 1)
        {
            // Low pass plus high pass of the same input.
            quad1.StepSame(uL, uR);
            pL = quad1.Out(2) + quad1.Out(0);
            pR = quad1.Out(3) + quad1.Out(1);
            io.outL[i] += pL * io.gain;
            io.outR[i] += pR * io.gain;
        }
        else
        {
            // The fourth-order low pass on the first set of sections, then the fourth-order high pass on
            // the second: after the low pass for the band pass, beside it on the raw input for the band stop.
            quad1.StepPipelined(uL, uR);
            pL = quad1.Out(2);
            pR = quad1.Out(3);
            quad2.StepPipelined(bandPass ? pL : io.inL[i], bandPass ? pR : io.inR[i]);
            if (bandPass)
            {
                io.outL[i] += quad2.Out(2) * io.gain;
                io.outR[i] += quad2.Out(3) * io.gain;
            }
            else
            {
                io.outL[i] += pL * io.gain;
                io.outL[i] += quad2.Out(2) * io.gain;
                io.outR[i] += pR * io.gain;
                io.outR[i] += quad2.Out(3) * io.gain;
            }
        }
    }
    quad1.Save(m_state1);
    quad2.Save(m_state2);
    m_previousOutL = pL;
    m_previousOutR = pR;
}
