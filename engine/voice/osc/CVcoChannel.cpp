/*
 * Turns one voice's note into a block of samples per tick and adds it, panned, to the connected
 * target. Render drives the work: it advances the glide, refreshes frequency, oscillator inputs
 * and ramps, fills the modulator and noise blocks, then runs source, mix, shaper and output in
 * that order. Parameter changes reach it through the bases of the modulation targets, while
 * UpdateModes turns the two type parameters into cached classes, sources and partners that Render
 * reads. Later steps use what earlier ones leave in members, so the order inside a tick matters.
 */
#include "engine/voice/osc/CVcoChannel.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/services/CNoteTable.h"
#include "engine/core/services/vmCpuDetector.h"
#include "engine/core/services/vmCriticalSectionScope.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/modulation/shaper/vmShaperKernels.h"
#include "engine/modulation/shaper/vmWaveShaper.h"
#include "engine/voice/osc/CVco.h"
#include "engine/voice/osc/vmOscChannelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The modulatable parameters a channel reads, in the order of its record table.
enum ETarget
{
    kModDepth,
    kMixDepth,
    kHalfs,
    kTune,
    kGlide,
    kNoise,
    kPan,
    kGain,
    kShaperDepth,
    kHalfs2,
    kTune2
};
// Indexed by ETarget, so both lists must keep the same order, and their length must equal
// kTargetCount.
constexpr int kTargetIds[] = {CVco::kModDepthId,    CVco::kMixDepthId, CVco::kHalfsId, CVco::kTuneId,
                              CVco::kGlideId,       CVco::kNoiseId,    CVco::kPanId,   CVco::kGainId,
                              CVco::kShaperDepthId, CVco::kHalfs2Id,   CVco::kTune2Id};

constexpr int kWaveNone = 1;

// Pan law: about -2.8 dB on each side in the middle, full level at its own end.
float PanLeft(float p)
{
    // The two parabolas meet at about 0.63 where they change over. p = 0 gives 1, p = 0.5 gives
    // about 0.7265 and p = 1 gives 0.
    return p <= 0.60655f ? 1.0f - (0.59195524f * p + 0.25094298f) * p
                         : (0.9385533f - 1.5809f * p) * p + 0.6423467f;
}

float PanRight(float p)
{
    // Rises from 0 at p = 0 through about 0.7264 in the middle to 1 at p = 1; the pieces meet at
    // about 0.626.
    return p <= 0.3897f ? (2.2247193f - 1.5864521f * p) * p
                        : (1.4387829f - 0.59440386f * p) * p + 0.15562087f;
}
} // namespace

CVcoChannel::CVcoChannel(CVco* pModule, int voice, int noiseIndex)
    : CModulationTargetMgrChannel(pModule, voice,
                                  voice < 0 ? CModulationTargetMgr::kNotRegistered
                                            : CModulationTargetMgr::kKindVoice),
      CSignalFlowComponentChannel(pModule->CParamContainer::GetEnv(), pModule,
                                  voice < 0 ? kKindNone : kKindVoice),
      m_pModule(pModule), m_pEnv(pModule->CParamContainer::GetEnv()), m_display(voice < 0),
      m_oscillator(m_pEnv, noiseIndex), m_noiseReader(m_pEnv->GetNoise()->GetReader(noiseIndex)),
      m_modulator(m_pEnv->GetSampleRateInfo(), *m_pEnv->GetPwmCoeffTable()),
      m_mixDepth(m_pEnv->GetSampleRateInfo(), 0.0f, 1), m_leftGain(m_pEnv->GetSampleRateInfo(), 0.0f, 1),
      m_rightGain(m_pEnv->GetSampleRateInfo(), 0.0f, 1), m_dc(m_pEnv->GetSampleRateInfo(), 0.0f, 1),
      m_shaperDepth(m_pEnv->GetSampleRateInfo(), 0.0f, 1)
{
    // Sized for the larger of the current tick and the table limit, so Render allocates again only
    // when a tick exceeds both.
    EnsureCapacity(
        std::max(m_pEnv->GetSampleRateInfo().GetSamplesPerTick(), CSampleRateInfo::kMaxTableSamplesPerTick));
    m_sse = m_pEnv->GetCpuDetector() != nullptr && m_pEnv->GetCpuDetector()->HasSse();
    for (int i = 0; i < kTargetCount; ++i)
    {
        // A target that is not found stays null, and Target then reads it as 0.
        m_pTargets[i] = FindTarget(kTargetIds[i]);
        const CParameter* pParameter = m_pModule->FindParameter(kTargetIds[i]);
        if (m_pTargets[i] != nullptr && pParameter != nullptr)
            m_pTargets[i]->SetBase(pParameter->GetValue());
    }
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        m_oscillator.RequestWaveform(kWaveNone);
        m_sourceMode = kSourceOscillator;
    }
}

