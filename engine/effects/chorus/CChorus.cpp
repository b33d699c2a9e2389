/*
 * Runs a stereo chorus as two channels whose delays an LFO sweeps in opposite directions, except
 * for the first pair in flange mode. Control and audio meet in the channels: Tick turns the
 * smoothed delay, depth and LFO values into target delays, OnValue passes on the high-pass and dry
 * delay, and ProcessEffect reads feedback and mix and runs both channels. Moving ring ends,
 * resizing, clearing and jumping take the program lock. The parameters must exist before the lines
 * are sized, since the dry delay comes from one of them.
 */
#include "engine/effects/chorus/CChorus.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/modulation/lfo/CLfo.h"

#include <cmath>

namespace
{
constexpr int kLabel = 10;
constexpr int kGauge = 5;
constexpr int kMenu = 1;

using C = CChorus;

// Each value label carries its control's default too: the rows apply in order, and "Delay" refuses 0.
const CLayoutRow kLayout[] = {
    {C::kModeId, 0, 20, kLabel, 0.0f},       {C::kModeId, 35, 20, kMenu, 0.0f},
    {C::kLfoRowId, 0, 35, 0, 0.0f},          {C::kDepthId, 0, 50, kLabel, 0.2f},
    {C::kDepthId, 35, 50, kGauge, 0.2f},     {C::kDelayId, 0, 65, kLabel, 10.0f},
    {C::kDelayId, 35, 65, kGauge, 10.0f},    {C::kFeedbackId, 100, 35, kLabel, 0.0f},
    {C::kFeedbackId, 150, 35, kGauge, 0.0f}, {C::kHighPassId, 100, 50, kLabel, 0.0f},
    {C::kHighPassId, 150, 50, kGauge, 0.0f}, {C::kDryWetId, 100, 65, kLabel, 0.8f},
    {C::kDryWetId, 150, 65, kGauge, 0.8f},   LAYOUT_END_ALL};

// The private LFO shows only its rate, beside the chorus's controls.
const CLayoutRow kLfoLayout[] = {
    {CLfo::kRateId, 0, 0, kLabel, 0.1f}, {CLfo::kRateId, 35, 0, kGauge, 0.1f}, LAYOUT_END_LISTED};

const CValueTableRow kModeTable[] = {{"2-Stage", "", C::kTwoStage},
                                     {"4-Stage", "", C::kFourStage},
                                     {"Flange", "", C::kFlange},
                                     VALUE_TABLE_END};

constexpr int kWindowWidth = 215;
constexpr int kWindowHeight = 110;
constexpr int kWindowPosition = 10;
// The feedback filters' pole moves from 1 ("Hi Pass" 0: the fed-back signal passes negated) to 0.9.
constexpr float kHighPassRange = 0.1f;
// Lines are reserved for the highest rate of the tick table, so switching between its rates allocates
// nothing.
constexpr float kHighestTableRate = CSampleRateInfo::kMaxTableSamplesPerTick * 1000.0f;
} // namespace

// The order matters: the layout defaults need the parameters, ResizeLines reads the delay, and the
// scheduler and rate listener are joined last, when Tick and OnEvent have all they use.
CChorus::CChorus(const CEffectSlotLink& slot, int containerId)
    : CEffect(slot, containerId, kLayout, kName, kWindowPosition, kWindowPosition, kWindowWidth,
              kWindowHeight, 0),
      m_left(slot.pEnv->GetSampleRateInfo()), m_right(slot.pEnv->GetSampleRateInfo())
{
    SetPanelInfo("KadeChorus", kHelpLinkKind, "/effects/kadechorus");
    CreateParameters();
    CreateLfo();
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    GetParameterSet().AddParamContainer(kLfoGroup, m_pLfo);
    SetDefaultsFromLayout(kLayout);

    m_left.Reserve(LineSamples(kHighestTableRate));
    m_right.Reserve(LineSamples(kHighestTableRate));
    ResizeLines();
    // The smoothed values reach the listeners from the scheduler; until then the filters follow the start.
    OnValue(kHighPassListenerId, m_pHighPass->GetCurrentValue());

    if (GetEnv()->GetScheduler() != nullptr)
        GetEnv()->GetScheduler()->AddSchedulable(this, kSchedRate5Ms, true);
    GetEnv()->GetSampleRateInfo().AddListener(this, -1);
}

