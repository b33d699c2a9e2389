#include "engine/voice/filter/CVcfChannelStereo.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/voice/filter/CVcfCoeffTableMgr.h"
#include "engine/voice/filter/CVcfIds.h"

#include <cmath>

namespace
{
// Target parameter ids in the order of the channel's target slots.
constexpr int kTargetIds[] = {CVcfIds::kCutoffLId,   CVcfIds::kCutoffRId, CVcfIds::kWidthId,
                              CVcfIds::kResonanceId, CVcfIds::kSenseId,   CVcfIds::kSaturationId};

constexpr float kBaseDrive = 0.8f;
} // namespace

CVcfChannelStereo::CVcfChannelStereo(CAEEnv* pEnv, CSignalFlowComponent* pComponent,
                                     CModulationTargetMgr* pTargetMgr, int voice, int kind,
                                     vmSampleBlock* pEffectInput)
    : CSignalFlowComponentChannel(pEnv, pComponent, kind),
      CModulationTargetMgrChannel(pTargetMgr, voice, CModulationTargetMgr::kKindVoice),
      m_pInputBlock(pEffectInput != nullptr ? pEffectInput : GetInputBlock(0)),
      m_pTables(&pEnv->GetVcfCoeffTableMgr()->GetTables()), m_pEnv(pEnv)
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
    case CVcfIds::kTypeId:
        SetType(static_cast<int>(value));
        break;
    case CVcfIds::kOrderId:
        // The listed types carry their order in the code; "Order" only counts for codes without it.
        if ((m_typeCode.load(std::memory_order_relaxed) & 0xF0) == 0)
            m_sections.store(static_cast<int>(value) + 1, std::memory_order_relaxed);
        break;
    case CVcfIds::kCutoffLId:
        m_cutoffL.store(value, std::memory_order_relaxed);
        UpdateCutoffBases();
        break;
    case CVcfIds::kCutoffRId:
        m_cutoffR.store(value, std::memory_order_relaxed);
        UpdateCutoffBases();
        break;
    case CVcfIds::kWidthId:
    case CVcfIds::kResonanceId:
    case CVcfIds::kSaturationId:
        if (CModulationTarget* pTarget = FindTarget(id))
            pTarget->SetBase(value);
        break;
    case CVcfIds::kSenseId:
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

CVcfChannelStereo::InputStage CVcfChannelStereo::BeginTick(float& resonance)
{
    const float saturation = Value(kSaturation);
    resonance = Value(kResonance);
    InputStage stage;
    stage.drive = saturation + kBaseDrive;
    stage.makeup = 1.0f / (0.5f * saturation + 1.0f);
    // Feedback is off during the last tick of a fade-out; its sign is set per kernel.
    stage.feedback = m_fading ? 0.0f : SaturationFeedbackCurve(saturation);
    return stage;
}

void CVcfChannelStereo::EndTick()
{
    if (m_fading)
    {
        m_fading = false;
        if (m_pFadeOutListener != nullptr)
            m_pFadeOutListener->OnFadeOut();
    }
}

CVcfChannelStereo::TickIo CVcfChannelStereo::GetTickIo()
{
    vmSampleBlock& out = *GetOutputBlock();
    return {m_pInputBlock->GetLeft(),
            m_pInputBlock->GetRight(),
            out.GetLeft(),
            out.GetRight(),
            GetGain(),
            m_pInputBlock->GetQuadsPerTick(),
            m_pInputBlock->GetSamplesPerTick()};
}

void CVcfChannelStereo::Process()
{
    if (!IsActive())
        return;
    float resonance = 0.0f;
    const InputStage stage = BeginTick(resonance);
    if (m_fourLane)
        Render<vmBiquadQuadSse>(stage, resonance);
    else
        Render<vmBiquadQuadScalar>(stage, resonance);
    EndTick();
}

bool CVcfChannelStereo::CanRunBeside(const CVcfChannelStereo& other, int sections) const
{
    const auto lowOrHigh = [](int kernel) { return kernel == kLowPass || kernel == kHighPass; };
    // A fading channel reports its fade-out at the end of its own tick, which stays in the order it had.
    return this != &other && IsActive() && other.IsActive() && !m_fading && !other.m_fading &&
           m_fourLane == other.m_fourLane && lowOrHigh(GetKernel()) && lowOrHigh(other.GetKernel()) &&
           (sections == 1 || sections == 2) && sections == other.GetSections() &&
           m_pInputBlock->GetQuadsPerTick() == other.m_pInputBlock->GetQuadsPerTick();
}

void CVcfChannelStereo::ProcessWith(CVoiceFilterChannel& other)
{
    auto* pOther = dynamic_cast<CVcfChannelStereo*>(&other);
    const int sections = GetSections();
    if (pOther == nullptr || !CanRunBeside(*pOther, sections))
    {
        Process();
        other.Process();
        return;
    }
    if (m_fourLane)
        RenderLowHighBeside<vmBiquadQuadSse>(*pOther, sections);
    else
        RenderLowHighBeside<vmBiquadQuadScalar>(*pOther, sections);
}

template <class TQuad> void CVcfChannelStereo::RenderLowHighBeside(CVcfChannelStereo& other, int sections)
{
    // The same reads of the targets, channel by channel, as Process makes.
    float resonance = 0.0f;
    const InputStage stage = BeginTick(resonance);
    const InputStage otherStage = other.BeginTick(resonance);
    const TickIo io = GetTickIo();
    const TickIo otherIo = other.GetTickIo();
    const bool lowPass = GetKernel() == kLowPass;
    const bool otherLowPass = other.GetKernel() == kLowPass;
    if (sections == 1)
    {
        LowHighRun<TQuad, 1> run(*this, io, stage, lowPass);
        LowHighRun<TQuad, 1> otherRun(other, otherIo, otherStage, otherLowPass);
        RunLowHigh(io.groups, run, otherRun);
    }
    else
    {
        LowHighRun<TQuad, 2> run(*this, io, stage, lowPass);
        LowHighRun<TQuad, 2> otherRun(other, otherIo, otherStage, otherLowPass);
        RunLowHigh(io.groups, run, otherRun);
    }
}

