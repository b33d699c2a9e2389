/*
 * Turns an oscillator into a modulation source whose output moves smoothly between coarse steps.
 * Parameter changes go through OnValueChanged to the output channel; on the slower clock its Step
 * computes the next value, and on the 1 ms clock Ramp moves the output towards it. A separate
 * display channel runs the same Step code to draw the curve in GetCurve. Tempo rates arrive
 * through SetSyncRate and sync points through NoteOn. Custom waves are borrowed by pointer and
 * listened to until they are replaced or the LFO is destroyed.
 */
#include "engine/modulation/lfo/CLfo.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"
#include "engine/core/params/vmSyncLengths.h"
#include "engine/dsp/osc/vmOscShapers.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/modulation/lfo/vmLfoShapes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Control kinds of the layout rows.
constexpr int kMenu = 1;
constexpr int kGauge = 5;
constexpr int kCurve = 6;
constexpr int kLabel = 10;

// LFO steps: every 5th tick.
constexpr int kTicksPerStep = 5;

// NaN fails the comparison and comes out as 0, so it cannot reach the listeners through the
// output.
float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

bool IsWave(int id)
{
    return id == CLfo::kWaveId;
}
} // namespace

// ---- Channel -------------------------------------------------------------------------------------------

CLfoChannel::CLfoChannel(CLfo& owner, int kind, float rampFactor, int noiseIndex)
    : CModulationTargetMgrChannel(&owner, -1, kind), m_owner(owner),
      m_oscillator(owner.CParamContainer::GetEnv()->GetNoise(), noiseIndex),
      m_pRate(FindTarget(CLfo::kRateId)), m_pPwm(FindTarget(CLfo::kPwmId)),
      m_pStepRate(FindTarget(CLfo::kStepRateId)), m_pGlideTime(FindTarget(CLfo::kGlideId)),
      m_rampFactor(rampFactor), m_glide(owner.CParamContainer::GetEnv(), kSchedRateNone)
{
}

// A missing record reads as 0, which for Step Rate means no holding and for Glide no smoothing
// steps.
float CLfoChannel::TargetValue(CModulationTarget* pRecord) const
{
    return pRecord != nullptr ? pRecord->GetValue() : 0.0f;
}