CVcoChannel::~CVcoChannel() = default;

// Blocks only grow. Growing replaces all four and zeroes them, so their old samples are lost and
// pointers from GetOutput or SourceBlock must be fetched again.
void CVcoChannel::EnsureCapacity(int samples)
{
    if (samples <= m_capacity)
        return;
    m_output = AllocateAlignedFloats(static_cast<std::size_t>(samples));
    m_noise = AllocateAlignedFloats(static_cast<std::size_t>(samples));
    m_modulatorBlock = AllocateAlignedFloats(static_cast<std::size_t>(samples));
    m_shaperWork = AllocateAlignedFloats(static_cast<std::size_t>(samples));
    for (const vmAlignedFloats* pBlock : {&m_output, &m_noise, &m_modulatorBlock, &m_shaperWork})
        std::fill(pBlock->get(), pBlock->get() + samples, 0.0f);
    m_capacity = samples;
}

// Inline, as SemitoneFactor: every tick of every voice reads most of the targets, and the call cost more than
// the read.
inline float CVcoChannel::Target(int index) const
{
    CModulationTarget* pTarget = m_pTargets[index];
    return pTarget != nullptr ? pTarget->GetValue() : 0.0f;
}

inline float CVcoChannel::SemitoneFactor(float semitones) const
{
    // Offsets modulated beyond the table's range stay at its end.
    const int maxSemitones = CNoteTable::kMaxSemitones;
    // NaN is caught first because std::clamp would pass it on, and converting it to int is
    // undefined.
    const float clamped = std::isnan(semitones) ? 0.0f
                                                : std::clamp(semitones, static_cast<float>(-maxSemitones),
                                                             static_cast<float>(maxSemitones));
    // The conversion cuts towards zero, so modulation moves the pitch in whole semitones: 2.9
    // gives 2 and -0.5 gives 0.
    return m_pEnv->GetNoteTable().GetSemitoneFactor(static_cast<int>(clamped));
}

wxCriticalSection* CVcoChannel::LockAgainstBlocks() const
{
    return m_display ? nullptr : &m_pEnv->GetProgramLock();
}

// Noise changes only the source mode and leaves the oscillator's last waveform request standing; a
// custom wave or another code switches back to the oscillator.
void CVcoChannel::SetWave(int code, bool custom, const vmWaveDescSet* pSet)
{
    const vmCriticalSectionScope guard(LockAgainstBlocks());
    m_sourceMode = kSourceOscillator;
    if (custom)
    {
        m_oscillator.SetWaveDesc(pSet);
        m_oscillator.RequestWaveform(COscillator::kCustom);
    }
    else if (code == COscillator::kNoise)
        m_sourceMode = kSourceNoise;
    else
        m_oscillator.RequestWaveform(code);
}

void CVcoChannel::SetParameter(int id, float value)
{
    // The value passed in is not used here: UpdateModes reads both types from the module, whose
    // parameter must therefore already hold the new value.
    if (id == CVco::kModTypeId || id == CVco::kMixTypeId)
    {
        UpdateModes();
        return;
    }
    for (int i = 0; i < kTargetCount; ++i)
    {
        if (kTargetIds[i] == id && m_pTargets[i] != nullptr)
            m_pTargets[i]->SetBase(value);
    }
}

