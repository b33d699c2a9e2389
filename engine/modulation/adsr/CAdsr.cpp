/*
 * Turns notes into envelope levels. CAdsr converts its parameters into shared settings, where each
 * stage time becomes a step period and a phase increment, and links its channels to trigger
 * senders. In a channel, a played note passes through Trigger into the note delay, which calls
 * NoteOn again under its own source code and so starts the attack; a trigger sender's note starts
 * it directly. Step then runs the current stage once per period and ramps the output towards the
 * level it gave. While a sender is linked, played notes only mark that the end report must wait
 * for the sequence.
 */
#include "engine/modulation/adsr/CAdsr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"
#include "engine/core/params/vmSyncLengths.h"
#include "engine/modulation/adsr/CAdsrTrigger.h"
#include "engine/modulation/adsr/vmAdsrCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Control kinds of the layout rows.
constexpr int kMenu = 1;
constexpr int kGauge = 5;
constexpr int kLabel = 10;

const CValueTableRow kTypeTable[] = {{"linear", "", 0},  {"exp(-2)", "", 1}, {"exp(-4)", "", 2},
                                     {"exp(-6)", "", 3}, {"exp(-8)", "", 4}, {"exp(-10)", "", 5},
                                     VALUE_TABLE_END};
const CValueTableRow kNoteOnTable[] = {{"First", "", CAdsrSettings::kNoteOnFirst},
                                       {"All", "", CAdsrSettings::kNoteOnAll},
                                       {"None", "", CAdsrSettings::kNoteOnNone},
                                       VALUE_TABLE_END};

constexpr int kSourceAllNotesOff = kMidiSourceAllNotesOff;
// Release sources besides the note delay and the trigger sender.
constexpr int kSourceRelease3 = 3;
constexpr int kSourceRelease6 = 6;

// Shows 4.25 as "4.25s", 12.34 as "12.3s" and 20 or more as "infinite", the same limit at which
// AdsrStageTiming stops the fade.
void FormatFade(float value, char* out)
{
    if (value < 10.0f)
        std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%1.2fs", static_cast<double>(value));
    else if (value < CAdsr::kFadeInfiniteS)
        std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%1.1fs", static_cast<double>(value));
    else
        std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "infinite");
}

// Drops the fraction. NaN, infinity and magnitudes of 1e9 or more give 0, because converting a
// float outside the range of int is undefined.
int Truncate(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : 0;
}

float Clamp01(float value)
{
    // The argument order matters: with 0 first, max returns 0 for a NaN, so a NaN level becomes
    // silence instead of spreading into the output.
    return std::min(1.0f, std::max(0.0f, value));
}
} // namespace

// ---- Stage timing --------------------------------------------------------------------------------------

vmAdsrStageTiming AdsrStageTiming(float timeMs, float sampleRate, int samplesPerTick, bool fade)
{
    // Stages longer than 100 ms keep this period of 10 ticks; shorter ones step more often so that
    // they still get several points on the curve. The increment of 1 stands when the time or the
    // sample rate is not positive, and finishes the stage's curve in one step.
    vmAdsrStageTiming timing{10, 1.0f};
    if (timeMs <= 10.0f)
        timing.periodTicks = 1;
    else if (timeMs <= 50.0f)
        timing.periodTicks = 2;
    else if (timeMs <= 100.0f)
        timing.periodTicks = 5;
    if (fade && timeMs >= CAdsr::kFadeInfiniteS * 1000.0f)
    {
        // A phase that never moves keeps the sustain stage at its starting level until a release.
        timing.increment = 0.0f;
        return timing;
    }
    if (timeMs > 0.0f && sampleRate > 0.0f)
    {
        // At 48000 Hz with 48 samples per tick, 200 ms gives a period of 10 ticks and an increment
        // of 1000 / (48000 * 200) * 48 * 10 = 0.05, so 20 steps of 10 ticks. The cap at 1 covers
        // times shorter than one period.
        const double perSample = 1000.0 / (static_cast<double>(sampleRate) * timeMs);
        timing.increment = static_cast<float>(std::min(1.0, perSample * samplesPerTick * timing.periodTicks));
    }
    return timing;
}

