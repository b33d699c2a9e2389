/*
 * Connects the echo's parameters to its line pair and mixes the echoes over the dry signal. Delay
 * and sync changes arrive through OnValueChanged, where a channel's sync length, when above zero
 * beats, takes precedence over its ms value; tempo changes come through SetSyncRate and touch
 * synced channels only. Feedback, thinning and damping take the smoothed path through OnValue,
 * while the wet level is read directly in ProcessEffect. The two beat counts are the state shared
 * by the delay paths: they decide which source drives each line.
 */
#include "engine/effects/echo/CEchoeStereoEffect.h"

#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"
#include "engine/core/params/vmSyncLengths.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/signal/vmSampleBlock.h"

namespace
{
constexpr int kLabel = 10;
constexpr int kGauge = 5;
constexpr int kMenu = 1;

using E = CEchoeStereoEffect;

// Each value label carries 0 and its control the default; the rows apply in order, so every parameter ends
// at its control's default.
const CLayoutRow kLayout[] = {{E::kFeedbackId, 0, 20, kLabel, 0.0f},
                              {E::kFeedbackId, 50, 20, kGauge, 0.75f},
                              {E::kThinningId, 0, 35, kLabel, 0.0f},
                              {E::kThinningId, 50, 35, kGauge, 0.3f},
                              {E::kDampingId, 0, 50, kLabel, 0.0f},
                              {E::kDampingId, 50, 50, kGauge, 0.9f},
                              {E::kDelayLeftId, 115, 20, kLabel, 0.0f},
                              {E::kDelayLeftId, 165, 20, kGauge, 300.0f},
                              {E::kDelayRightId, 220, 20, kGauge, 200.0f},
                              {E::kSyncLeftId, 115, 35, kLabel, 0.0f},
                              {E::kSyncLeftId, 165, 35, kMenu, 0.0f},
                              {E::kSyncRightId, 220, 35, kMenu, 0.0f},
                              {E::kDryWetId, 115, 50, kLabel, 0.0f},
                              {E::kDryWetId, 165, 50, kGauge, 0.25f},
                              LAYOUT_END_ALL};

// Gauge positions to values of the damping: most of its range in the upper half.
const CCurvePoint kDampingCurve[] = {{0.0f, 0.0f},   {0.25f, 0.6f}, {0.5f, 0.85f},
                                     {0.75f, 0.95f}, {1.0f, 1.0f},  {PAR_CURVE_END, PAR_CURVE_END}};

const CValueTableRow kOutputTable[] = {{"Default", "", 0}, VALUE_TABLE_END};

constexpr int kEchoWindowWidth = 290;
constexpr int kEchoWindowHeight = 80;
constexpr int kWindowPosition = 10;
// Starting value of the four smoothed parameters until the layout's defaults are applied.
constexpr float kInitialSmoothed = 0.5f;
} // namespace

CEchoeStereoEffect::CEchoeStereoEffect(const CEffectSlotLink& slot, int containerId)
    : CEffect(slot, containerId, kLayout, kName, kWindowPosition, kWindowPosition, kEchoWindowWidth,
              kEchoWindowHeight, 0),
      m_lines(slot.pEnv)
{
    SetPanelInfo("KadeEchoe", kHelpLinkKind, "/effects/kadeechoe");
    GetEnv()->GetSync()->AddSyncable(this);
    CreateParameters();
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    // Comes after CreateParameters, because the defaults are for the parameters made there.
    SetDefaultsFromLayout(kLayout);
}

CEchoeStereoEffect::~CEchoeStereoEffect() = default;

