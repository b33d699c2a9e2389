#include "engine/voice/filter/CVcfChannelStereo.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/services/CNoteTable.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/services/vmExactCast.h"
#include "engine/core/services/vmFadeOut.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/dsp/filter/vmBiquadQuadLanes.h"
#include "engine/dsp/filter/vmBiquadQuadLanesAvx.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/voice/filter/CVcfCoeffTableMgr.h"
#include "engine/voice/filter/CVcfIds.h"

#include <algorithm>
#include <cmath>

namespace
{
// Target parameter ids in the order of the channel's target slots.
constexpr int kTargetIds[] = {CVcfIds::kCutoffLId,   CVcfIds::kCutoffRId, CVcfIds::kWidthId,
                              CVcfIds::kResonanceId, CVcfIds::kSenseId,   CVcfIds::kSaturationId};

// One frame of a low or high pass through the quads (a channel's or, lane by lane, several channels'): one
// section per side, or two in series; p: the output, which the next frame feeds back.
template <int kSections, class TQuad, class T>
[[gnu::always_inline]] inline void StepLowHigh(TQuad& quad, T uL, T uR, T& pL, T& pR)
{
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
}

// One frame of a band pass or band stop through the quads (a channel's or, lane by lane, several channels'),
// from the input stage's outputs u and the raw inputs in. p: the output the next frame feeds back; out: what
// the frame adds to the output (times the gain); second: a further term the fourth-order band stop adds
// after it.
template <int kSections, bool kBandPass, class TQuad, class T>
[[gnu::always_inline]] inline void StepBand(TQuad& quad1, TQuad& quad2, T uL, T uR, T inL, T inR, T& pL,
                                            T& pR, T& outL, T& outR, T& secondL, T& secondR)
{
    if (kSections == 1 && kBandPass)
    {
        // The low pass (lanes 0, 1) feeds the high pass (lanes 2, 3).
        quad1.StepPipelined(uL, uR);
        pL = quad1.Out(2);
        pR = quad1.Out(3);
        outL = pL;
        outR = pR;
    }
    else if (kSections == 1)
    {
        // Low pass plus high pass of the same input.
        quad1.StepSame(uL, uR);
        pL = quad1.Out(2) + quad1.Out(0);
        pR = quad1.Out(3) + quad1.Out(1);
        outL = pL;
        outR = pR;
    }
    else
    {
        // The fourth-order low pass on the first set of sections, then the fourth-order high pass on the
        // second: after the low pass for the band pass, beside it on the raw input for the band stop.
        quad1.StepPipelined(uL, uR);
        pL = quad1.Out(2);
        pR = quad1.Out(3);
        quad2.StepPipelined(kBandPass ? pL : inL, kBandPass ? pR : inR);
        outL = kBandPass ? quad2.Out(2) : pL;
        outR = kBandPass ? quad2.Out(3) : pR;
        secondL = quad2.Out(2);
        secondR = quad2.Out(3);
    }
}
} // namespace

CVcfChannelStereo::CVcfChannelStereo(CModuleEnv* pEnv, CSignalFlowComponent* pComponent,
                                     CModulationTargetMgr* pTargetMgr, int voice, int kind,
                                     vmSampleBlock* pEffectInput)
    : CSignalFlowComponentChannel(pEnv, pComponent, kind),
      CModulationTargetMgrChannel(pTargetMgr, voice, CModulationTargetMgr::kKindVoice),
      m_pInputBlock(pEffectInput != nullptr ? pEffectInput : GetInputBlock(0)),
      m_pTables(&pEnv->GetVcfCoeffTableMgr()->GetTables()),
      m_fadeLeft(AllocateAlignedFloats(CSampleRateInfo::kMaxTableSamplesPerTick)),
      m_fadeRight(AllocateAlignedFloats(CSampleRateInfo::kMaxTableSamplesPerTick)), m_pEnv(pEnv)
{
    for (int i = 0; i < kTargetCount; ++i)
        m_pTargets[i] = FindTarget(kTargetIds[i]);
    const vmCpuDetector* pCpu = m_pEnv->GetCpuDetector();
    m_fourLane = pCpu != nullptr && pCpu->HasSse();
    SetWideLanes(true);
}

void CVcfChannelStereo::SetWideLanes(bool wide)
{
    m_wideLanes = wide && WideLanesAvx();
}

CVcfChannelStereo::~CVcfChannelStereo() = default;

// Inline: every tick of every voice reads several targets, and the call cost more than the read.
inline float CVcfChannelStereo::Value(int target) const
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
        m_fadeGain = 1.0f;
        return;
    }
    m_fading = false;
    if (m_pFadeOutListener != nullptr)
        m_pFadeOutListener->OnFadeOut();
}