// Rate, PWM, Glide and Step Rate set the base of a modulation target, which Step reads back
// through GetValue. The wave is not handled here: it arrives through SetWave, so its id ends in
// the default case.
void CLfoChannel::SetParameter(int id, float value)
{
    switch (id)
    {
    case CLfo::kRateId:
    case CLfo::kPwmId:
    case CLfo::kGlideId:
    case CLfo::kStepRateId:
        if (CModulationTarget* pRecord = FindTarget(id))
            pRecord->SetBase(value);
        break;
    case CLfo::kSyncId:
        // Records only that a sync length is chosen. Step also needs the owner to be synchronised
        // and its rate to be positive before it leaves the Rate target.
        m_synced.store(value > 0.0f, std::memory_order_relaxed);
        break;
    case CLfo::kPhaseId:
        m_oscillator.SetTriggerPhase(value);
        break;
    case CLfo::kStepSyncId:
        m_stepSyncBeats.store(SyncLengthBeats(value), std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// Computes one new value. The settings are brought up to date before the oscillator advances, then
// holding decides whether the glide gets a new target, and the smoothed result comes last. The
// channel's ramp factor selects between immediate output, as for the display, and an output spread
// over the fast ticks.
void CLfoChannel::Step()
{
    // 1. The rate: the tempo's while synchronised and a tempo rate is known (" --- " and an unknown tempo
    // give none), else the Rate target.
    const float syncRate = m_owner.GetSyncRate();
    const bool synced = m_synced.load(std::memory_order_relaxed) && m_owner.IsSynced() && syncRate > 0.0f;
    const float rate = synced ? syncRate : TargetValue(m_pRate);
    const float stepRate = 1000.0f / m_owner.GetStepIntervalMs();
    // The oscillator is set only when the rate differs from the last one. A change of sample rate
    // alone does not pass this test, which is why OnSampleRateChanged sets the step rate itself.
    if (rate != m_lastRate)
    {
        m_lastRate = rate;
        m_oscillator.SetStepRate(stepRate);
        m_oscillator.SetFrequency(rate);
    }
    // 2. The pulse width: forced by the wave (Rising, Falling) or the PWM target.
    const float pwmOverride = m_owner.GetPwmOverride();
    const float pulseWidth = Clamp01(pwmOverride >= 0.0f ? pwmOverride : TargetValue(m_pPwm));
    if (pulseWidth != m_lastPulseWidth)
    {
        m_lastPulseWidth = pulseWidth;
        // Maps 0..1 to -1..1: a width of 0.5 gives 0, the 1 forced by Rising gives 1 and the 0
        // forced by Falling gives -1.
        m_oscillator.SetPulseWidth(2.0f * pulseWidth - 1.0f);
    }
    // 3. Steps a value is held for: none at Step Rate 0 (every step passes), a bounded count for tiny rates.
    const float stepRateHz = TargetValue(m_pStepRate);
    if (stepRateHz > 0.0f)
    {
        // At 5 ms per step, a Step Rate of 10 Hz gives 1000 / (10 * 5) = 20. At 400 Hz the result
        // 0.5 truncates to 0, so every step passes. The limit is applied in double before the
        // cast, since a tiny rate would otherwise exceed the range of int.
        const double count = 1000.0 / (static_cast<double>(stepRateHz) * m_owner.GetStepIntervalMs());
        m_stepCount = static_cast<int>(std::min<double>(count, kMaxStepCount));
    }
    else
    {
        m_stepCount = 0;
    }
    // 4. Glide: the smoother restarts towards its target every step, so each step covers 1 / (steps + 1)
    // of the remaining distance.
    m_glide.SetSteps(static_cast<int>(TargetValue(m_pGlideTime) * CLfo::kGlideStepsPerMs));
    // 5. The oscillator, as 0..1.
    m_lastValue = (m_oscillator.Step() + 1.0f) * 0.5f;
    // 6. Holding: by the step count, or on the synchronizer's step points with Step Sync.
    if (GetSyncLength() <= 0.0)
    {
        if (m_stepCount == 0)
        {
            m_glide.SetTarget(m_lastValue);
        }
        else if (++m_stepCounter > m_stepCount)
        {
            m_glide.SetTarget(m_lastValue);
            m_stepCounter = 0;
        }
    }
    // 7.
    m_glide.Tick(kSchedRateNone);
    const float smoothed = m_glide.GetCurrent();
    // 8. The output: at once for the display, else ramped over the ticks up to the next step.
    if (m_rampFactor == 0.0f)
    {
        // Listeners hear only of a value that differs from the current output, so a constant one
        // causes no calls.
        if (smoothed != m_output)
        {
            m_output = Clamp01(smoothed);
            NotifyValueListeners(m_output, 0);
        }
    }
    else
    {
        // The output starts from the value the previous ramp was heading for, which drops any
        // rounding error left by the ramp ticks. It therefore runs one step behind the glide.
        // Going from 0.5 to 0.7 with a factor of 0.2, for example, adds 0.04 per tick.
        m_output = Clamp01(m_next);
        m_next = smoothed;
        m_rampIncrement = (smoothed - m_output) * m_rampFactor;
    }
    // 9. The second output, a quarter period ahead of a sine.
    if (m_secondOutputEnabled)
    {
        const float second = SecondOutputTarget();
        if (m_rampFactor == 0.0f)
        {
            m_secondOutput = second;
        }
        else
        {
            m_secondOutput = m_secondNext;
            m_secondNext = second;
            m_secondIncrement = (second - m_secondOutput) * m_rampFactor;
        }
    }
}

// Derives the second output from the oscillator's current position instead of running a second
// oscillator. Only the two sine states have such a value; with other waves the output rests at the
// middle, 0.5.
float CLfoChannel::SecondOutputTarget() const
{
    const int state = m_oscillator.GetState();
    if (state != CLfoOscillator::kStateSine && state != CLfoOscillator::kStateSine + 1)
        return 0.5f;
    const double y = m_oscillator.GetValue();
    const double middle = m_oscillator.GetMiddle();
    const double max = m_oscillator.GetMax();
    // d is the position folded a quarter period further on. With middle 0.5 and max 1, y = 0.25
    // gives 0.25 in the first sine state and 0.75 in the second, where y = 0.75 also gives 0.75.
    // The limits below keep the shaper's input within 0..max.
    double d = 0.0;
    if (state == CLfoOscillator::kStateSine)
        d = std::fabs(y - middle);
    else
        d = y <= middle ? middle + y : middle - y + max;
    d = std::min(max, std::max(0.0, d));
    return (Tri2SineApprox(static_cast<float>(d)) + 1.0f) * 0.5f;
}

void CLfoChannel::Ramp()
{
    // With no increment the output stays where it is, and listeners are not called on each fast
    // tick.
    if (m_rampIncrement != 0.0f)
    {
        m_output = Clamp01(m_output + m_rampIncrement);
        NotifyValueListeners(m_output, 0);
    }
    // The second output has no listeners; it is read on request through GetSecondValue.
    if (m_secondOutputEnabled)
        m_secondOutput += m_secondIncrement;
}

// Leaves a Step Sync rate for the next slow Tick instead of touching the parameter here. The value
// is stored before the flag is released, so whoever sees the flag also sees the value. Without
// Step Sync, or when the rate equals the last one handed over, nothing is queued.
void CLfoChannel::SetSyncRate(float rate)
{
    if (GetSyncLength() > 0.0 && rate != m_pendingSyncRate.load(std::memory_order_relaxed))
    {
        m_pendingSyncRate.store(rate, std::memory_order_relaxed);
        m_syncRatePending.store(true, std::memory_order_release);
    }
}

// The exchange reads and clears the flag in one operation, so a rate is taken once. If two arrive
// before a Tick, only the later one is seen. When nothing is pending, rate is left untouched.
bool CLfoChannel::TakePendingSyncRate(float& rate)
{
    if (!m_syncRatePending.exchange(false, std::memory_order_acquire))
        return false;
    rate = m_pendingSyncRate.load(std::memory_order_relaxed);
    return true;
}

// Under Step Sync, Step keeps m_lastValue current but leaves the glide target alone, so the target
// moves here. The output then follows through the glide in the steps after this call.
void CLfoChannel::NoteOn(int /*note*/, int /*velocity*/, bool /*firstNote*/, int /*source*/)
{
    // A step point of Step Sync: the held value moves on to the oscillator's.
    if (GetSyncLength() > 0.0)
        m_glide.SetTarget(m_lastValue);
}

// ---- Module --------------------------------------------------------------------------------------------

#define LFO_ROWS(controlX, kind)                                                                             \
    {CLfo::kWaveId, controlX, 14, kind == kLabel ? kLabel : kCurve, 0.0f},                                   \
        {CLfo::kRateId, controlX, 45, kind == kLabel ? kLabel : kGauge, 1.0f},                               \
        {CLfo::kSyncId, controlX, 60, kind == kLabel ? kLabel : kMenu, 0.0f},                                \
        {CLfo::kPhaseId, controlX, 75, kind == kLabel ? kLabel : kGauge, 0.5f},                              \
        {CLfo::kPwmId, controlX, 90, kind == kLabel ? kLabel : kGauge, 0.5f},                                \
        {CLfo::kStepRateId, controlX, 105, kind == kLabel ? kLabel : kGauge, 0.0f},                          \
        {CLfo::kStepSyncId, controlX, 120, kind == kLabel ? kLabel : kMenu, 0.0f},                           \
    {                                                                                                        \
        CLfo::kGlideId, controlX, 135, kind == kLabel ? kLabel : kGauge, 0.0f                                \
    }

// Passing kLabel turns every row into a label, while 0 lets each row take its own control kind.
// The first layout thus has labels at x 0 with controls at 55, and the other has only the
// controls, at x 0.
const CLayoutRow CLfo::kLayoutFirst[] = {LFO_ROWS(0, kLabel), LFO_ROWS(55, 0), LAYOUT_END_LISTED};
const CLayoutRow CLfo::kLayoutOther[] = {LFO_ROWS(0, 0), LAYOUT_END_LISTED};

#undef LFO_ROWS

// An LFO inside an effect is not registered as a modulation source; the other settings keep the
// defaults of CLfoSetup.
CLfoSetup CLfoSetup::ForEffect(float maxRateHz)
{
    CLfoSetup setup;
    setup.maxRateHz = maxRateHz;
    setup.registerSource = false;
    return setup;
}

namespace
{
CLfoSetup InstrumentSetup(float maxRateHz, bool outputChannel, bool registerSource)
{
    CLfoSetup setup;
    setup.maxRateHz = maxRateHz;
    setup.outputChannel = outputChannel;
    setup.registerSource = registerSource;
    return setup;
}
} // namespace

CLfo::CLfo(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
           float maxRateHz, bool outputChannel, bool registerSource)
    : CLfo(pEnv, containerId, pLayout, name, InstrumentSetup(maxRateHz, outputChannel, registerSource))
{
}

CLfo::CLfo(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
           const CLfoSetup& setup)
    : CParamContainer(pEnv, containerId, name, pLayout), CModulationSource(pEnv, setup.registerSource),
      CModulationTargetMgr(pEnv, this), vmSampleRateFollower(pEnv->GetSampleRateInfo()),
      m_maxRateHz(setup.maxRateHz), m_hasPwmControl(IsInLayout(kPwmId))
{
    // Must come before the channels, whose constructors look up the targets added here. WaveList
    // reads m_hasPwmControl during this call, so that member is set in the initialiser list.
    CreateParameters();
    // Two entries drive the LFO: this object at the fast rate for the ramp and m_stepClock at the
    // slower one for the steps.
    if (pEnv->GetScheduler() != nullptr)
    {
        pEnv->GetScheduler()->AddSchedulable(this, kSchedRate1Ms, true);
        pEnv->GetScheduler()->AddSchedulable(&m_stepClock, kSchedRate5Ms, true);
    }
    if (IsInLayout(kSyncId) && pEnv->GetSync() != nullptr)
        pEnv->GetSync()->AddSyncable(this);
    // Step and GetCurve divide by this interval, so it is set before the channels exist.
    UpdateStepInterval(pEnv->GetSampleRateInfo());
    // A ramp factor of 0 makes each Step put out its value at once, which GetCurve relies on to
    // read one point per step. Its noise index differs from the output channel's.
    m_pDisplay = std::make_unique<CLfoChannel>(*this, kNotRegistered, 0.0f, containerId + 100);
    if (setup.outputChannel)
    {
        m_pOutput = std::make_unique<CLfoChannel>(*this, kKindVoice, CLfoChannel::kOutputRamp, containerId);
        if (pEnv->GetSync() != nullptr)
            pEnv->GetSync()->AddSyncable(m_pOutput.get());
        PublishMono(m_pOutput->GetOutputPtr());
    }
    // The output channel was created after the parameters and has seen none of their values, so
    // each one is sent through the normal change path.
    for (int i = 0; i < GetParameterCount(); ++i)
        OnValueChanged(GetParameter(i)->GetId(), GetParameter(i)->GetValue());
    SetDefaultsFromLayout(pLayout);
}

// Detaches from the custom waves, the synchronizer and both scheduler entries before the
// parameters are deleted, so that none of them calls into an LFO that is being taken apart.
CLfo::~CLfo()
{
    ForgetCustomWaves();
    CModuleEnv* pEnv = CParamContainer::GetEnv();
    if (pEnv->GetSync() != nullptr)
    {
        pEnv->GetSync()->RemoveSyncable(this);
        pEnv->GetSync()->RemoveSyncable(m_pOutput.get());
    }
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
    if (m_stepClock.GetScheduler() != nullptr)
        m_stepClock.GetScheduler()->RemoveSchedulable(&m_stepClock);
    DeleteParameters();
}

// The parameters attach to this container through the first argument, so results that need no
// further setup are dropped and later code finds them by id. Those passed to AddTarget can be
// modulated; Wave, Step Sync, Sync and Phase are plain settings.
void CLfo::CreateParameters()
{
    auto* pRate =
        new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kRateId, "Rate", 0.1f, FormatHz);
    pRate->SetRange(0.0f, m_maxRateHz);
    pRate->SetCurve(kFineLowCurve);
    AddTarget(pRate);

    new CParameter(this, PAR_STORE_PROGRAM, 0, kWaveId, "Wave", 0.0f, WaveList(nullptr));

    auto* pPwm =
        new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kPwmId, "PWM", 0.5f, FormatPercent);
    pPwm->SetRange(0.0f, 1.0f);
    AddTarget(pPwm);

    auto* pStepRate = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kStepRateId, "Step Rate",
                                     0.0f, FormatHz);
    pStepRate->SetRange(0.0f, 2.0f * m_maxRateHz);
    pStepRate->SetCurve(kFineLowCurve);
    AddTarget(pStepRate);

    new CParameter(this, PAR_STORE_PROGRAM, 0, kStepSyncId, "Step Sync", 0.0f, g_syncLengthTable);

    auto* pGlide =
        new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kGlideId, "Glide", 0.0f, FormatMs);
    pGlide->SetRange(0.0f, kMaxGlideMs);
    pGlide->SetCurve(kFineLowCurve);
    AddTarget(pGlide);

    new CParameter(this, PAR_STORE_PROGRAM, 0, kSyncId, "Sync", 0.0f, g_syncLengthTable);

    auto* pPhase = new CParameter(this, PAR_STORE_PROGRAM, 0, kPhaseId, "Phase", 0.5f, FormatDegrees);
    pPhase->SetRange(0.0f, 1.0f);
}