// Looks up each type's row by id: the row's extra value is the modulation or mix class, and its
// source, if that is a CVco, supplies the partner channel of this same voice.
void CVcoChannel::UpdateModes()
{
    const CParameter* pModType = m_pModule->FindParameter(CVco::kModTypeId);
    const CParameter* pMixType = m_pModule->FindParameter(CVco::kMixTypeId);
    const int m = pModType != nullptr ? static_cast<int>(pModType->GetValue()) : 0;
    const int x = pMixType != nullptr ? static_cast<int>(pMixType->GetValue()) : 0;
    const int voice = GetVoice();

    // Classes, sources, partners and flags belong together, so they change under one lock and a
    // block cannot see half of a new mode.
    const vmCriticalSectionScope guard(LockAgainstBlocks());
    const CModulationSourceEntry* pModRow = m_pModule->GetModTypes().FindById(m);
    const CVco* pModPartner = pModRow != nullptr ? dynamic_cast<const CVco*>(pModRow->m_pSource) : nullptr;
    m_modClass = pModRow != nullptr ? pModRow->m_extra : 0;
    m_pFmPartner = pModPartner != nullptr ? pModPartner->GetChannel(voice) : nullptr;
    // A row without a partner oscillator falls back to the own modulator. The choice takes effect
    // only when the class is FM.
    if (m == CVco::kModFm)
        m_fmSource = kOwnModulator;
    else if (m == CVco::kModFmNoise)
        m_fmSource = kNoiseBlock;
    else
        m_fmSource = m_pFmPartner != nullptr ? kPartner : kOwnModulator;

    const CModulationSourceEntry* pMixRow = m_pModule->GetMixTypes().FindById(x);
    const CVco* pMixPartner = pMixRow != nullptr ? dynamic_cast<const CVco*>(pMixRow->m_pSource) : nullptr;
    m_mixClass = pMixRow != nullptr ? pMixRow->m_extra : 0;
    m_pMixPartner = pMixPartner != nullptr ? pMixPartner->GetChannel(voice) : nullptr;
    // Noise is recognised by its id, a partner by its channel; what remains uses the own
    // modulator, unless the class is none.
    if (x == CVco::kMixNoise)
        m_mixSource = kNoiseBlock;
    else if (m_pMixPartner != nullptr)
        m_mixSource = kPartner;
    else
        m_mixSource = m_mixClass != kOscMixNone ? kOwnModulator : kNoSource;

    const bool fm = m_modClass == CVco::kModFm;
    // Render fills the modulator and noise blocks only on demand, so a new reader of either block
    // must be added to these flags or it gets old samples.
    m_ownModulatorNeeded = (fm && m_fmSource == kOwnModulator) || m_mixSource == kOwnModulator;
    m_noiseNeeded = (fm && m_fmSource == kNoiseBlock) || m_mixSource == kNoiseBlock;
    if (fm)
    {
        m_oscillator.SetFmSource(SourceBlock(m_fmSource, m_pFmPartner));
        m_oscillator.SetMode(vmOscModulationHub::kModeFm);
    }
    else
    {
        m_oscillator.SetFmSource(nullptr);
        // Holds only until the next active tick, when UpdateHub selects sync or PWM from the
        // class.
        m_oscillator.SetMode(0);
    }
}

// The pointer lasts until the owning channel grows its blocks. A partner source without a partner
// reads the own modulator, and no source gives null, which skips the mix.
const float* CVcoChannel::SourceBlock(ESource source, const CVcoChannel* pPartner) const
{
    switch (source)
    {
    case kOwnModulator:
        return m_modulatorBlock.get();
    case kNoiseBlock:
        return m_noise.get();
    case kPartner:
        return pPartner != nullptr ? pPartner->GetOutput() : m_modulatorBlock.get();
    default:
        return nullptr;
    }
}

void CVcoChannel::SetGlideTime(float glideMs)
{
    // Kept as it came, unclamped, because Render compares it with the target to notice a changed
    // glide time.
    m_glideMs = glideMs;
    // One step per tick for every two milliseconds (a glide ends after half the time it shows).
    const float clamped = std::isnan(glideMs) ? 0.0f : std::clamp(glideMs, 0.0f, 1.0e6f);
    // 100 ms gives 50 steps; anything below 2 ms gives 0, which means no glide. The upper clamp
    // keeps the conversion within int.
    m_glideSteps = static_cast<int>(clamped) >> 1;
}