void CVcfChannelStereo::Silence()
{
    Clear();
    m_fading = false;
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
    m_saturationStage.Update(Value(kSaturation));
    resonance = Value(kResonance);
    InputStage stage;
    stage.drive = m_saturationStage.GetDrive();
    stage.makeup = m_saturationStage.GetMakeup();
    // Its sign is set per kernel.
    stage.feedback = m_saturationStage.GetFeedback();
    if (m_fading)
    {
        // The kernels add a fading tick into the channel's own block, which EndTick fades into the output.
        const int frames = m_pInputBlock->GetSamplesPerTick();
        std::fill(m_fadeLeft.get(), m_fadeLeft.get() + frames, 0.0f);
        std::fill(m_fadeRight.get(), m_fadeRight.get() + frames, 0.0f);
    }
    return stage;
}

void CVcfChannelStereo::EndTick()
{
    if (!m_fading)
        return;
    // The voice's notes are over, but what the filter still rings with would stop dead where the voice ends,
    // a click as loud as the tail: it falls to silence first.
    const int frames = m_pInputBlock->GetSamplesPerTick();
    const float step = 1.0f / (kFadeOutMs * m_pEnv->GetSampleRateInfo().GetSamplesPerMs());
    const float gainBefore = m_fadeGain;
    FadeOutScalar(m_fadeLeft.get(), frames, gainBefore, step);
    m_fadeGain = FadeOutScalar(m_fadeRight.get(), frames, gainBefore, step);
    vmSampleBlock& out = *GetOutputBlock();
    for (int i = 0; i < frames; ++i)
    {
        out.GetLeft()[i] += m_fadeLeft[i];
        out.GetRight()[i] += m_fadeRight[i];
    }
    if (m_fadeGain > 0.0f)
        return;
    // Nothing of this note may ring on into the voice's next one.
    Clear();
    m_fading = false;
    if (m_pFadeOutListener != nullptr)
        m_pFadeOutListener->OnFadeOut();
}