// ---- Channel -------------------------------------------------------------------------------------------

void CAdsrChannel::CNoteInput::NoteOn(int note, int velocity, bool firstNote, int source)
{
    m_channel.NoteOn(note, velocity, firstNote, source);
}

void CAdsrChannel::CNoteInput::NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity,
                                       int source)
{
    m_channel.NoteOff(note, notesStillHeld, heldNote, heldVelocity, source);
}

CAdsrChannel::CAdsrChannel(CModuleEnv* pEnv, const CAdsrSettings& settings, int voice)
    : m_settings(settings), m_voice(voice), m_noteDelay(pEnv, kSchedRate2Ms, false)
{
    // The delay calls back through m_input, which is declared before it and therefore is built
    // earlier and destroyed later than the delay.
    m_noteDelay.AddListener(&m_input);
}

CAdsrChannel::~CAdsrChannel()
{
    // Takes m_input out of the sender's targets, which would otherwise keep pointing at a
    // destroyed receiver.
    SetTriggerSender(nullptr);
}

void CAdsrChannel::SetTriggerSender(CAdsrTriggerSender* pSender)
{
    if (pSender == m_pTriggerSender)
        return;
    if (m_pTriggerSender != nullptr)
        m_pTriggerSender->RemoveTarget(&m_input);
    m_pTriggerSender = pSender;
    // If the sender does not accept the target, the channel counts as unlinked and follows played
    // notes again, rather than waiting for triggers that would not come.
    if (m_pTriggerSender != nullptr && !m_pTriggerSender->AddTarget(&m_input))
        m_pTriggerSender = nullptr;
}

float CAdsrChannel::Curve(float t) const
{
    // The curve is read anew at each step, so a change of type acts in the middle of a stage.
    return AdsrCurve(m_settings.curve.load(std::memory_order_relaxed), t);
}

void CAdsrChannel::NoteOn(int note, int velocity, bool firstNote, int source)
{
    if (!m_settings.active.load(std::memory_order_relaxed))
        return;
    // A played note comes through here twice: first with its own source, which leads to Trigger
    // and the delay, then with the delay's source, which starts the attack.
    switch (source)
    {
    case kMidiSourceInput:
    case kMidiSourceSynchronizer:
        Trigger(note, velocity, firstNote, source);
        break;
    case kMidiSourceNoteDelay:
    case kMidiSourceTriggerSender:
    {
        // Velocities 1 to 127 map to 0 to 1, and 0 is caught apart so that the fraction cannot go
        // negative. With sense 0.5, velocity 64 gives 63 / 126 = 0.5 and a peak of 0.5 + 0.5 * 0.5
        // = 0.75. With sense 0 the peak is 1 at every velocity.
        const int v = velocity & 127;
        const float sense = m_settings.sense.load(std::memory_order_relaxed);
        const float fraction = v == 0 ? 0.0f : static_cast<float>(v - 1) / 126.0f;
        m_peak = 1.0f - sense + sense * fraction;
        StartAttack();
        break;
    }
    default:
        break;
    }
}