// One channel's low or high pass over one tick, cut into the steps of the frame loop so that RunLowHigh
// can run the frames of two channels side by side. Its locals stay in registers once inlined.
template <class TQuad, int kSections> class CVcfChannelStereo::LowHighRun
{
public:
    LowHighRun(CVcfChannelStereo& channel, const TickIo& io, const InputStage& curveStage, bool lowPass)
        : m_channel(channel), m_io(io), m_lowPass(lowPass), m_stage(curveStage), m_tables(*channel.m_pTables),
          m_quad(channel.m_state1), m_pL(channel.m_previousOutL), m_pR(channel.m_previousOutR)
    {
        // The low pass feeds its output back inverted, the high pass as it is.
        m_stage.feedback *= m_lowPass ? -channel.Value(kResonance) : channel.Value(kResonance);
        m_stage.Prepare();
        m_a = channel.m_previousCutoffL;
        m_b = channel.m_previousCutoffR;
        channel.m_previousCutoffL = channel.Value(kCutoffL);
        channel.m_previousCutoffR = channel.Value(kCutoffR);
        m_stepL = (channel.m_previousCutoffL - m_a) / static_cast<float>(io.groups);
        m_stepR = (channel.m_previousCutoffR - m_b) / static_cast<float>(io.groups);
    }

    // Coefficients every four frames, along the line from the last tick's cutoffs to this tick's. A held
    // cutoff picks the same table rows group after group; the sections keep the ones they have.
    // Forced inline: called as a function, a frame would load and store the run's state around every call.
    [[gnu::always_inline]] void LoadCoefficients()
    {
        const int iA = vmFilterCoeffsButterworth::IndexOf(m_a);
        const int iB = vmFilterCoeffsButterworth::IndexOf(m_b);
        if (iA != m_loadedA || iB != m_loadedB)
        {
            if (kSections == 1)
            {
                const vmBiquadCoeffs& eA = m_lowPass ? m_tables.LowPass2(iA) : m_tables.HighPass2(iA);
                const vmBiquadCoeffs& eB = m_lowPass ? m_tables.LowPass2(iB) : m_tables.HighPass2(iB);
                m_quad.SetCoefficients(eA, eB, eA, eB);
            }
            else
            {
                const vmBiquadCoeffPair& eA = m_lowPass ? m_tables.LowPass4(iA) : m_tables.HighPass4(iA);
                const vmBiquadCoeffPair& eB = m_lowPass ? m_tables.LowPass4(iB) : m_tables.HighPass4(iB);
                m_quad.SetCoefficients(eA.first, eB.first, eA.second, eB.second);
            }
        }
        m_loadedA = iA;
        m_loadedB = iB;
        m_a += m_stepL;
        m_b += m_stepR;
    }

    [[gnu::always_inline]] void Frame(int i)
    {
        const float uL = m_stage.Apply(m_io.inL[i], m_pL);
        const float uR = m_stage.Apply(m_io.inR[i], m_pR);
        if (kSections == 1)
        {
            m_quad.StepSame(uL, uR);
            m_pL = m_quad.Out(0);
            m_pR = m_quad.Out(1);
        }
        else
        {
            m_quad.StepPipelined(uL, uR);
            m_pL = m_quad.Out(2);
            m_pR = m_quad.Out(3);
        }
        m_io.outL[i] += m_pL * m_io.gain;
        m_io.outR[i] += m_pR * m_io.gain;
    }

    void Finish()
    {
        m_quad.Save(m_channel.m_state1);
        m_channel.m_previousOutL = m_pL;
        m_channel.m_previousOutR = m_pR;
    }

private:
    CVcfChannelStereo& m_channel;
    const TickIo m_io;
    const bool m_lowPass;
    InputStage m_stage;
    const vmFilterCoeffsButterworth& m_tables;
    TQuad m_quad;
    float m_pL;
    float m_pR;
    // The cutoffs of the current group and their steps per group; the table rows the sections hold.
    float m_a = 0.0f;
    float m_stepL = 0.0f;
    int m_loadedA = -1;
    float m_b = 0.0f;
    float m_stepR = 0.0f;
    int m_loadedB = -1;
};

template <class... TRuns> void CVcfChannelStereo::RunLowHigh(int groups, TRuns... runs)
{
    // The runs are copies of the caller's: as locals that nothing else can point to, their state stays in
    // registers across the output stores. Finish writes it back to the channels.
    for (int group = 0; group < groups; ++group)
    {
        (runs.LoadCoefficients(), ...);
        const int end = group * 4 + 4;
        // Each channel's frame waits on its own previous output; the other's fills the wait.
        for (int i = group * 4; i < end; ++i)
            (runs.Frame(i), ...);
    }
    (runs.Finish(), ...);
}

template <class TQuad> void CVcfChannelStereo::Render(const InputStage& curveStage, float resonance)
{
    const int kernel = m_kernel.load(std::memory_order_relaxed);
    const int sections = m_sections.load(std::memory_order_relaxed);
    const TickIo io = GetTickIo();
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
        {
            LowHighRun<TQuad, 1> run(*this, io, curveStage, kernel == kLowPass);
            RunLowHigh(io.groups, run);
        }
        else
        {
            LowHighRun<TQuad, 2> run(*this, io, curveStage, kernel == kLowPass);
            RunLowHigh(io.groups, run);
        }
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