CVcfChannelStereo::TickIo CVcfChannelStereo::GetTickIo()
{
    vmSampleBlock& out = *GetOutputBlock();
    return {m_pInputBlock->GetLeft(),
            m_pInputBlock->GetRight(),
            m_fading ? m_fadeLeft.get() : out.GetLeft(),
            m_fading ? m_fadeRight.get() : out.GetRight(),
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

int CVcfChannelStereo::GetLaneKind() const
{
    const int kernel = GetKernel();
    const int sections = GetSections();
    // A fading channel reports its fade-out at the end of its own tick, which stays in the order it had.
    if (!IsActive() || m_fading || !m_fourLane || kernel == kPassThrough ||
        (sections != 1 && sections != 2) ||
        m_pInputBlock->GetSamplesPerTick() != 4 * m_pInputBlock->GetQuadsPerTick())
        return kNoLanes;
    // Low and high pass share a kind (each lane picks its own rows); band pass and band stop differ in shape.
    const int shape = kernel == kBandPass   ? kBandPassLanes
                      : kernel == kBandStop ? kBandStopLanes
                                            : kLowHighLanes;
    return shape + sections;
}

void CVcfChannelStereo::ProcessGroup(CVoiceFilterChannel* const* pFilters, int count)
{
    constexpr int kLanes = vmBiquadQuadLanes::kLanes;
    int next = 0;
    while (next < count)
    {
        // The longest run from here of distinct channels of the same lane kind.
        CVcfChannelStereo* run[kLanes] = {};
        int length = 0;
        int kind = kNoLanes;
        for (; length < kLanes && next + length < count; ++length)
        {
            auto* pChannel = vmExactCast<CVcfChannelStereo>(pFilters[next + length]);
            const int channelKind = pChannel != nullptr ? pChannel->GetLaneKind() : kNoLanes;
            if (channelKind == kNoLanes || (length > 0 && channelKind != kind) ||
                std::find(run, run + length, pChannel) != run + length ||
                (length > 0 &&
                 pChannel->m_pInputBlock->GetQuadsPerTick() != run[0]->m_pInputBlock->GetQuadsPerTick()))
                break;
            kind = channelKind;
            run[length] = pChannel;
        }
        if (length < 2)
        {
            pFilters[next]->Process();
            ++next;
            continue;
        }
        RenderInLanes(kind, run, length);
        next += length;
    }
}

void CVcfChannelStereo::RenderInLanes(int kind, CVcfChannelStereo* const* pChannels, int count)
{
    switch (kind)
    {
    case kLowHighLanes + 1:
        if (pChannels[0]->m_wideLanes)
            RenderLowHighInWideLanes<1>(pChannels, count);
        else
            RenderLowHighInLanes<1>(pChannels, count);
        break;
    case kLowHighLanes + 2:
        if (pChannels[0]->m_wideLanes)
            RenderLowHighInWideLanes<2>(pChannels, count);
        else
            RenderLowHighInLanes<2>(pChannels, count);
        break;
    case kBandPassLanes + 1:
        RenderBandInLanes<1, true>(pChannels, count);
        break;
    case kBandPassLanes + 2:
        RenderBandInLanes<2, true>(pChannels, count);
        break;
    case kBandStopLanes + 1:
        RenderBandInLanes<1, false>(pChannels, count);
        break;
    default:
        RenderBandInLanes<2, false>(pChannels, count);
        break;
    }
}

// One channel's low or high pass over one tick, apart from the biquads: the input stage with the feedback's
// sign, and the cutoffs moving along the line from the last tick's to this tick's, group by group.
class CVcfChannelStereo::LowHighTick
{
public:
    LowHighTick() = default;
    LowHighTick(CVcfChannelStereo& channel, const InputStage& curveStage, int sections)
        : m_tables(channel.m_pTables), m_lowPass(channel.GetKernel() == kLowPass), m_sections(sections),
          stage(curveStage)
    {
        const int groups = channel.m_pInputBlock->GetQuadsPerTick();
        // The low pass feeds its output back inverted, the high pass as it is.
        stage.feedback *= m_lowPass ? -channel.Value(kResonance) : channel.Value(kResonance);
        stage.Prepare();
        m_a = channel.m_previousCutoffL;
        m_b = channel.m_previousCutoffR;
        channel.m_previousCutoffL = channel.Value(kCutoffL);
        channel.m_previousCutoffR = channel.Value(kCutoffR);
        m_stepL = (channel.m_previousCutoffL - m_a) / static_cast<float>(groups);
        m_stepR = (channel.m_previousCutoffR - m_b) / static_cast<float>(groups);
    }

    // Moves on to the next group of four frames; true when its coefficient rows differ from the last
    // group's (a held cutoff picks the same rows group after group).
    [[gnu::always_inline]] bool Advance()
    {
        const int iA = vmFilterCoeffsButterworth::IndexOf(m_a);
        const int iB = vmFilterCoeffsButterworth::IndexOf(m_b);
        m_a += m_stepL;
        m_b += m_stepR;
        return Load(iA, iB);
    }
    // The rows of table entries iA (left) and iB (right); true when they differ from the last ones.
    [[gnu::always_inline]] bool Load(int iA, int iB)
    {
        if (iA == m_loadedA && iB == m_loadedB)
            return false;
        m_loadedA = iA;
        m_loadedB = iB;
        const vmFilterCoeffsButterworth& t = *m_tables;
        if (m_sections == 1)
        {
            m_rows[0] = m_rows[2] = m_lowPass ? &t.LowPass2(iA) : &t.HighPass2(iA);
            m_rows[1] = m_rows[3] = m_lowPass ? &t.LowPass2(iB) : &t.HighPass2(iB);
        }
        else
        {
            const vmBiquadCoeffPair& eA = m_lowPass ? t.LowPass4(iA) : t.HighPass4(iA);
            const vmBiquadCoeffPair& eB = m_lowPass ? t.LowPass4(iB) : t.HighPass4(iB);
            m_rows[0] = &eA.first;
            m_rows[1] = &eB.first;
            m_rows[2] = &eA.second;
            m_rows[3] = &eB.second;
        }
        return true;
    }
    // Where Advance starts and how far it moves the cutoffs per group (for LowHighLaneCutoffs).
    float GetCutoffL() const { return m_a; }
    float GetCutoffR() const { return m_b; }
    float GetStepL() const { return m_stepL; }
    float GetStepR() const { return m_stepR; }
    // The group's row for each section, as the quads take them (valid after the first Advance).
    const vmBiquadCoeffs* const* GetRows() const { return m_rows; }

private:
    const vmFilterCoeffsButterworth* m_tables = nullptr;
    bool m_lowPass = true;
    int m_sections = 1;
    float m_a = 0.0f;
    float m_stepL = 0.0f;
    int m_loadedA = -1;
    float m_b = 0.0f;
    float m_stepR = 0.0f;
    int m_loadedB = -1;
    const vmBiquadCoeffs* m_rows[4] = {};

public:
    InputStage stage;
};

// LowHighTick::Advance of the four channels of a lane run at once: their cutoffs move and find their table
// entries in the SSE lanes (the same operations, so the same entries), and only a group whose entries
// changed in some lane loads rows. The ticks' own cutoffs stay where they began.
class CVcfChannelStereo::LowHighLaneCutoffs
{
public:
    explicit LowHighLaneCutoffs(LowHighTick* ticks) : m_ticks(ticks)
    {
        m_a = _mm_setr_ps(ticks[0].GetCutoffL(), ticks[1].GetCutoffL(), ticks[2].GetCutoffL(),
                          ticks[3].GetCutoffL());
        m_b = _mm_setr_ps(ticks[0].GetCutoffR(), ticks[1].GetCutoffR(), ticks[2].GetCutoffR(),
                          ticks[3].GetCutoffR());
        m_stepL =
            _mm_setr_ps(ticks[0].GetStepL(), ticks[1].GetStepL(), ticks[2].GetStepL(), ticks[3].GetStepL());
        m_stepR =
            _mm_setr_ps(ticks[0].GetStepR(), ticks[1].GetStepR(), ticks[2].GetStepR(), ticks[3].GetStepR());
    }

    // True when some lane's rows changed (each tick's GetRows then holds its group's rows).
    [[gnu::always_inline]] bool Advance()
    {
        const __m128i iA = vmFilterCoeffsButterworth::IndexOfLanes(m_a);
        const __m128i iB = vmFilterCoeffsButterworth::IndexOfLanes(m_b);
        m_a = _mm_add_ps(m_a, m_stepL);
        m_b = _mm_add_ps(m_b, m_stepR);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(iA, m_loadedA), _mm_cmpeq_epi32(iB, m_loadedB));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            return false;
        m_loadedA = iA;
        m_loadedB = iB;
        alignas(16) int a[kLanes];
        alignas(16) int b[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), iA);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), iB);
        for (int v = 0; v < kLanes; ++v)
            m_ticks[v].Load(a[v], b[v]);
        return true;
    }