void CAdsrChannel::Trigger(int note, int velocity, bool firstNote, int source)
{
    if (m_pTriggerSender != nullptr)
    {
        // The sequence plays the envelope, several times over while it runs: the voice this note started
        // ends once the sequence is over and the envelope with it, not at the first step's end.
        m_endAwaitsSequence = true;
        return;
    }
    if (m_stage != kStageIdle && m_stage != kStageEnd)
    {
        // A note still waiting in the delay is dropped, so that it cannot start an attack of its
        // own beside the new note's.
        m_noteDelay.AllNotesOff();
        StartRelease(false);
    }
    const int mode = m_settings.noteOnMode.load(std::memory_order_relaxed);
    // A synchronizer note triggers in every mode. Otherwise a first note triggers in First and
    // All, and a later note, played while others are held, only in All.
    const bool trigger = source == kMidiSourceSynchronizer ||
                         (firstNote ? mode != CAdsrSettings::kNoteOnNone : mode == CAdsrSettings::kNoteOnAll);
    if (!trigger)
        return;
    // The stage goes first: a delay of 0 hands the note straight back, and its attack must stand.
    EnterStage(kStageDelayed, 1);
    m_noteDelay.SetDelay(m_settings.delayMs.load(std::memory_order_relaxed));
    m_noteDelay.NoteOn(note, velocity, firstNote, source);
}

void CAdsrChannel::NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source)
{
    if (!m_settings.active.load(std::memory_order_relaxed))
        return;
    switch (source)
    {
    case kMidiSourceInput:
    case kMidiSourceSynchronizer:
        // The note-off takes the same way through the delay as its note-on and comes back with the
        // delay's source to start the release. With a sender linked it is ignored here, because
        // the sequence's own note-offs release the envelope.
        if (m_pTriggerSender == nullptr)
            m_noteDelay.NoteOff(note, notesStillHeld, heldNote, heldVelocity, source);
        break;
    case kSourceRelease3:
    case kMidiSourceNoteDelay:
    case kMidiSourceTriggerSender:
    case kSourceRelease6:
        StartRelease(notesStillHeld);
        break;
    case kSourceAllNotesOff:
    default:
        break;
    }
}

void CAdsrChannel::AllNotesOff()
{
    m_endAwaitsSequence = false;
    // Idle is set before the delay is emptied, so a note-off coming back from the delay finds
    // nothing to release. The state listener is not told of this stop.
    GoIdle();
    m_level = 0.0f;
    m_output = 0.0f;
    m_stepTarget = 0.0f;
    m_stepIncrement = 0.0f;
    m_tickCountdown = 0;
    m_noteDelay.AllNotesOff();
}

void CAdsrChannel::EnterStage(int stage, int periodTicks)
{
    m_stage = stage;
    m_phase = 0.0f;
    m_stepIncrement = 0.0f;
    // A countdown of 0 makes the next Step run the new stage instead of finishing the old period.
    // The period is kept at 1 or more because Step divides by it.
    m_tickCountdown = 0;
    m_periodTicks = std::max(1, periodTicks);
}

void CAdsrChannel::StartAttack()
{
    // The sustain level is fixed here for the whole envelope, so a changed Sustain parameter is
    // heard from the next attack. It scales with the peak: 0.3 at a peak of 0.75 gives 0.225.
    m_sustainLevel = m_settings.sustain.load(std::memory_order_relaxed) * m_peak;
    // The attack leaves from the present level, so a retrigger does not drop to 0 first: from 0.4
    // to a peak of 1 the range is 0.6, and a curve value of 0.5 gives 0.7. A peak below the
    // present level makes the range negative and the attack falls.
    m_range = m_peak - m_level;
    m_start = m_level;
    EnterStage(kStageAttack, m_settings.periodTicks[kAdsrAttack].load(std::memory_order_relaxed));
}

void CAdsrChannel::StartDecay()
{
    m_range = m_peak - m_sustainLevel;
    EnterStage(kStageDecay, m_settings.periodTicks[kAdsrDecay].load(std::memory_order_relaxed));
}

void CAdsrChannel::StartSustain()
{
    // Set exactly, because the last decay step may have stopped short of the curve's end. The fade
    // that follows scales this same level down to 0.
    m_level = m_sustainLevel;
    NotifyValueListeners(m_level, 0);
    m_range = m_sustainLevel;
    EnterStage(kStageSustain, m_settings.periodTicks[kAdsrFade].load(std::memory_order_relaxed));
}