CParamOptionList CLfo::WaveList(const CValueTableRow* pCustomRows) const
{
    CParamOptionList waves;
    waves.Add(kWaveTriangle, "Triangle", "");
    // Rising and Falling are triangles with a forced pulse width. With a PWM control the same
    // shapes lie at its two ends, so the menu leaves them out.
    if (!m_hasPwmControl)
    {
        waves.Add(kWaveRising, "Rising", "");
        waves.Add(kWaveFalling, "Falling", "");
    }
    waves.Add(kWaveSine, "Sine", "");
    waves.Add(kWaveArch, "|Sine|", "");
    waves.Add(kWaveSquare, "Square", "");
    waves.Add(kWaveRandom, "Random", "");
    if (pCustomRows != nullptr)
    {
        waves.AddSeparator();
        waves.AddFromTable(pCustomRows);
    }
    return waves;
}

// Replaces the custom waves. The old sets are released first, so that no listener stays behind on
// them. The count is limited to the array and becomes 0 when either pointer is null, which also
// takes the custom entries off the menu. The sets are kept by pointer and must live until the next
// call or the LFO's destruction.
void CLfo::SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pWaves, int count)
{
    ForgetCustomWaves();
    m_customWaveCount = pRows != nullptr && pWaves != nullptr ? std::clamp(count, 0, kCustomWaveCount) : 0;
    for (int i = 0; i < m_customWaveCount; ++i)
    {
        m_pCustomWaves[i] = pWaves[i];
        if (m_pCustomWaves[i] != nullptr)
            m_pCustomWaves[i]->AddListener(this, -1);
    }
    if (CParameter* pWave = FindParameter(kWaveId))
    {
        pWave->SetValueList(WaveList(m_customWaveCount > 0 ? pRows : nullptr), true);
        // The same menu value may now stand for another table, so the wave is applied again even
        // if the number did not change.
        OnValueChanged(kWaveId, pWave->GetValue());
    }
}