CChorus::~CChorus()
{
    // Both registrations were made with a pointer to this object, so they end before its members
    // go.
    GetEnv()->GetSampleRateInfo().RemoveListener(this);
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
}

// The values given here are provisional: Feedback starts at 0.2 and Hi Pass at 1.0, and the
// layout's defaults then set both to 0. Delay and depth use the same 5 ms rate as Tick, which
// reads them.
void CChorus::CreateParameters()
{
    m_pMode = new CParameter(this, PAR_STORE_PROGRAM, 0, kModeId, "Type", 0.0f, kModeTable);
    // Built at the smallest delay; the layout's default follows at once.
    m_pDelay =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kDelayId, "Delay", kMinDelayMs, FormatMs, kSchedRate5Ms);
    m_pDelay->SetRange(kMinDelayMs, kMaxDelayMs);
    m_pDelay->SetCurve(kFineLowCurve);
    m_pFeedback = new CParameter(this, PAR_STORE_PROGRAM, 0, kFeedbackId, "Feedback", 0.2f, FormatPercent,
                                 kSchedRate10Ms);
    m_pHighPass = new CParameter(this, PAR_STORE_PROGRAM, 0, kHighPassId, "Hi Pass", 1.0f, FormatPercent,
                                 kSchedRate10Ms);
    m_pDepth =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kDepthId, "Depth", 0.5f, FormatPercent, kSchedRate5Ms);
    m_pDepth->SetCurve(kFineLowCurve);
    m_pDryWet = new CParameterMix(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", 0.5f, FormatPercent,
                                  kSchedRate10Ms);

    // These two are pushed through OnValue; the other smoothed values are read where they are
    // used, in CurrentTargets and ProcessEffect.
    m_pHighPass->AddValueListener(this, kHighPassListenerId);
    m_pDelay->AddValueListener(this, kDelayListenerId);
}

void CChorus::CreateLfo()
{
    // Owned by the container manager, like the chorus itself.
    m_pLfo = new CLfo(GetEnv(), MakeChildId(kLfoChildIndex), kLfoLayout, kLfoGroup,
                      CLfoSetup::ForEffect(kMaxLfoRateHz));
    // A sine, so that the second output runs a quarter period ahead for "4-Stage". Set as the defaults: a
    // data file or program that lacks them brings these back, not the instrument LFO's triangle.
    m_pLfo->EnableSecondOutput();
    SetLfoControls(m_pLfo);
    m_pLfo->FindParameter(CLfo::kWaveId)->SetDefault(static_cast<float>(CLfo::kWaveSine));
    m_pLfo->FindParameter(CLfo::kPwmId)->SetDefault(0.5f);
}

int CChorus::LineSamples(float sampleRate)
{
    // Multiplying before dividing keeps the fraction of a rate such as 44100, which divided first
    // would count as 44 samples per ms. The result is rounded down.
    return static_cast<int>(sampleRate) * kLineMs / 1000;
}

int CChorus::DryDelaySamples(float delayMs) const
{
    return static_cast<int>(GetEnv()->GetSampleRateInfo().GetSamplesPerMs() * delayMs);
}

int CChorus::GetMode() const
{
    const float value = m_pMode->GetValue();
    // Converting NaN or infinity to int is undefined, so such a value falls back to two stages.
    // Any other unlisted number acts as two stages too, since the mode is compared only with
    // flange and four-stage.
    return std::isfinite(value) ? static_cast<int>(value) : kTwoStage;
}