private:
    static constexpr int kLanes = vmBiquadQuadLanes::kLanes;
    LowHighTick* m_ticks;
    __m128 m_a;
    __m128 m_b;
    __m128 m_stepL;
    __m128 m_stepR;
    // No entry is -1: the first group loads.
    __m128i m_loadedA = _mm_set1_epi32(-1);
    __m128i m_loadedB = _mm_set1_epi32(-1);
};

template <class TQuad, int kSections> void CVcfChannelStereo::RenderLowHigh(const InputStage& curveStage)
{
    const TickIo io = GetTickIo();
    LowHighTick tick(*this, curveStage, kSections);
    const InputStage& stage = tick.stage;
    TQuad quad(m_state1);
    float pL = m_previousOutL;
    float pR = m_previousOutR;
    for (int group = 0; group < io.groups; ++group)
    {
        if (tick.Advance())
        {
            const vmBiquadCoeffs* const* rows = tick.GetRows();
            quad.SetCoefficients(*rows[0], *rows[1], *rows[2], *rows[3]);
        }
        for (int i = group * 4; i < group * 4 + 4; ++i)
        {
            const float uL = stage.Apply(io.inL[i], pL);
            const float uR = stage.Apply(io.inR[i], pR);
            StepLowHigh<kSections>(quad, uL, uR, pL, pR);
            io.outL[i] += pL * io.gain;
            io.outR[i] += pR * io.gain;
        }
    }
    quad.Save(m_state1);
    m_previousOutL = pL;
    m_previousOutR = pR;
}

namespace
{
// The input stage of four channels, one per lane: InputStage::Apply in each.
struct InputStageLanes
{
    __m128 drive;
    __m128 drivenFeedback;
    __m128 makeup;

    [[gnu::always_inline]] __m128 Apply(__m128 in, __m128 previousOut) const
    {
        const __m128 u =
            SoftClipLanes(_mm_add_ps(_mm_mul_ps(in, drive), _mm_mul_ps(drivenFeedback, previousOut)));
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), u);
        const __m128 tiny = _mm_cmplt_ps(magnitude, _mm_set1_ps(CVcfChannelStereo::kTinyInput));
        return _mm_andnot_ps(tiny, _mm_mul_ps(u, makeup));
    }
};

// Four frames of four channels: rows in (channel by channel) become columns (frame by frame), and back.
[[gnu::always_inline]] inline void LoadFrames(const float* const* sources, int offset, __m128 (&frames)[4])
{
    frames[0] = _mm_loadu_ps(sources[0] + offset);
    frames[1] = _mm_loadu_ps(sources[1] + offset);
    frames[2] = _mm_loadu_ps(sources[2] + offset);
    frames[3] = _mm_loadu_ps(sources[3] + offset);
    _MM_TRANSPOSE4_PS(frames[0], frames[1], frames[2], frames[3]);
}