void CAdsrChannel::StartRelease(bool notesStillHeld)
{
    if (m_stage == kStageIdle)
    {
        GoIdle();
    }
    else if (!notesStillHeld && m_stage >= kStageDelayed && m_stage <= kStageSustain)
    {
        m_start = m_level;
        EnterStage(kStageRelease, m_settings.periodTicks[kAdsrRelease].load(std::memory_order_relaxed));
    }
    // Cuts the current period short, so the next Step runs the stage at once instead of up to 10
    // ticks later.
    m_stepIncrement = 0.0f;
    m_tickCountdown = 0;
}

void CAdsrChannel::StartEnd()
{
    m_level = 0.0f;
    // Two steps of 10 ticks: the output reaches 0 after the first ten, and the channel turns idle
    // twenty ticks after this call.
    m_endCountdown = kEndSteps;
    EnterStage(kStageEnd, kEndPeriodTicks);
    // The envelope is over: a voice it gates may end (its filters fade out first). A sequenced envelope
    // reports from Step once its sequence is over too.
    if (!m_endAwaitsSequence)
        ReportEnd();
}

void CAdsrChannel::ReportEnd()
{
    if (m_pStateListener != nullptr)
        m_pStateListener->OnChannelStateChanged();
}

void CAdsrChannel::ReportEndAfterSequence()
{
    // Between two triggers of a running sequence the envelope may be over many times, so both
    // conditions must hold together. A missing sender counts as a finished sequence; otherwise a
    // voice whose sender was unlinked in mid-note would wait for ever.
    const bool envelopeOver = m_stage == kStageIdle || m_stage == kStageEnd;
    const bool sequenceOver = m_pTriggerSender == nullptr || !m_pTriggerSender->IsPlaying();
    if (!m_endAwaitsSequence || !envelopeOver || !sequenceOver)
        return;
    // Cleared before the call, so one note gives one report even if the listener calls back into
    // the channel.
    m_endAwaitsSequence = false;
    ReportEnd();
}

void CAdsrChannel::GoIdle()
{
    EnterStage(kStageIdle, 1);
}

bool CAdsrChannel::AdvancePhase(int timedStage)
{
    // With an increment of 0.5 the phases 0.5 and 1 still belong to the stage and 1.5 ends it, so
    // the curve's end is played when the steps meet it exactly.
    m_phase += m_settings.increment[timedStage].load(std::memory_order_relaxed);
    return m_phase <= 1.0f;
}

bool CAdsrChannel::AdvancePhaseToSilence(int timedStage)
{
    // The phase stops at 1 for one step, where every curve is at its end and the level at 0: the output
    // ramps down to silence before the stage ends, rather than dropping from the last step's level when
    // the voice it gates is freed.
    if (m_phase >= 1.0f)
        return false;
    // With an increment of 0.4 the phase goes 0.4, 0.8, 1, and the fourth call returns false.
    m_phase = std::min(1.0f, m_phase + m_settings.increment[timedStage].load(std::memory_order_relaxed));
    return true;
}

bool CAdsrChannel::RunStage()
{
    switch (m_stage)
    {
    case kStageDelayed:
        // The level stays as it was during the delay, and the attack later starts from it.
        // Returning true keeps the output published while waiting.
        return true;
    case kStageAttack:
        if (AdvancePhase(kAdsrAttack))
            m_level = Clamp01(Curve(m_phase) * m_range + m_start);
        else
            StartDecay();
        return true;
    case kStageDecay:
        if (AdvancePhase(kAdsrDecay))
            m_level = Clamp01((1.0f - Curve(m_phase)) * m_range + m_sustainLevel);
        else
            StartSustain();
        return true;
    case kStageSustain:
        // Fades from the sustain level to 0 over the Fade time; an increment of 0 holds it.
        if (AdvancePhaseToSilence(kAdsrFade))
            m_level = Clamp01((1.0f - Curve(m_phase)) * m_range);
        else
            StartEnd();
        return true;
    case kStageRelease:
        if (AdvancePhaseToSilence(kAdsrRelease))
            m_level = Clamp01((1.0f - Curve(m_phase)) * m_start);
        else
            StartEnd();
        return true;
    case kStageEnd:
        if (--m_endCountdown <= 0)
            GoIdle();
        return true;
    case kStageIdle:
    default:
        return false;
    }
}