void CLfo::ForgetCustomWaves()
{
    for (vmWaveDescSet*& pWave : m_pCustomWaves)
    {
        if (pWave != nullptr)
            pWave->RemoveListener(this);
        pWave = nullptr;
    }
    m_customWaveCount = 0;
}

int CLfo::OnEvent(int event, int value, void* sender)
{
    if (event != kEventWaveChanged)
        return vmSampleRateFollower::OnEvent(event, value, sender);
    // A custom wave was rebuilt: the drawn curve changes although no parameter did.
    CountCurveChange();
    return 1;
}

float CLfo::ValueOf(int id) const
{
    const CParameter* pParameter = FindParameter(id);
    return pParameter != nullptr ? pParameter->GetValue() : 0.0f;
}

void CLfo::UpdateStepInterval(const CSampleRateInfo& rateInfo)
{
    // For example, 48 samples per tick at 48000 Hz make 240 samples per step, which is 5 ms.
    const float samples = static_cast<float>(rateInfo.GetSamplesPerTick() * kTicksPerStep);
    m_stepIntervalMs.store(samples * 1000.0f / rateInfo.GetSampleRate(), std::memory_order_relaxed);
}

void CLfo::OnSampleRateChanged(const CSampleRateInfo& rateInfo)
{
    // Stored first, because the step rate given to the oscillators below is derived from it.
    UpdateStepInterval(rateInfo);
    // The oscillators take the new step rate at their next step.
    for (CLfoChannel* pChannel : {m_pDisplay.get(), m_pOutput.get()})
    {
        if (pChannel != nullptr)
            pChannel->GetOscillator().SetStepRate(1000.0f / GetStepIntervalMs());
    }
}