// Adds channel v's four frames times gains[v] into its output (then those of second, if any), channel after
// channel, as each channel's own tick would (outputs the channels share get the sums in the same order).
[[gnu::always_inline]] inline void AddFrames(__m128 (&frames)[4], __m128 (*pSecond)[4], float* const* targets,
                                             const float* gains, int count, int offset)
{
    _MM_TRANSPOSE4_PS(frames[0], frames[1], frames[2], frames[3]);
    if (pSecond != nullptr)
        _MM_TRANSPOSE4_PS((*pSecond)[0], (*pSecond)[1], (*pSecond)[2], (*pSecond)[3]);
    for (int v = 0; v < count; ++v)
    {
        float* pTarget = targets[v] + offset;
        const __m128 gain = _mm_set1_ps(gains[v]);
        __m128 sum = _mm_add_ps(_mm_loadu_ps(pTarget), _mm_mul_ps(frames[v], gain));
        if (pSecond != nullptr)
            sum = _mm_add_ps(sum, _mm_mul_ps((*pSecond)[v], gain));
        _mm_storeu_ps(pTarget, sum);
    }
}
} // namespace

// What the lane kernels take from each channel of a run and give back: its blocks and gain, its input stage,
// its filter states and its last outputs. Lanes past the run's count repeat the first channel; nothing of
// theirs is written.
class CVcfChannelStereo::Lanes
{
public:
    static constexpr int kCount = vmBiquadQuadLanes::kLanes;

    Lanes(CVcfChannelStereo* const* pChannels, int count) : m_pChannels(pChannels), count(count) {}

    void Set(int v, const InputStage& stage)
    {
        CVcfChannelStereo& channel = *m_pChannels[v < count ? v : 0];
        const TickIo io = channel.GetTickIo();
        inL[v] = io.inL;
        inR[v] = io.inR;
        outL[v] = io.outL;
        outR[v] = io.outR;
        gains[v] = io.gain;
        states1[v] = &channel.m_state1;
        states2[v] = &channel.m_state2;
        m_drive[v] = stage.drive;
        m_drivenFeedback[v] = stage.drivenFeedback;
        m_makeup[v] = stage.makeup;
        m_previousL[v] = channel.m_previousOutL;
        m_previousR[v] = channel.m_previousOutR;
    }

    InputStageLanes GetStage() const
    {
        return {_mm_load_ps(m_drive), _mm_load_ps(m_drivenFeedback), _mm_load_ps(m_makeup)};
    }
    __m128 GetPreviousL() const { return _mm_load_ps(m_previousL); }
    __m128 GetPreviousR() const { return _mm_load_ps(m_previousR); }
    int GetGroups() const { return m_pChannels[0]->m_pInputBlock->GetQuadsPerTick(); }

    // One group of four frames of every lane: the input stage, then step(u, in, p, out, second) for each
    // frame (u, in: the input stage's output and the raw input; p: the output fed back; out, second: what the
    // frame adds, second only with kTwoTerms), then the sums into the outputs.
    template <bool kTwoTerms, class TStep>
    [[gnu::always_inline]] void RunGroup(int group, const InputStageLanes& stage, __m128& pL, __m128& pR,
                                         TStep step)
    {
        const int offset = group * 4;
        __m128 framesL[4];
        __m128 framesR[4];
        __m128 secondL[4];
        __m128 secondR[4];
        LoadFrames(inL, offset, framesL);
        LoadFrames(inR, offset, framesR);
#pragma GCC unroll 4
        for (int f = 0; f < 4; ++f)
        {
            const __m128 uL = stage.Apply(framesL[f], pL);
            const __m128 uR = stage.Apply(framesR[f], pR);
            step(uL, uR, framesL[f], framesR[f], pL, pR, framesL[f], framesR[f], secondL[f], secondR[f]);
        }
        AddFrames(framesL, kTwoTerms ? &secondL : nullptr, outL, gains, count, offset);
        AddFrames(framesR, kTwoTerms ? &secondR : nullptr, outR, gains, count, offset);
    }

    // The outputs the next tick feeds back, and the end of each channel's tick.
    void Finish(__m128 pL, __m128 pR)
    {
        _mm_store_ps(m_previousL, pL);
        _mm_store_ps(m_previousR, pR);
        for (int v = 0; v < count; ++v)
        {
            m_pChannels[v]->m_previousOutL = m_previousL[v];
            m_pChannels[v]->m_previousOutR = m_previousR[v];
            m_pChannels[v]->EndTick();
        }
    }

private:
    CVcfChannelStereo* const* m_pChannels;

public:
    const int count;
    const float* inL[kCount];
    const float* inR[kCount];
    float* outL[kCount];
    float* outR[kCount];
    float gains[kCount];
    CVcfBiquadState* states1[kCount];
    CVcfBiquadState* states2[kCount];

private:
    alignas(16) float m_drive[kCount];
    alignas(16) float m_drivenFeedback[kCount];
    alignas(16) float m_makeup[kCount];
    alignas(16) float m_previousL[kCount];
    alignas(16) float m_previousR[kCount];
};