void CAdsrChannel::Step()
{
    if (!m_settings.active.load(std::memory_order_relaxed))
        return;
    // Checked on every tick, before the period countdown and also while idle, since the sequence
    // can end long after the last envelope did.
    ReportEndAfterSequence();
    // A period of n ticks is one tick that runs the stage and n - 1 that only ramp, hence the
    // comparison with 1 and not 0.
    if (m_tickCountdown > 1)
    {
        --m_tickCountdown;
        if (m_stepIncrement != 0.0f)
            m_output += m_stepIncrement;
        Publish();
        return;
    }
    m_tickCountdown = 0;
    const bool stepped = RunStage();
    // Landing on the target removes the rounding error that the ramp's additions have gathered.
    m_output = m_stepTarget;
    if (!stepped)
    {
        // An idle channel holds its last output and publishes nothing.
        m_stepIncrement = 0.0f;
        return;
    }
    // The output follows the stage levels one step late, moving linearly between them.
    m_stepTarget = m_level < kSilentLevel ? 0.0f : m_level;
    // Read after RunStage, which may have entered a new stage with another period. From 0.3 to 0.5
    // over 10 ticks the increment is 0.02: nine ticks reach 0.48 and the next stage tick sets 0.5.
    m_tickCountdown = m_periodTicks;
    m_stepIncrement = (m_stepTarget - m_output) / static_cast<float>(m_periodTicks);
    Publish();
}

// ---- Module --------------------------------------------------------------------------------------------

#define ADSR_ROWS(controlX)                                                                                  \
    {CAdsr::kTriggerId, controlX, 15, kMenu, 1.0f}, {CAdsr::kTypeId, controlX, 30, kMenu, 1.0f},             \
        {CAdsr::kSenseId, controlX, 45, kGauge, 1.0f}, {CAdsr::kDelayId, controlX, 60, kGauge, 0.0f},        \
        {CAdsr::kAttackId, controlX, 75, kGauge, 10.0f}, {CAdsr::kDecayId, controlX, 90, kGauge, 200.0f},    \
        {CAdsr::kSustainId, controlX, 105, kGauge, 0.3f}, {CAdsr::kFadeId, controlX, 120, kGauge, 4.0f},     \
    {                                                                                                        \
        CAdsr::kReleaseId, controlX, 135, kGauge, 200.0f                                                     \
    }
#define ADSR_LABELS                                                                                          \
    {CAdsr::kTriggerId, 0, 15, kLabel, 1.0f}, {CAdsr::kTypeId, 0, 30, kLabel, 1.0f},                         \
        {CAdsr::kSenseId, 0, 45, kLabel, 1.0f}, {CAdsr::kDelayId, 0, 60, kLabel, 0.0f},                      \
        {CAdsr::kAttackId, 0, 75, kLabel, 10.0f}, {CAdsr::kDecayId, 0, 90, kLabel, 200.0f},                  \
        {CAdsr::kSustainId, 0, 105, kLabel, 0.3f}, {CAdsr::kFadeId, 0, 120, kLabel, 4.0f},                   \
    {                                                                                                        \
        CAdsr::kReleaseId, 0, 135, kLabel, 200.0f                                                            \
    }

// Note On, Sync Note and Sync Dura have no rows, so they keep the defaults given in
// CreateParameters. The second layout leaves out the labels and moves the controls from x 50 to 0.
const CLayoutRow CAdsr::kLayoutFirst[] = {ADSR_LABELS, ADSR_ROWS(50), LAYOUT_END_LISTED};
const CLayoutRow CAdsr::kLayoutOther[] = {ADSR_ROWS(0), LAYOUT_END_LISTED};