int CLfo::MapWave(float wave, float& pwmOverride)
{
    // A negative override means that the wave forces no pulse width and the PWM target applies.
    pwmOverride = -1.0f;
    // The range is checked before the cast, since converting NaN or a huge float to int is
    // undefined. Such values become -1 and play the triangle.
    const int value = std::isfinite(wave) && std::fabs(wave) < 1e6f ? static_cast<int>(wave) : -1;
    switch (value)
    {
    case kWaveRising:
        pwmOverride = 1.0f;
        return CLfoOscillator::kCodeTriangle;
    case kWaveFalling:
        pwmOverride = 0.0f;
        return CLfoOscillator::kCodeTriangle;
    case kWaveSine:
        return CLfoOscillator::kCodeSine;
    case kWaveArch:
        return CLfoOscillator::kCodeArch;
    case kWaveSquare:
        return CLfoOscillator::kCodeSquare;
    case kWaveRandom:
        return CLfoOscillator::kCodeRandom;
    default:
        // Triangle, and the custom waves without their tables.
        return CLfoOscillator::kCodeTriangle;
    }
}

int CLfo::MapWave(float wave, float& pwmOverride, const vmWaveDescSet*& pWave) const
{
    pWave = nullptr;
    if (m_customWaveCount > 0 && wave >= static_cast<float>(kFirstCustomWave) && std::isfinite(wave))
    {
        // Values past the last custom wave play the last one.
        const int index = static_cast<int>(std::min(wave - kFirstCustomWave, kCustomWaveCount - 1.0f));
        // The index was limited as a float before the cast and is limited here to the waves
        // actually set: with three of them, an offset of 5 ends at index 2.
        pWave = m_pCustomWaves[std::min(index, m_customWaveCount - 1)];
    }
    // Reached by the built-in waves and also by a custom slot that holds no set.
    if (pWave == nullptr)
        return MapWave(wave, pwmOverride);
    pwmOverride = -1.0f;
    return CLfoOscillator::kCodeCustom;
}