template <int kSections>
void CVcfChannelStereo::BeginLowHighTicks(CVcfChannelStereo* const* pChannels, int count, LowHighTick* ticks,
                                          Lanes& lanes)
{
    // Each channel reads its targets as its own Process would.
    for (int v = 0; v < Lanes::kCount; ++v)
    {
        float resonance = 0.0f;
        ticks[v] =
            v < count ? LowHighTick(*pChannels[v], pChannels[v]->BeginTick(resonance), kSections) : ticks[0];
        lanes.Set(v, ticks[v].stage);
    }
}

template <int kSections>
void CVcfChannelStereo::RenderLowHighInLanes(CVcfChannelStereo* const* pChannels, int count)
{
    LowHighTick ticks[Lanes::kCount];
    Lanes lanes(pChannels, count);
    BeginLowHighTicks<kSections>(pChannels, count, ticks, lanes);
    const InputStageLanes stage = lanes.GetStage();
    vmBiquadQuadLanes quads(lanes.states1, count);
    __m128 pL = lanes.GetPreviousL();
    __m128 pR = lanes.GetPreviousR();
    LowHighLaneCutoffs cutoffs(ticks);
    for (int group = 0; group < lanes.GetGroups(); ++group)
    {
        if (cutoffs.Advance())
            quads.SetCoefficients(ticks[0].GetRows(), ticks[1].GetRows(), ticks[2].GetRows(),
                                  ticks[3].GetRows());
        lanes.RunGroup<false>(group, stage, pL, pR,
                              [&quads](__m128 uL, __m128 uR, __m128, __m128, __m128& fedBackL,
                                       __m128& fedBackR, __m128& outL, __m128& outR, __m128&, __m128&)
                              {
                                  StepLowHigh<kSections>(quads, uL, uR, fedBackL, fedBackR);
                                  outL = fedBackL;
                                  outR = fedBackR;
                              });
    }
    quads.Save(lanes.states1, count);
    lanes.Finish(pL, pR);
}

namespace
{
// InputStageLanes in eight lanes: left in the low half, right in the high half.
struct InputStageLanesAvx
{
    __m256 drive;
    __m256 drivenFeedback;
    __m256 makeup;

    VM_AVX explicit InputStageLanesAvx(const InputStageLanes& stage)
        : drive(vmBiquadQuadLanesAvx::Join(stage.drive, stage.drive)),
          drivenFeedback(vmBiquadQuadLanesAvx::Join(stage.drivenFeedback, stage.drivenFeedback)),
          makeup(vmBiquadQuadLanesAvx::Join(stage.makeup, stage.makeup))
    {
    }

    VM_AVX __m256 Apply(__m256 in, __m256 previousOut) const
    {
        const __m256 x = _mm256_add_ps(_mm256_mul_ps(in, drive), _mm256_mul_ps(drivenFeedback, previousOut));
        const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
        const __m256 u = SoftClipLanesAvx(x, magnitude);
        // The clipper's output is tiny exactly where its input is: it passes small values as they are and
        // bends nothing below 0.9 in magnitude.
        const __m256 tiny =
            _mm256_cmp_ps(magnitude, _mm256_set1_ps(CVcfChannelStereo::kTinyInput), _CMP_LT_OS);
        return _mm256_andnot_ps(tiny, _mm256_mul_ps(u, makeup));
    }
};

// LoadFrames and AddFrames for both sides at once: channel v's four left frames and four right frames make
// row v (left low, right high), and one turn within each half makes it frame by frame, left and right in
// the halves as the AVX lanes take them (and back).
VM_AVX void TransposeHalvesAvx(__m256 (&rows)[4])
{
    const __m256 low01 = _mm256_unpacklo_ps(rows[0], rows[1]);
    const __m256 low23 = _mm256_unpacklo_ps(rows[2], rows[3]);
    const __m256 high01 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 high23 = _mm256_unpackhi_ps(rows[2], rows[3]);
    rows[0] = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0));
    rows[1] = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2));
    rows[2] = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0));
    rows[3] = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(3, 2, 3, 2));
}

VM_AVX void LoadFramesAvx(const float* const* left, const float* const* right, int offset,
                          __m256 (&frames)[4])
{
    for (int v = 0; v < 4; ++v)
        frames[v] =
            vmBiquadQuadLanesAvx::Join(_mm_loadu_ps(left[v] + offset), _mm_loadu_ps(right[v] + offset));
    TransposeHalvesAvx(frames);
}