#undef ADSR_ROWS
#undef ADSR_LABELS

CAdsr::CAdsr(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
             CAdsrTriggerSenders* pSequencers, bool registerSource)
    : CParamContainer(pEnv, containerId, name, pLayout), CModulationSource(pEnv, registerSource),
      vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pSequencers(pSequencers)
{
    CreateParameters(pSequencers);
    if (pEnv->GetMidi() != nullptr)
        pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
    if (pEnv->GetScheduler() != nullptr)
        pEnv->GetScheduler()->AddSchedulable(this, kSchedRate1Ms, true);
    // Must exist before the loop below, because the Trigger value ends in LinkTrigger, which
    // dereferences the mono channel.
    m_pMono = std::make_unique<CAdsrChannel>(pEnv, m_settings, -1);
    PublishMono(m_pMono->GetOutputPtr());
    // Parameters the layout leaves out keep their constructor defaults; the settings hear every value.
    for (int i = 0; i < GetParameterCount(); ++i)
        OnValueChanged(GetParameter(i)->GetId(), GetParameter(i)->GetValue());
    SetDefaultsFromLayout(pLayout);
}

CAdsr::~CAdsr()
{
    // Notes and ticks are cut off first, so neither can reach a module that is being taken apart.
    if (GetEnv()->GetMidi() != nullptr)
        GetEnv()->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
    // The parameters go first: deleting them must not reach channels that are gone.
    DeleteParameters();
}

void CAdsr::CreateParameters(CAdsrTriggerSenders* pSequencers)
{
    CParamOptionList triggers;
    triggers.Add(kTriggerMidi, "Midi", "");
    if (pSequencers != nullptr)
    {
        pSequencers->FillSequencerList(triggers, "Sequencer ");
    }
    else
    {
        // The sequencers' ids are fixed: a stored choice stays valid before they exist.
        triggers.AddSeparator();
        for (int n = 0; n < 5; ++n)
        {
            const std::string number = std::to_string(n + 1);
            // The option's value is the sequencer's container id itself, which SetTrigger later
            // uses to look up the sender.
            triggers.Add(MakeContainerId(kContainerIds[n], kSequencerChildIndex), "Seq " + number,
                         "Sequencer " + number);
        }
    }
    // The pointers are not kept here: each parameter joins the container passed to it, is found
    // again by id, and is deleted by DeleteParameters.
    new CParameter(this, PAR_STORE_PROGRAM, 0, kTriggerId, "Trigger", static_cast<float>(kTriggerMidi),
                   triggers);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kTypeId, "Type", 1.0f, kTypeTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kNoteOnId, "Note On", 1.0f, kNoteOnTable);
    struct TimeParameter
    {
        int id;
        const char* name;
        float minimum;
        float maximum;
        float defaultValue;
        ParamFormatter formatter;
    };
    // Delay, attack and decay are in milliseconds but Fade is in seconds, which is why its value
    // is multiplied by 1000 before it reaches UpdateTiming.
    const TimeParameter times[] = {{kDelayId, "Delay", 0.0f, 2000.0f, 0.0f, FormatMs},
                                   {kAttackId, "Attack", 2.0f, 2000.0f, 20.0f, FormatMs},
                                   {kDecayId, "Decay", 10.0f, 3000.0f, 200.0f, FormatMs},
                                   {kFadeId, "Fade", 0.5f, kFadeInfiniteS, 10.0f, FormatFade}};
    for (const TimeParameter& time : times)
    {
        auto* pParameter =
            new CParameter(this, PAR_STORE_PROGRAM, 0, time.id, time.name, time.defaultValue, time.formatter);
        pParameter->SetRange(time.minimum, time.maximum);
        pParameter->SetCurve(kFineLowCurve);
    }
    auto* pSustain = new CParameter(this, PAR_STORE_PROGRAM, 0, kSustainId, "Sustain", 0.3f, FormatPercent);
    pSustain->SetRange(0.0f, 1.0f);
    auto* pRelease = new CParameter(this, PAR_STORE_PROGRAM, 0, kReleaseId, "Release", 200.0f, FormatMs);
    pRelease->SetRange(10.0f, 4000.0f);
    pRelease->SetCurve(kFineLowCurve);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSyncNoteId, "Sync Note", 0.0f, g_syncLengthTable);
    auto* pDuration =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kSyncDurationId, "Sync Dura", 0.0f, FormatPercent);
    pDuration->SetRange(0.0f, 1.0f);
    auto* pSense = new CParameter(this, PAR_STORE_PROGRAM, 0, kSenseId, "Sense", 1.0f, FormatPercent);
    pSense->SetRange(0.0f, 1.0f);
}