CChorus::Targets CChorus::DelayTargets(int type, float delayMs, float depth, float lfo, float lfo2,
                                       float samplesPerMs)
{
    // An LFO value of 0.5 leaves the delay at its centre, and 0 or 1 moves it by half the swing.
    // With 10 ms, depth 0.2 and an LFO at 1, the swing is 4 * kSwing ms: the left side's first
    // delay is 10 + 2 * kSwing ms and the right side's 10 - 2 * kSwing, or the same as the left in
    // flange mode.
    const float swing = depth * delayMs * 2.0f * kSwing;
    Targets targets{};
    targets.delay[0][0] = (delayMs + (lfo - 0.5f) * swing) * samplesPerMs;
    targets.delay[1][0] =
        type == kFlange ? targets.delay[0][0] : (delayMs + (0.5f - lfo) * swing) * samplesPerMs;
    // Within a side the second delay takes the opposite sign to the first and follows the second
    // LFO output.
    targets.delay[0][1] = (delayMs + (0.5f - lfo2) * swing) * samplesPerMs;
    targets.delay[1][1] = (delayMs + (lfo2 - 0.5f) * swing) * samplesPerMs;
    return targets;
}

void CChorus::OnValue(int id, float value)
{
    switch (id)
    {
    case kHighPassListenerId:
        m_left.SetHighPass(kHighPassRange * value);
        m_right.SetHighPass(kHighPassRange * value);
        break;
    case kDelayListenerId:
    {
        // Every smoothing step moves the dry rings' ends; never while a block reads them.
        wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
        const int samples = DryDelaySamples(value);
        m_left.SetDryDelay(samples);
        m_right.SetDryDelay(samples);
        break;
    }
    default:
        break;
    }
}

CChorus::Targets CChorus::CurrentTargets() const
{
    return DelayTargets(GetMode(), m_pDelay->GetCurrentValue(), m_pDepth->GetCurrentValue(),
                        m_pLfo->GetValue(), m_pLfo->GetSecondValue(),
                        GetEnv()->GetSampleRateInfo().GetSamplesPerMs());
}

void CChorus::Tick(int /*rateCode*/)
{
    const Targets targets = CurrentTargets();
    m_left.SetTargets(targets.delay[0][0], targets.delay[0][1]);
    m_right.SetTargets(targets.delay[1][0], targets.delay[1][1]);
}

void CChorus::OnSmoothingSettled()
{
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    const Targets targets = CurrentTargets();
    m_left.JumpTo(targets.delay[0][0], targets.delay[0][1]);
    m_right.JumpTo(targets.delay[1][0], targets.delay[1][1]);
}

void CChorus::ResizeLines()
{
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    const int samples = LineSamples(GetEnv()->GetSampleRateInfo().GetSampleRate());
    // The dry delay is a sample count, so a new rate needs it worked out again from the time: 10
    // ms is 480 samples at 48 kHz and 960 at 96 kHz.
    const int dryDelay = DryDelaySamples(m_pDelay->GetCurrentValue());
    m_left.Resize(samples, dryDelay);
    m_right.Resize(samples, dryDelay);
}

int CChorus::OnEvent(int event, int value, void* sender)
{
    if (event == kEventSampleRateChanged)
    {
        ResizeLines();
        // The event ends here and is not passed on to the base class.
        return 0;
    }
    return CEffect::OnEvent(event, value, sender);
}

void CChorus::Reset()
{
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    m_left.Clear();
    m_right.Clear();
}

void CChorus::ProcessEffect()
{
    const vmSampleBlock* pInput = GetInputBlock();
    // Without an input the output block is left as it was.
    if (pInput == nullptr)
        return;
    vmSampleBlock& output = *GetOutputBlock();
    const int n = pInput->GetSamplesPerTick();
    CChorusChannel::Mix mix;
    // Read once, so feedback and mix hold still for the whole block.
    mix.feedback = m_pFeedback->GetCurrentValue();
    mix.wet = m_pDryWet->GetCurrentValue();
    mix.dry = m_pDryWet->GetDryFactor();
    // The template argument is chosen once per block. Flange shares the two-stage path and differs
    // only in its delay targets.
    if (GetMode() == kFourStage)
    {
        m_left.Process<true>(pInput->GetLeft(), output.GetLeft(), n, mix);
        m_right.Process<true>(pInput->GetRight(), output.GetRight(), n, mix);
    }
    else
    {
        m_left.Process<false>(pInput->GetLeft(), output.GetLeft(), n, mix);
        m_right.Process<false>(pInput->GetRight(), output.GetRight(), n, mix);
    }
}