// Channel after channel, left and right (blocks of one side only ever meet blocks of the same side, so the
// sums each block receives come in the same order as AddFrames gives them).
VM_AVX void AddFramesAvx(__m256 (&frames)[4], float* const* left, float* const* right, const float* gains,
                         int count, int offset)
{
    TransposeHalvesAvx(frames);
    for (int v = 0; v < count; ++v)
    {
        const __m256 scaled = _mm256_mul_ps(frames[v], _mm256_set1_ps(gains[v]));
        float* pLeft = left[v] + offset;
        float* pRight = right[v] + offset;
        _mm_storeu_ps(pLeft, _mm_add_ps(_mm_loadu_ps(pLeft), vmBiquadQuadLanesAvx::Low(scaled)));
        _mm_storeu_ps(pRight, _mm_add_ps(_mm_loadu_ps(pRight), vmBiquadQuadLanesAvx::High(scaled)));
    }
}

// The tick of a low or high pass run in the AVX lanes (RenderLowHighInLanes' loop, both sides in one
// register). A function of its own, so that only it is compiled for AVX; TLanes and TTick are the
// channel's Lanes and LowHighTick. Returns the outputs the next tick feeds back, left and right.
template <int kSections, class TLanes, class TTick, class TCutoffs>
[[gnu::target("avx"), gnu::noinline]] void RunLowHighAvx(TLanes& lanes, TTick* ticks, __m128& pL, __m128& pR)
{
    TCutoffs cutoffs(ticks);
    const InputStageLanesAvx stage(lanes.GetStage());
    vmBiquadQuadLanes quads(lanes.states1, lanes.count);
    vmBiquadQuadLanesAvx wide(quads);
    __m256 p = vmBiquadQuadLanesAvx::Join(lanes.GetPreviousL(), lanes.GetPreviousR());
    for (int group = 0; group < lanes.GetGroups(); ++group)
    {
        if (cutoffs.Advance())
        {
            quads.SetCoefficients(ticks[0].GetRows(), ticks[1].GetRows(), ticks[2].GetRows(),
                                  ticks[3].GetRows());
            wide.LoadCoefficients(quads);
        }
        const int offset = group * 4;
        __m256 frames[4];
        LoadFramesAvx(lanes.inL, lanes.inR, offset, frames);
#pragma GCC unroll 4
        for (int f = 0; f < 4; ++f)
        {
            const __m256 u = stage.Apply(frames[f], p);
            if (kSections == 1)
            {
                wide.StepSame(u);
                p = wide.Out(0);
            }
            else
            {
                wide.StepPipelined(u);
                p = wide.Out(1);
            }
            frames[f] = p;
        }
        AddFramesAvx(frames, lanes.outL, lanes.outR, lanes.gains, lanes.count, offset);
    }
    wide.Store(quads);
    quads.Save(lanes.states1, lanes.count);
    pL = vmBiquadQuadLanesAvx::Low(p);
    pR = vmBiquadQuadLanesAvx::High(p);
}
} // namespace

template <int kSections>
void CVcfChannelStereo::RenderLowHighInWideLanes(CVcfChannelStereo* const* pChannels, int count)
{
    LowHighTick ticks[Lanes::kCount];
    Lanes lanes(pChannels, count);
    BeginLowHighTicks<kSections>(pChannels, count, ticks, lanes);
    __m128 pL;
    __m128 pR;
    RunLowHighAvx<kSections, Lanes, LowHighTick, LowHighLaneCutoffs>(lanes, ticks, pL, pR);
    lanes.Finish(pL, pR);
}

template <int kSections, bool kBandPass>
void CVcfChannelStereo::RenderBandInLanes(CVcfChannelStereo* const* pChannels, int count)
{
    Lanes lanes(pChannels, count);
    InputStage stages[Lanes::kCount];
    const vmBiquadCoeffs* rows1[Lanes::kCount][4];
    const vmBiquadCoeffs* rows2[Lanes::kCount][4];
    for (int v = 0; v < Lanes::kCount; ++v)
    {
        if (v < count)
        {
            float resonance = 0.0f;
            const InputStage curveStage = pChannels[v]->BeginTick(resonance);
            stages[v] =
                pChannels[v]->BeginBandTick(curveStage, resonance, kSections, kBandPass, rows1[v], rows2[v]);
        }
        else
        {
            stages[v] = stages[0];
            std::copy_n(rows1[0], 4, rows1[v]);
            std::copy_n(rows2[0], 4, rows2[v]);
        }
        lanes.Set(v, stages[v]);
    }
    const InputStageLanes stage = lanes.GetStage();
    vmBiquadQuadLanes quads1(lanes.states1, count);
    vmBiquadQuadLanes quads2(lanes.states2, count);
    quads1.SetCoefficients(rows1[0], rows1[1], rows1[2], rows1[3]);
    if (kSections == 2)
        quads2.SetCoefficients(rows2[0], rows2[1], rows2[2], rows2[3]);
    __m128 pL = lanes.GetPreviousL();
    __m128 pR = lanes.GetPreviousR();
    for (int group = 0; group < lanes.GetGroups(); ++group)
    {
        lanes.RunGroup<kSections == 2 && !kBandPass>(
            group, stage, pL, pR,
            [&quads1, &quads2](auto&&... frame)
            { StepBand<kSections, kBandPass>(quads1, quads2, frame...); });
    }
    quads1.Save(lanes.states1, count);
    if (kSections == 2)
        quads2.Save(lanes.states2, count);
    lanes.Finish(pL, pR);
}