void CLfo::OnValueChanged(int id, float value)
{
    if (IsWave(id))
    {
        float pwmOverride = -1.0f;
        const vmWaveDescSet* pWave = nullptr;
        const int code = MapWave(value, pwmOverride, pWave);
        // Kept on the owner because Step asks it for the override, separately from the wave code
        // given to the channel.
        m_pwmOverride.store(pwmOverride, std::memory_order_relaxed);
        CountCurveChange();
        if (m_pOutput != nullptr)
            m_pOutput->SetWave(code, pWave);
    }
    else if (id == kPwmId || id == kPhaseId)
    {
        // Of the remaining parameters only these count as a change of the drawn shape.
        CountCurveChange();
    }
    // The display channel takes its settings when a curve is drawn.
    if (m_pOutput != nullptr)
        m_pOutput->SetParameter(id, value);
}

float CLfo::ConvertProgramValue(float value, CParameter* pParameter, int programVersion)
{
    // Newer programs and other parameters pass unchanged. The negated comparison also lets NaN
    // through untouched, together with values from 20 up.
    if (programVersion > kLastOldWaveVersion || pParameter == nullptr || pParameter->GetId() != kWaveId ||
        !(value < 20.0f))
        return value;
    // Old value 0 stays, and values from 1 on move up by two, so 3 becomes 5. Results from 7 on
    // are custom waves: old 5 becomes kFirstCustomWave and old 6 the one after it.
    float converted = value >= 1.0f ? value + 2.0f : value;
    if (converted >= 7.0f)
        converted = converted - 7.0f + kFirstCustomWave;
    if (converted != value)
        LogF("CLfo::ConvertProgramValue(Wave, version <= 200, min=%f, max=%f) old=%f, new=%f",
             static_cast<double>(pParameter->GetMinimum()), static_cast<double>(pParameter->GetMaximum()),
             static_cast<double>(value), static_cast<double>(converted));
    return converted;
}