float CAdsr::ValueOf(int id) const
{
    const CParameter* pParameter = FindParameter(id);
    // An id without a parameter reads as 0, which UpdateTiming turns into a stage of a single
    // step.
    return pParameter != nullptr ? pParameter->GetValue() : 0.0f;
}

CAdsrChannel* CAdsr::CreateChannel()
{
    if (m_channelCount >= kMaxChannels)
        return nullptr;
    const int voice = m_channelCount;
    // Each channel is allocated on its own and stays at its address, so the output pointer
    // published below remains valid for the module's life.
    m_channels[voice] = std::make_unique<CAdsrChannel>(GetEnv(), m_settings, voice);
    CAdsrChannel* pChannel = m_channels[voice].get();
    ++m_channelCount;
    PublishVoice(voice, pChannel->GetOutputPtr());
    // A voice built after the Trigger was chosen must be linked here, since SetTrigger reaches
    // only the channels that existed then.
    LinkTrigger(*pChannel, voice);
    return pChannel;
}

CVoiceAdsrChannel* CAdsr::CreateVoiceChannel(int /*voice*/)
{
    // The voices are built in order, so the next channel is the voice's.
    return CreateChannel();
}

CAdsrChannel* CAdsr::GetChannel(int index) const
{
    return index >= 0 && index < m_channelCount ? m_channels[index].get() : nullptr;
}

void CAdsr::UpdateTiming(int timedStage, float timeMs)
{
    const CSampleRateInfo& rate = GetEnv()->GetSampleRateInfo();
    // Only the fade stage may become endless; the flag keeps the 20 second limit from applying to
    // the others.
    const vmAdsrStageTiming timing =
        AdsrStageTiming(timeMs, rate.GetSampleRate(), rate.GetSamplesPerTick(), timedStage == kAdsrFade);
    m_settings.periodTicks[timedStage].store(timing.periodTicks, std::memory_order_relaxed);
    m_settings.increment[timedStage].store(timing.increment, std::memory_order_relaxed);
}

void CAdsr::UpdateAllTimings()
{
    UpdateTiming(kAdsrAttack, ValueOf(kAttackId));
    UpdateTiming(kAdsrDecay, ValueOf(kDecayId));
    UpdateTiming(kAdsrFade, ValueOf(kFadeId) * 1000.0f);
    UpdateTiming(kAdsrRelease, ValueOf(kReleaseId));
}

void CAdsr::OnSampleRateChanged(const CSampleRateInfo& /*rateInfo*/)
{
    // The increments are fractions of a stage per step: at twice the sample rate with the same
    // tick size, each must halve for the stage to last as long.
    UpdateAllTimings();
}