CVcfChannelStereo::InputStage CVcfChannelStereo::BeginBandTick(const InputStage& curveStage, float resonance,
                                                               int sections, bool bandPass,
                                                               const vmBiquadCoeffs* (&rows1)[4],
                                                               const vmBiquadCoeffs* (&rows2)[4])
{
    InputStage stage = curveStage;
    stage.feedback *= -resonance;
    stage.Prepare();
    // A low pass and a high pass around the cutoff, the width apart on each side: for the band pass the
    // low pass above the cutoff and the high pass below it, for the band stop the other way round.
    const float width = Value(kWidth);
    const float cutoffL = Value(kCutoffL);
    const float cutoffR = Value(kCutoffR);
    const int lowL = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffL + width : cutoffL - width);
    const int lowR = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffR + width : cutoffR - width);
    const int highL = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffL - width : cutoffL + width);
    const int highR = vmFilterCoeffsButterworth::IndexOf(bandPass ? cutoffR - width : cutoffR + width);
    const vmFilterCoeffsButterworth& t = *m_pTables;
    if (sections == 1)
    {
        rows1[0] = &t.LowPass2(lowL);
        rows1[1] = &t.LowPass2(lowR);
        rows1[2] = &t.HighPass2(highL);
        rows1[3] = &t.HighPass2(highR);
        std::copy_n(rows1, 4, rows2);
    }
    else
    {
        rows1[0] = &t.LowPass4(lowL).first;
        rows1[1] = &t.LowPass4(lowR).first;
        rows1[2] = &t.LowPass4(lowL).second;
        rows1[3] = &t.LowPass4(lowR).second;
        rows2[0] = &t.HighPass4(highL).first;
        rows2[1] = &t.HighPass4(highR).first;
        rows2[2] = &t.HighPass4(highL).second;
        rows2[3] = &t.HighPass4(highR).second;
    }
    return stage;
}

template <class TQuad, int kSections, bool kBandPass>
void CVcfChannelStereo::RenderBand(const InputStage& curveStage, float resonance)
{
    const TickIo io = GetTickIo();
    const vmBiquadCoeffs* rows1[4];
    const vmBiquadCoeffs* rows2[4];
    const InputStage stage = BeginBandTick(curveStage, resonance, kSections, kBandPass, rows1, rows2);
    TQuad quad1(m_state1);
    TQuad quad2(m_state2);
    quad1.SetCoefficients(*rows1[0], *rows1[1], *rows1[2], *rows1[3]);
    if (kSections == 2)
        quad2.SetCoefficients(*rows2[0], *rows2[1], *rows2[2], *rows2[3]);
    float pL = m_previousOutL;
    float pR = m_previousOutR;
    for (int i = 0; i < io.frames; ++i)
    {
        const float uL = stage.Apply(io.inL[i], pL);
        const float uR = stage.Apply(io.inR[i], pR);
        float outL = 0.0f;
        float outR = 0.0f;
        float secondL = 0.0f;
        float secondR = 0.0f;
        StepBand<kSections, kBandPass>(quad1, quad2, uL, uR, io.inL[i], io.inR[i], pL, pR, outL, outR,
                                       secondL, secondR);
        io.outL[i] += outL * io.gain;
        io.outR[i] += outR * io.gain;
        if (kSections == 2 && !kBandPass)
        {
            io.outL[i] += secondL * io.gain;
            io.outR[i] += secondR * io.gain;
        }
    }
    quad1.Save(m_state1);
    quad2.Save(m_state2);
    m_previousOutL = pL;
    m_previousOutR = pR;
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
            RenderLowHigh<TQuad, 1>(curveStage);
        else
            RenderLowHigh<TQuad, 2>(curveStage);
        return;
    }

    const bool bandPass = kernel == kBandPass;
    if (sections == 1 && bandPass)
        RenderBand<TQuad, 1, true>(curveStage, resonance);
    else if (sections == 1)
        RenderBand<TQuad, 1, false>(curveStage, resonance);
    else if (bandPass)
        RenderBand<TQuad, 2, true>(curveStage, resonance);
    else
        RenderBand<TQuad, 2, false>(curveStage, resonance);
}