float CLfo::GetValue() const
{
    // An LFO built without an output channel has no running value and reads as 0.
    return m_pOutput != nullptr ? m_pOutput->GetOutput() : 0.0f;
}

void CLfo::AddValueListener(CValueListener* pListener, int id)
{
    if (m_pOutput != nullptr)
        m_pOutput->AddValueListener(pListener, id);
}

void CLfo::EnableSecondOutput()
{
    if (m_pOutput != nullptr)
        m_pOutput->EnableSecondOutput();
}

float CLfo::GetSecondValue() const
{
    return m_pOutput != nullptr ? m_pOutput->GetSecondOutput() : 0.0f;
}

double CLfo::GetSyncLength()
{
    return SyncLengthBeats(ValueOf(kSyncId));
}

void CLfo::ShowRate(int id, float rateHz)
{
    // The knob shows the tempo's rate within its range; the sound uses the rate itself. The program is not
    // marked changed by a tempo.
    CParameter* pParameter = FindParameter(id);
    if (pParameter == nullptr)
        return;
    const float shown = std::min(pParameter->GetMaximum(), std::max(pParameter->GetMinimum(), rateHz));
    if (shown != pParameter->GetValue())
        pParameter->SetValue(shown, PAR_MIDI_KEEP, true, false);
}

// A rate that is zero, negative or not finite ends synchronisation and is stored as 0, so Step
// goes back to the Rate target. That parameter was moved by ShowRate and keeps the last tempo rate
// shown, as nothing here restores an earlier setting.
void CLfo::SetSyncRate(float rate)
{
    const bool synced = rate > 0.0f && std::isfinite(rate);
    m_syncRate.store(synced ? rate : 0.0f, std::memory_order_relaxed);
    m_synced.store(synced, std::memory_order_relaxed);
    if (synced)
        ShowRate(kRateId, rate);
}