// Starts from fromHz, or from the pitch reached so far when fromHz is not above zero. The target
// frequency and the step count must be set beforehand.
void CVcoChannel::StartGlide(float fromHz)
{
    if (m_glideSteps <= 0)
    {
        m_currentHz = m_targetHz;
        m_glideDelta = 0.0f;
        // -1 marks that no glide is running.
        m_glideRemaining = -1;
        return;
    }
    if (fromHz > 0.0f)
        m_currentHz = fromHz;
    m_glideDelta = m_currentHz - m_targetHz;
    // The extra step is the final tick that lands on the target. From 200 to 100 Hz in 3 steps,
    // the step is 25 Hz and four ticks play 175, 150, 125 and 100 Hz.
    m_glideStep = m_glideDelta / static_cast<float>(m_glideSteps + 1);
    m_glideRemaining = m_glideSteps;
}

void CVcoChannel::NoteOn(float freqHz, float previousFreqHz, bool voiceWasFree)
{
    SetGlideTime(Target(kGlide));
    m_targetHz = freqHz;
    StartGlide(previousFreqHz);
    // Noise has no pitch to set and no phase to restart; the glide state above is still kept for a
    // later change of source.
    if (m_sourceMode == kSourceNoise)
        return;
    UpdateFrequency();
    // A voice that is still sounding keeps its phase, as a restart would make the waveform jump.
    // The modulator's restart waits for RenderModulator.
    if (voiceWasFree)
    {
        m_oscillator.Restart();
        m_modulatorReset = true;
    }
}

// Moves a sounding note to a new pitch as NoteOn does, but without restarting the oscillator or
// modulator.
void CVcoChannel::Glide(float newFreqHz, float oldFreqHz)
{
    SetGlideTime(Target(kGlide));
    m_targetHz = newFreqHz;
    StartGlide(oldFreqHz);
    if (m_sourceMode != kSourceNoise)
        UpdateFrequency();
}

void CVcoChannel::Clear()
{
    // Jumping to zero makes the next active tick ramp the gain up from silence instead of from the
    // last note's level.
    m_leftGain.Jump(0.0f);
    m_rightGain.Jump(0.0f);
}

// Restarts both oscillators so that the curve begins at the start of a period. Render applies no
// glide to the display channel, so the frequency stays as set here.
void CVcoChannel::SetDisplayFrequency(float freqHz)
{
    m_currentHz = freqHz;
    m_freqHz = freqHz;
    m_oscillator.SetFrequency(freqHz);
    m_oscillator.Restart();
    m_modulatorReset = true;
}

// The display channel keeps its frequency unchanged; a voice multiplies the glided pitch by all
// its factors and adds the detune last.
void CVcoChannel::UpdateFrequency()
{
    float freqHz = m_currentHz;
    if (!m_display)
    {
        const float t = Target(kTune);
        // Down and up have ranges of their own, and t = 0 leaves the pitch alone. With a down
        // range of 0.05, t = -1 gives a factor of 0.95.
        const float tuneFactor = 1.0f + t * (t < 0.0f ? m_pModule->GetTuneDown() : m_pModule->GetTuneUp());
        float pitchFactor = tuneFactor * SemitoneFactor(Target(kHalfs));
        if (m_wheelActive)
            pitchFactor *= m_pModule->GetBendFactor();
        // Detune is a shift in Hz, not a ratio: with all factors at 1, a detune of 2 turns 100 Hz
        // into 102 and 1000 Hz into 1002.
        freqHz = m_pModule->GetPitchFactor() * m_currentHz * pitchFactor + m_pModule->GetDetune();
    }
    // Detune at the lowest notes can take the sum below zero: the engines then stand still.
    m_freqHz = freqHz > 0.0f ? freqHz : 0.0f;
    m_oscillator.SetFrequency(m_freqHz);
}

// Each case writes every depth input, zeroing those it does not use, so nothing from a previous
// mode lingers.
void CVcoChannel::UpdateHub()
{
    const float depth = Target(kModDepth);
    switch (m_modClass)
    {
    case CVco::kModSync:
        m_oscillator.SetMode(vmOscModulationHub::kModeSync);
        m_oscillator.SetPulseWidth(0.0f);
        m_oscillator.SetShape(0.0f);
        m_oscillator.SetSyncAmount(depth);
        m_oscillator.SetFmDepth(0.0f);
        break;
    case CVco::kModFm:
        m_oscillator.SetMode(vmOscModulationHub::kModeFm);
        m_oscillator.SetPulseWidth(0.0f);
        m_oscillator.SetShape(0.0f);
        m_oscillator.SetSyncAmount(0.0f);
        m_oscillator.SetFmDepth(depth);
        // The partner's output may have moved with a new tick size.
        m_oscillator.SetFmSource(SourceBlock(m_fmSource, m_pFmPartner));
        break;
    default:
        m_oscillator.SetMode(vmOscModulationHub::kModePwm);
        m_oscillator.SetPulseWidth(depth);
        m_oscillator.SetShape(depth);
        m_oscillator.SetSyncAmount(0.0f);
        m_oscillator.SetFmDepth(0.0f);
        break;
    }
}