void CAdsr::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case kTypeId:
        // Menu choices arrive as floats. An invalid number becomes 0, the first curve.
        m_settings.curve.store(Truncate(value), std::memory_order_relaxed);
        break;
    case kNoteOnId:
        m_settings.noteOnMode.store(Truncate(value), std::memory_order_relaxed);
        break;
    case kSustainId:
        m_settings.sustain.store(value, std::memory_order_relaxed);
        break;
    case kSenseId:
        m_settings.sense.store(value, std::memory_order_relaxed);
        break;
    case kDelayId:
        m_settings.delayMs.store(Truncate(value), std::memory_order_relaxed);
        break;
    case kAttackId:
        UpdateTiming(kAdsrAttack, value);
        break;
    case kDecayId:
        UpdateTiming(kAdsrDecay, value);
        break;
    case kFadeId:
        UpdateTiming(kAdsrFade, value * 1000.0f);
        break;
    case kReleaseId:
        UpdateTiming(kAdsrRelease, value);
        break;
    case kTriggerId:
        SetTrigger(value);
        break;
    // The sync note and duration land here: they have no copy in the settings and are read from
    // their parameters when asked for.
    default:
        break;
    }
}

float CAdsr::ConvertProgramValue(float value, CParameter* pParameter, int /*programVersion*/)
{
    // Replaces the old choice with the id under which the option list names the sequencer, so the
    // menu can show it.
    if (pParameter != nullptr && pParameter->GetId() == kTriggerId && value == kTriggerOwnSequencer)
        return static_cast<float>(MakeChildId(kSequencerChildIndex));
    return value;
}

void CAdsr::SetTrigger(float value)
{
    // The result is 0 for the MIDI notes and a container id otherwise. A value that is not a
    // usable number truncates to 0 and so also means the MIDI notes.
    const int choice = Truncate(value);
    int sequencer = 0;
    if (choice == kTriggerOwnSequencer)
        sequencer = MakeChildId(kSequencerChildIndex);
    else if (choice != kTriggerMidi)
        sequencer = choice;
    // The audio thread walks the senders' target lists: re-link between blocks.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    m_triggerSequencer = sequencer;
    // The mono channel and all voices change together under one lock, so no block runs with some
    // of them on the old trigger.
    LinkTrigger(*m_pMono, -1);
    for (int voice = 0; voice < m_channelCount; ++voice)
        LinkTrigger(*m_channels[voice], voice);
}

void CAdsr::LinkTrigger(CAdsrChannel& channel, int voice)
{
    CAdsrTriggerSender* pSender = nullptr;
    // Without a sequencer choice or a sender collection the sender stays null, and passing null
    // undoes an earlier link. A negative voice stands for the mono channel, which has a sender of
    // its own.
    if (m_triggerSequencer != 0 && m_pSequencers != nullptr)
        pSender = voice < 0 ? m_pSequencers->GetMonoSender(m_triggerSequencer)
                            : m_pSequencers->GetVoiceSender(m_triggerSequencer, voice);
    channel.SetTriggerSender(pSender);
}

void CAdsr::OnInUseChanged(bool inUse)
{
    SetEnabled(inUse);
    // While this is false the channels ignore notes and Step returns at once, so a running
    // envelope stays frozen at its stage and level unless AllNotesOff resets it.
    m_settings.active.store(inUse, std::memory_order_relaxed);
}

void CAdsr::NoteOn(int note, int velocity, bool firstNote, int source)
{
    m_pMono->NoteOn(note, velocity, firstNote, source);
}

void CAdsr::NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source)
{
    m_pMono->NoteOff(note, notesStillHeld, heldNote, heldVelocity, source);
}

bool CAdsr::AllNotesOff()
{
    // Resets the mono channel alone; the voice channels are reset through their own AllNotesOff.
    if (m_pMono != nullptr)
        m_pMono->AllNotesOff();
    return true;
}

double CAdsr::GetSyncLength()
{
    return SyncLengthBeats(ValueOf(kSyncNoteId));
}

double CAdsr::GetSyncDuration()
{
    return ValueOf(kSyncDurationId);
}

void CAdsr::Tick(int /*rateCode*/)
{
    // Voice channels are not stepped here; a second call to Step within a tick would make an
    // envelope run at double speed.
    m_pMono->Step();
}