// An LFO that is not synchronised ignores the sync point and keeps its position in the wave.
void CLfo::NoteOn(int /*note*/, int /*velocity*/, bool /*firstNote*/, int /*source*/)
{
    // A sync point: the wave starts again at its Phase.
    if (IsSynced() && m_pOutput != nullptr)
        m_pOutput->GetOscillator().Restart();
}

// Serves both clocks: the 1 ms call only ramps and returns, so everything after it runs once per
// step. Without an output channel there is nothing to advance.
void CLfo::Tick(int rateCode)
{
    if (!IsActive() || m_pOutput == nullptr)
        return;
    if (rateCode == kSchedRate1Ms)
    {
        m_pOutput->Ramp();
        return;
    }
    float rate = 0.0f;
    // A pending negative rate is taken off the queue but not shown.
    if (m_pOutput->TakePendingSyncRate(rate) && rate >= 0.0f)
        ShowRate(kStepRateId, rate);
    m_pOutput->Step();
}

void CLfo::OnInUseChanged(bool inUse)
{
    // Both base classes have a SetEnabled of their own, so each is called by its qualified name.
    CParamContainer::SetEnabled(inUse);
    CModulationTargetMgr::SetEnabled(inUse);
    m_active.store(inUse, std::memory_order_relaxed);
}

// Draws the wave by stepping the display channel once per point, under a rate chosen so that n
// steps make one period. With n = 100 and 5 ms steps the rate is 1000 / (100 * 5) = 2 Hz, whose
// period of 500 ms is exactly 100 steps. The output channel is not touched, so drawing does not
// disturb the sound.
void CLfo::GetCurve(float* pBuffer, int n)
{
    if (pBuffer == nullptr || n <= 0)
        return;
    // One or two points cannot show a period, so the buffer is filled with zeros and the caller
    // never reads uninitialised values.
    if (n <= 2 || m_pDisplay == nullptr)
    {
        std::fill(pBuffer, pBuffer + n, 0.0f);
        return;
    }
    // The display channel is this render's alone; the lock keeps the custom waves' rebuilds and rate changes
    // out of the tables it reads, never a block.
    const std::lock_guard<std::mutex> rebuilds(CParamContainer::GetEnv()->GetRebuildLock());
    float pwmOverride = -1.0f;
    const vmWaveDescSet* pWave = nullptr;
    const int code = MapWave(ValueOf(kWaveId), pwmOverride, pWave);
    m_pDisplay->SetWave(code, pWave);
    for (const int id : {kSyncId, kPhaseId, kStepSyncId})
        m_pDisplay->SetParameter(id, ValueOf(id));
    // One period across the n points; Step Rate and Glide do not show.
    m_pDisplay->SetParameter(kRateId, 1000.0f / (static_cast<float>(n) * GetStepIntervalMs()));
    m_pDisplay->SetParameter(kPwmId, pwmOverride >= 0.0f ? pwmOverride : ValueOf(kPwmId));
    m_pDisplay->SetParameter(kStepRateId, 0.0f);
    m_pDisplay->SetParameter(kGlideId, 0.0f);
    // This step's value is discarded: it makes the oscillator take over the new rate and pulse
    // width. The restart after it puts the wave back to its Phase, where the drawing begins.
    m_pDisplay->Step();
    m_pDisplay->GetOscillator().Restart();
    for (int i = 0; i < n; ++i)
    {
        m_pDisplay->Step();
        // Turns the channel's 0..1 into the curve's -1..1, so an output of 0.5 lies on the centre
        // line.
        pBuffer[i] = m_pDisplay->GetOutput() * 2.0f - 1.0f;
    }
}