void CEchoeStereoEffect::CreateParameters()
{
    m_pDryWet = new CParameter(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", kInitialSmoothed,
                               FormatPercent, kSchedRate10Ms);
    m_pDelayLeft = new CParameter(this, PAR_STORE_PROGRAM, 0, kDelayLeftId, "Delay L/R", 300.0f, FormatMs);
    m_pDelayRight = new CParameter(this, PAR_STORE_PROGRAM, 0, kDelayRightId, "Delay L/R", 200.0f, FormatMs);
    m_pSyncLeft =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kSyncLeftId, "Sync L/R", 0.0f, g_syncLengthTable);
    m_pSyncRight =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kSyncRightId, "Sync L/R", 0.0f, g_syncLengthTable);
    auto* feedback = new CParameter(this, PAR_STORE_PROGRAM, 0, kFeedbackId, "Feedback", kInitialSmoothed,
                                    FormatPercent, kSchedRate10Ms);
    auto* thinning = new CParameter(this, PAR_STORE_PROGRAM, 0, kThinningId, "Thinning", kInitialSmoothed,
                                    FormatPercent, kSchedRate10Ms);
    auto* damping = new CParameter(this, PAR_STORE_PROGRAM, 0, kDampingId, "Damping", kInitialSmoothed,
                                   FormatPercent, kSchedRate10Ms);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kOutputId, "Output", 0.0f, kOutputTable);

    for (CParameter* delay : {m_pDelayLeft, m_pDelayRight})
    {
        // The range ends at the length of the enabled lines, so an unsynced delay within it is not
        // cut; a synced one can be longer and is clamped in CEchoe.
        delay->SetRange(0.0f, CEchoeLinePair::kMaxDelayMs);
        delay->SetCurve(kFineLowCurve);
    }
    thinning->SetCurve(kFineLowCurve);
    // At half travel the curve gives 0.85, which SetDamping turns into a pole of 0.99 x 0.85 =
    // 0.8415.
    damping->SetCurve(kDampingCurve);
    // These three reach OnValue; Dry/Wet needs no listener because ProcessEffect reads its current
    // value.
    feedback->AddValueListener(this, kFeedbackId);
    thinning->AddValueListener(this, kThinningId);
    damping->AddValueListener(this, kDampingId);
}

// Half a beat at 120 bpm is 0.5 x 60 / 120 x 1000 = 250 ms. Zero beats means unsynced and returns
// the parameter's own value; without a positive tempo a synced channel gets 0 ms.
float CEchoeStereoEffect::ChannelDelayMs(double beats, const CParameter* pDelay) const
{
    if (beats <= 0.0)
        return pDelay->GetValue();
    // The tempo in force, as every other synced module hears it (the fixed setting above 59 bpm, else the
    // host's).
    const double tempo = GetEnv()->GetSync()->GetEffectiveTempo();
    return tempo > 0.0 ? static_cast<float>(beats * 60.0 / tempo * 1000.0) : 0.0f;
}

void CEchoeStereoEffect::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case kDelayLeftId:
        // A synced line ignores the ms value for now; ChannelDelayMs reads it from the parameter
        // when sync is switched off.
        if (m_syncLeftBeats <= 0.0)
            m_lines.SetDelayLeft(value);
        break;
    case kDelayRightId:
        if (m_syncRightBeats <= 0.0)
            m_lines.SetDelayRight(value);
        break;
    case kSyncLeftId:
        // Kept because later delay and tempo changes test it; zero beats hands the line back to
        // the ms parameter.
        m_syncLeftBeats = SyncLengthBeats(value);
        m_lines.SetDelayLeft(ChannelDelayMs(m_syncLeftBeats, m_pDelayLeft));
        break;
    case kSyncRightId:
        m_syncRightBeats = SyncLengthBeats(value);
        m_lines.SetDelayRight(ChannelDelayMs(m_syncRightBeats, m_pDelayRight));
        break;
    default:
        break;
    }
}

void CEchoeStereoEffect::OnValue(int id, float value)
{
    switch (id)
    {
    case kFeedbackId:
        m_lines.SetFeedback(value);
        break;
    case kThinningId:
        m_lines.SetThinning(value);
        break;
    case kDampingId:
        m_lines.SetDamping(value);
        break;
    default:
        break;
    }
}

// The rate passed in is not used: ChannelDelayMs asks the synchronizer for the tempo, so a sync
// change and a tempo change give the same delay.
void CEchoeStereoEffect::SetSyncRate(float /*rate*/)
{
    if (m_syncLeftBeats > 0.0)
        m_lines.SetDelayLeft(ChannelDelayMs(m_syncLeftBeats, m_pDelayLeft));
    if (m_syncRightBeats > 0.0)
        m_lines.SetDelayRight(ChannelDelayMs(m_syncRightBeats, m_pDelayRight));
}

void CEchoeStereoEffect::Reset()
{
    m_lines.Clear();
}

void CEchoeStereoEffect::SetEnabled(bool enabled)
{
    CEffect::SetEnabled(enabled);
    // Delays set while disabled are stored in the pair, so the new lines start with them.
    m_lines.SetEnabled(enabled);
}

void CEchoeStereoEffect::ProcessEffect()
{
    const vmSampleBlock* pInput = GetInputBlock();
    // With no input the output block is left as it stands and the lines do not advance.
    if (pInput == nullptr)
        return;
    vmSampleBlock& output = *GetOutputBlock();
    // The dry signal always passes at unity; the gauge sets the echoes' level.
    output.Add(*pInput);
    // Read once per call, so the wet level is constant within a block.
    m_lines.Process(*pInput, output, m_pDryWet->GetCurrentValue() * kMaxWetGain);
}