void CVcoChannel::UpdateRamps()
{
    if (m_mixClass != kOscMixNone)
        m_mixDepth.SetTarget(Target(kMixDepth));
    // Parameter, channel gain and envelope multiply into one level, taken once per tick; the ramps
    // spread the change over the samples.
    float gain = Target(kGain) * GetGain();
    if (m_pAdsr != nullptr)
        gain *= m_pAdsr->GetOutput();
    const float pan = std::clamp(Target(kPan), 0.0f, 1.0f);
    m_leftGain.SetTarget(gain * PanLeft(pan));
    m_rightGain.SetTarget(gain * PanRight(pan));
    m_shaperDepth.SetTarget(Target(kShaperDepth));
    if (m_display)
    {
        // The display draws one period from a standing start: a ramp from the depths of its last drawing
        // would bend the beginning of the curve it shows until the next change.
        m_mixDepth.Jump(m_mixDepth.GetTarget());
        m_shaperDepth.Jump(m_shaperDepth.GetTarget());
    }
}

// Tuned relative to m_freqHz, so it follows glide, bend and detune, and UpdateFrequency must have
// run in the same tick.
void CVcoChannel::RenderModulator(int samples)
{
    const float t2 = Target(kTune2);
    const float tuneFactor = 1.0f + t2 * (t2 < 0.0f ? m_pModule->GetTuneDown() : m_pModule->GetTuneUp());
    const float freqHz = tuneFactor * SemitoneFactor(Target(kHalfs2)) * m_freqHz;
    if (m_modulatorReset)
    {
        m_modulatorReset = false;
        m_modulator.Restart();
    }
    // A new sample rate changes the increments of the same frequency.
    const float rateHz = m_pEnv->GetSampleRateInfo().GetSampleRate();
    // An unchanged frequency and rate skip the setup.
    if (freqHz != m_modulatorFreqHz || rateHz != m_modulatorRateHz)
    {
        m_modulatorFreqHz = freqHz;
        m_modulatorRateHz = rateHz;
        m_modulator.SetFrequency(freqHz, 0.5f);
    }
    float* block = m_modulatorBlock.get();
    m_modulator.Render(block, samples);
    // Bends the triangle into an approximate sine in place.
    for (int i = 0; i < samples; ++i)
        block[i] = Tri2SineApprox(block[i]);
}

void CVcoChannel::Render()
{
    const int n = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    EnsureCapacity(n);
    float* output = m_output.get();
    // Returning here also freezes glide and ramps, which carry on from their old values when the
    // module is switched on again.
    if (!IsActive())
    {
        // A module that is off leaves silence for the partners that read it.
        if (!m_silent)
            std::fill(output, output + m_capacity, 0.0f);
        // The whole capacity was cleared, not just this tick, so later ticks can skip the fill
        // even if they become longer.
        m_silent = true;
        return;
    }
    m_silent = false;

    if (!m_display)
    {
        const float glideMs = Target(kGlide);
        // A changed glide time starts a new glide from the present pitch, which the 0 passed to
        // StartGlide stands for; with no steps the pitch goes straight to the target.
        if (glideMs != m_glideMs)
        {
            SetGlideTime(glideMs);
            StartGlide(0.0f);
        }
        if (m_glideRemaining >= 0)
        {
            // The last step sets the distance to zero rather than subtracting, so rounding leaves
            // no pitch error behind.
            m_glideDelta = m_glideRemaining == 0 ? 0.0f : m_glideDelta - m_glideStep;
            --m_glideRemaining;
        }
        m_currentHz = m_targetHz + m_glideDelta;
    }
    UpdateFrequency();
    UpdateHub();
    UpdateRamps();

    // Both blocks must be ready before the oscillator renders, because FM reads them during that
    // call.
    if (m_ownModulatorNeeded)
        RenderModulator(n);
    // One fetch serves the noise source, FM and the mix alike, so they share the same samples
    // within a tick.
    if (m_noiseNeeded || m_sourceMode == kSourceNoise)
        m_pEnv->GetNoise()->Fetch(m_noiseReader, m_noise.get(), n);

    // Stays 0 for the noise source, so an offset left by the oscillator ramps away within a tick.
    float dc = 0.0f;
    if (m_sourceMode == kSourceNoise)
        std::memcpy(output, m_noise.get(), static_cast<std::size_t>(n) * sizeof(float));
    else
        m_oscillator.Render(output, &dc);

    if (m_mixClass != kOscMixNone)
    {
        const float* source = SourceBlock(m_mixSource, m_pMixPartner);
        if (source != nullptr)
        {
            if (m_sse)
                OscMixSse(output, source, n, m_mixClass, m_mixDepth.GetCurrent(), m_mixDepth.GetIncrement());
            else
                OscMixScalar(output, source, n, m_mixClass, m_mixDepth.GetCurrent(),
                             m_mixDepth.GetIncrement());
        }
    }
    // The shaper writes back into the output block, so GetOutput delivers the shaped signal,
    // before gain, panning and dc offset.
    if (const vmWaveShaper* pShaper = m_pModule->GetShaper())
        ApplyShaper(*pShaper, n);
    // Set only now because the oscillator reports its offset while rendering; the ramp runs from
    // the previous tick's value.
    m_dc.SetTarget(dc);

    // Without a connected output the block is still rendered, since partners may read it.
    if (IsOutputConnected() && !m_display)
    {
        vmSampleBlock* pTarget = GetOutputBlock();
        const vmOscOutputRamps ramps{m_leftGain.GetCurrent(),  m_leftGain.GetIncrement(),
                                     m_rightGain.GetCurrent(), m_rightGain.GetIncrement(),
                                     m_dc.GetCurrent(),        m_dc.GetIncrement()};
        if (m_sse)
            OscOutputAddSse(pTarget->GetLeft(), pTarget->GetRight(), output, n, ramps);
        else
            OscOutputAddScalar(pTarget->GetLeft(), pTarget->GetRight(), output, n, ramps);
    }
    // Every ramp ends the tick at its target.
    m_mixDepth.Jump(m_mixDepth.GetTarget());
    // The kernels were handed only a start value and an increment, so these jumps are what moves
    // the ramps on to the next tick.
    m_leftGain.Jump(m_leftGain.GetTarget());
    m_rightGain.Jump(m_rightGain.GetTarget());
    m_dc.Jump(m_dc.GetTarget());
    m_shaperDepth.Jump(m_shaperDepth.GetTarget());
}

void CVcoChannel::ApplyShaper(const vmWaveShaper& shaper, int samples)
{
    float* output = m_output.get();
    float* work = m_shaperWork.get();
    const float rateHz = m_pEnv->GetSampleRateInfo().GetSampleRate();
    // Coefficients are worked out again only when the rate changes.
    if (rateHz != m_smoothRateHz && !m_display)
    {
        m_smoothRateHz = rateHz;
        const ShaperSmootherCoefficients smoother = ShaperSmootherAt(rateHz);
        m_smoothKeep = smoother.keep;
        m_smoothTake = smoother.take;
    }
    // The state goes in and comes back so that the smoother runs on across ticks. The smoothed
    // copy goes to the work block, and the output keeps the unsmoothed signal for the mix.
    m_shaperState = ShaperSmooth(work, output, samples, m_shaperState, m_smoothKeep, m_smoothTake);
    const float* table = shaper.GetTable();
    // Read once per tick and passed as a constant, unlike the depth, which is ramped.
    const float wet = shaper.GetDryWet();
    if (m_sse)
        ShaperMixSse(output, work, samples, table, m_shaperDepth.GetCurrent(), m_shaperDepth.GetIncrement(),
                     wet);
    else
        ShaperMixScalar(output, work, samples, table, m_shaperDepth.GetCurrent(),
                        m_shaperDepth.GetIncrement(), wet);
}
