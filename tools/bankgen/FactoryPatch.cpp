/*
 * Turns one-based module numbers, routes and musical values into parameter values on a single
 * plug-in instance. Most calls look up a module by n - 1 and end in Set(), which finds the
 * parameter by id, writes it and reads it back. Steps, curve points, text and in-use marks go
 * straight to their objects instead. Later calls overwrite earlier ones, so helpers that share a
 * module, such as Osc() and SequencedGain(), depend on call order. A missing module or parameter,
 * or an impossible route, prints a message and ends the process, while a value that did not hold
 * only prints one.
 */
#include "tools/bankgen/FactoryPatch.h"

#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/chorus/CChorus.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/effects/reverb/CReverb.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaper.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/voice/osc/CVco.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bankgen
{
namespace
{
// "Output" values per sender (the ids of its routing table); -1 where the route cannot be taken: the signal
// only flows forwards.
int OscOutput(Route route)
{
    // Indexed by Route, so the entries must stay in the order of its enumerators: kEffect1 is the
    // third and gives 2, kEffect3 the fifth and gives 7. No entry is -1, as an oscillator can
    // reach every destination, which is why OscRoute() uses the result unchecked.
    constexpr int values[] = {CVco::kOutputFilter1, 8, 2, 3, 7, CVco::kOutputBus};
    return values[static_cast<int>(route)];
}

int FilterOutput(int n, Route route)
{
    // Also in Route order. The first entry rules out kFilter1 for both filters, since neither can
    // feed filter 1.
    constexpr int values[] = {-1, 8, 1, 2, 4, 3};
    // Filter 2 cannot feed itself, so the 8 that filter 1 uses for this route becomes -1 for it.
    return n == 2 && route == Route::kFilter2 ? -1 : values[static_cast<int>(route)];
}

// The same id means a different destination in each slot, because a slot counts only what lies
// after it: 0 is effect 2 for slot 1, but the output for slots 2 and 3. An id therefore can't be
// carried from one slot to another.
int SlotOutput(int n, Route route)
{
    switch (route)
    {
    case Route::kEffect2:
        return n == 1 ? 0 : -1;
    case Route::kEffect3:
        return n == 1 ? 2 : n == 2 ? 1 : -1;
    case Route::kOutput:
        return n == 1 ? 1 : 0;
    default:
        return -1;
    }
}

// Being noreturn, it lets callers use a pointer right after their null check without another
// branch. std::exit does not unwind the callers' local objects.
[[noreturn]] void Fail(const char* what, int n)
{
    std::fprintf(stderr, "virmol_bankgen: %s %d\n", what, n);
    std::exit(1);
}

// Passes a route id through and stops on the -1 of the tables above. Zero is a valid id, so the
// test is for below zero.
int Checked(int value, const char* what, int n)
{
    if (value < 0)
        Fail(what, n);
    return value;
}
} // namespace

// A null container is accepted here and reported as container -1, so callers can hand over the
// result of a lookup without testing it first.
void Patch::Set(CParamContainer* pContainer, int id, float value)
{
    CParameter* pParameter = pContainer != nullptr ? pContainer->FindParameter(id) : nullptr;
    if (pParameter == nullptr)
    {
        std::fprintf(stderr, "virmol_bankgen: no parameter %d in container %d\n", id,
                     pContainer != nullptr ? pContainer->GetId() : -1);
        std::exit(1);
    }
    pParameter->SetValue(value);
    // A refused value leaves the parameter at its default: a program that means something else.
    const bool settles = pParameter->GetKind() == PAR_KIND_FLOAT || pParameter->GetKind() == PAR_KIND_LIST;
    // Exact comparison, so a value that was clamped or rounded is reported as well as a refused
    // one. This is a warning only: the program goes on with the value the parameter holds.
    if (settles && pParameter->GetValue() != value)
        std::fprintf(stderr, "virmol_bankgen: parameter %d of container %d holds %g, not %g\n", id,
                     pContainer->GetId(), static_cast<double>(pParameter->GetValue()),
                     static_cast<double>(value));
}

// Writes in list order, and the first id the container lacks ends the process, so the entries
// after it are not reached.
void Patch::Set(CParamContainer* pContainer, std::initializer_list<Value> values)
{
    for (const Value& value : values)
        Set(pContainer, value.id, value.value);
}

// The unit is itself a parameter container, so its three settings go through the same checked path
// as a module's. The mode is stored as the enumerator's number, for example 2 for kUp, so those
// numbers are part of the stored data and must not be renumbered.
void Patch::SetUnit(CModulationUnit* pUnit, float source, float amount, ModMode mode)
{
    // The lookup has already failed, so the source is the one clue left to find the call: a
    // missing unit meant for kEnv1 prints 401.
    if (pUnit == nullptr)
        Fail("no modulation unit for source", static_cast<int>(source));
    Set(pUnit, CModulationUnit::kSource1Id, source);
    Set(pUnit, CModulationUnit::kModeId, static_cast<float>(static_cast<int>(mode)));
    Set(pUnit, CModulationUnit::kAmountId, amount);
}

void Patch::Reset()
{
    // Eight voices, which Voices() stores as 7.
    Voices(8, 0.33f);
    Gain(1.0f);
    for (int n = 1; n <= CPlugIn::kOscillatorCount; ++n)
    {
        OscSet(n, CVco::kOnOffId, 0.0f);
        OscRoute(n, Route::kFilter1);
    }
    for (int n = 1; n <= CPlugIn::kFilterCount; ++n)
    {
        // The route is set even though the filter is off, so a program that only picks a type
        // already has its filter heading for the output.
        FilterSet(n, CVcf::kTypeId, CVcf::kTypeOff);
        FilterRoute(n, Route::kOutput);
    }
    // Slot() also writes the route, here its default, the output.
    for (int n = 1; n <= CPlugIn::kEffectSlotCount; ++n)
        Slot(n, CEffectMgr::kTypeNone);
}

// Does not call Reset(), and leaves filters, effect slots, voices and gain as they are.
void Patch::InitialState()
{
    Osc(1, CVco::kWaveSaw, 0, 0.7f);
    for (int n = 1; n <= CPlugIn::kOscillatorCount; ++n)
    {
        // Osc() above has switched oscillator 1 on; this pass keeps it on and switches the others
        // off. All of them are routed past the filters.
        OscSet(n, CVco::kOnOffId, n == 1 ? 1.0f : 0.0f);
        OscRoute(n, Route::kOutput);
    }
    // A program stores the modules in use only: these two are kept so that loading the program resets them.
    m_plugIn.GetAdsr(0)->SetInUse(true);
    m_plugIn.GetLfo(0)->SetInUse(true);
    Lfo(1, CLfo::kWaveTriangle, 1.0f);
    // The description parameter's own default: a loaded program without one would show nothing.
    Description("...");
}

void Patch::Voices(int count, float detune)
{
    // The parameter counts from zero: 1 voice is stored as 0 and 16 voices as 15.
    Set(m_plugIn.GetGlobalParams(), CGlobalParamMgr::kVoicesId, static_cast<float>(count - 1));
    Set(m_plugIn.GetGlobalParams(), CGlobalParamMgr::kDetuneId, detune);
}

void Patch::Gain(float gain)
{
    Set(m_plugIn.GetGlobalParams(), CGlobalParamMgr::kGainId, gain);
}

void Patch::Description(const char* text)
{
    m_plugIn.GetDescriptionParameter()->SetText(text, false);
}

// Also switches the oscillator on, so there is no need for a separate OscSet() of kOnOffId. The
// route and the modulation units keep what they had.
void Patch::Osc(int n, int wave, int halfs, float gain, float pan)
{
    Set(m_plugIn.GetOscillator(n - 1), {{CVco::kOnOffId, 1.0f},
                                        {CVco::kWaveId, static_cast<float>(wave)},
                                        {CVco::kHalfsId, static_cast<float>(halfs)},
                                        {CVco::kGainId, gain},
                                        {CVco::kPanId, pan}});
}

void Patch::OscSet(int n, int id, float value)
{
    Set(m_plugIn.GetOscillator(n - 1), id, value);
}

void Patch::OscRoute(int n, Route route)
{
    OscSet(n, CVco::kOutputId, static_cast<float>(OscOutput(route)));
}

void Patch::OscMod(int n, int targetId, float source, float amount, ModMode mode)
{
    CVco* pOsc = m_plugIn.GetOscillator(n - 1);
    // A missing oscillator becomes a null unit, so SetUnit() reports it in place of a null
    // dereference here.
    SetUnit(pOsc != nullptr ? pOsc->GetUnit(targetId) : nullptr, source, amount, mode);
}

// Both cutoffs get the same value; to set left and right apart, follow this with FilterSet(). The
// route is not touched.
void Patch::Filter(int n, int type, float cutoff, float resonance, float keyTrack)
{
    Set(m_plugIn.GetFilter(n - 1), {{CVcf::kTypeId, static_cast<float>(type)},
                                    {CVcf::kCutoffLId, cutoff},
                                    {CVcf::kCutoffRId, cutoff},
                                    {CVcf::kResonanceId, resonance},
                                    {CVcf::kSenseId, keyTrack}});
}

void Patch::FilterSet(int n, int id, float value)
{
    Set(m_plugIn.GetFilter(n - 1), id, value);
}

void Patch::FilterRoute(int n, Route route)
{
    // Stops on a route that would lead backwards, such as filter 2 into filter 1, before -1 could
    // reach the parameter.
    FilterSet(n, CVcf::kOutputId, static_cast<float>(Checked(FilterOutput(n, route), "filter route", n)));
}

void Patch::FilterMod(int n, FilterTarget target, float source, float amount, ModMode mode)
{
    CVcf* pFilter = m_plugIn.GetFilter(n - 1);
    // The target's number is used directly as the unit index, so FilterTarget has to keep the
    // order in which the filter creates its units.
    SetUnit(pFilter != nullptr ? pFilter->GetUnit(static_cast<int>(target)) : nullptr, source, amount, mode);
}

// Left and right have separate units. Driving just one would move the two cutoffs apart, so both
// get the same source, amount and mode.
void Patch::CutoffMod(int n, float source, float amount, ModMode mode)
{
    FilterMod(n, FilterTarget::kCutoffLeft, source, amount, mode);
    FilterMod(n, FilterTarget::kCutoffRight, source, amount, mode);
}

// Overwrites the fade each time, so a program that wants one must call AdsrSet() afterwards.
// Trigger and velocity sense are left alone, which means a sequencer link survives a later call.
void Patch::Adsr(int n, float attackMs, float decayMs, float sustain, float releaseMs, int curve)
{
    // Held notes keep their level: a fade would only surprise.
    Set(m_plugIn.GetAdsr(n - 1), {{CAdsr::kAttackId, attackMs},
                                  {CAdsr::kDecayId, decayMs},
                                  {CAdsr::kSustainId, sustain},
                                  {CAdsr::kReleaseId, releaseMs},
                                  {CAdsr::kTypeId, static_cast<float>(curve)},
                                  {CAdsr::kFadeId, CAdsr::kFadeInfiniteS}});
}

void Patch::AdsrSet(int n, int id, float value)
{
    Set(m_plugIn.GetAdsr(n - 1), id, value);
}

void Patch::Lfo(int n, int wave, float rateHz)
{
    LfoSet(n, CLfo::kWaveId, static_cast<float>(wave));
    LfoSet(n, CLfo::kRateId, rateHz);
}

void Patch::LfoSet(int n, int id, float value)
{
    Set(m_plugIn.GetLfo(n - 1), id, value);
}

// Eight steps at resolution 16 make a pattern half a whole note long, which then loops. The steps
// must fit the sequencer's fixed step count, otherwise the process ends before anything is
// written.
void Patch::Sequence(int n, std::initializer_list<float> steps, int resolution, float duration)
{
    vmMonoSequencer* pSequencer = m_plugIn.GetSequencerMgr()->GetSequencer(n - 1);
    if (pSequencer == nullptr || steps.size() > vmMonoSeqSimpleData::kStepCount)
        Fail("no sequencer for these steps", n);
    vmMonoSeqSimpleData* pData = pSequencer->GetData();
    pData->SetSteps(steps.begin(), static_cast<int>(steps.size()));
    // The length is the number of steps given, so the loop turns round after the last of them and
    // not at the sequencer's full capacity.
    Set(pData, vmMonoSeqSimpleData::kLengthId, static_cast<float>(steps.size()));
    Set(pData, vmMonoSeqSimpleData::kResolutionId, static_cast<float>(resolution));
    Set(pData, vmMonoSeqSimpleData::kDurationId, duration);
    Set(pData, vmMonoSeqSimpleData::kModeId, vmMonoSeqSimpleData::kModeLoop);
    // ADSR n now takes its trigger from this sequencer. Other ADSRs can be added with further
    // FollowSequence() calls.
    FollowSequence(n, n);
}

void Patch::FollowSequence(int adsr, int n)
{
    vmMonoSequencer* pSequencer = m_plugIn.GetSequencerMgr()->GetSequencer(n - 1);
    if (pSequencer == nullptr)
        Fail("no sequencer", n);
    // The trigger parameter holds the sequencer's own id, not its number n. There is one trigger
    // per ADSR, so a second call for the same ADSR replaces the first.
    AdsrSet(adsr, CAdsr::kTriggerId, static_cast<float>(pSequencer->GetId()));
}

// Takes over ADSR 3, so the program can't shape anything else with it. Call this after Osc(),
// which would put a fixed gain back, and call Sequence(1, ...) as well, because the link between
// ADSR 1 and its sequencer is not made here.
void Patch::SequencedGain(std::initializer_list<int> oscillators, float gain)
{
    // An ADSR that a sequencer triggers ends after every step; a voice it gated would end at the first rest.
    constexpr int kGate = 3;
    Adsr(kGate, 5, 10, 1.0f, 150, 2);
    // The sequenced envelope already follows the key's velocity (the sequencer scales its steps by it); a
    // gate that followed it too would take soft notes down twice.
    AdsrSet(kGate, CAdsr::kSenseId, 0.0f);
    for (int n : oscillators)
    {
        // The oscillator's ADSR choice counts from zero, so ADSR 3 is stored as 2.
        OscSet(n, CVco::kAdsrId, static_cast<float>(kGate - 1));
        // With the knob at zero, the level comes from the modulation alone: ADSR 1 lifts it from
        // silence towards gain, and a rest falls back to silence. A knob above zero would sound
        // through the rests.
        OscSet(n, CVco::kGainId, 0.0f);
        OscMod(n, CVco::kGainId, source::kAdsr1, gain);
    }
}

// The list is not sorted: its first and last entries become the ends of the curve, whatever their
// times.
void Patch::Envelope(int n, std::initializer_list<EnvelopePoint> points, float loopStart, float relStart,
                     float end)
{
    CEnvelope* pEnvelope = m_plugIn.GetEnvelopeMgr()->GetEnvelope(n - 1);
    if (pEnvelope == nullptr || points.size() < 2)
        Fail("no envelope for these points", n);
    // A reference to the envelope's own curve, so the edits below change it in place.
    CEnvelopeDescSpline& curve = pEnvelope->GetCurve();
    // The first and last point stay (a curve needs them) and move; the others are drawn between.
    while (curve.GetPointCount() > 2)
        curve.RemovePoint(curve.GetPoint(1));
    // Moves an existing point by writing its fields, which is how the two kept ends are placed;
    // new points go through InsertPoint().
    const auto place = [](CEvlSplinePoint* pPoint, const EnvelopePoint& point)
    {
        pPoint->m_time = point.time;
        pPoint->m_level = point.level;
        pPoint->m_kind = point.curved ? CEvlSplinePoint::kCurve : CEvlSplinePoint::kCorner;
    };
    // Both ends are moved before anything is inserted, so the inner points are added to a curve
    // that already has its final span.
    place(curve.GetPoint(0), *points.begin());
    place(curve.GetPoint(1), *(points.end() - 1));
    // Runs over the inner points only. With four points, the second and third are inserted; with
    // two, the loop does nothing.
    for (auto it = points.begin() + 1; it + 1 != points.end(); ++it)
    {
        if (curve.InsertPoint(it->time, it->level,
                              it->curved ? CEvlSplinePoint::kCurve : CEvlSplinePoint::kCorner) == nullptr)
            Fail("envelope point refused at", static_cast<int>(it->time));
    }
    Set(pEnvelope, CEnvelope::kEnvEndId, end);
    Set(pEnvelope, CEnvelope::kLoopStartId, loopStart);
    Set(pEnvelope, CEnvelope::kRelStartId, relStart);
    // Comes last so that the table is rendered from the finished points and marks.
    pEnvelope->RenderTable();
}

void Patch::Shaper(int n, float freq, float fm, float saturation, float mix, float dryWet)
{
    // Shapers are found by a child id that the manager builds from the zero-based number. A null
    // result is left to Set(), which reports it.
    vmWaveShaper* pShaper =
        m_plugIn.GetWaveShaperMgr()->FindShaper(m_plugIn.GetWaveShaperMgr()->MakeChildId(n - 1));
    Set(pShaper, {{vmWaveShaper::kFreqId, freq},
                  {vmWaveShaper::kFmId, fm},
                  {vmWaveShaper::kSaturationId, saturation},
                  {vmWaveShaper::kMixId, mix},
                  {vmWaveShaper::kDryWetId, dryWet}});
}

void Patch::OscShaper(int osc, int shaper, float depth)
{
    // Stores the same child id that Shaper() looks up, not the plain number, so both must go on
    // using MakeChildId().
    OscSet(osc, CVco::kShaperId, static_cast<float>(m_plugIn.GetWaveShaperMgr()->MakeChildId(shaper - 1)));
    OscSet(osc, CVco::kShaperDepthId, depth);
}

// Chooses the effect and its destination but none of the effect's own settings; those come from
// EffectSet() and the helpers built on it. Slot 2 to kEffect2 ends the process, as a slot can only
// send forwards.
void Patch::Slot(int n, int type, Route route)
{
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    Set(pSlot, CEffectMgr::kTypeId, static_cast<float>(type));
    Set(pSlot, CEffectMgr::kOutputId, static_cast<float>(Checked(SlotOutput(n, route), "slot route", n)));
}

void Patch::EffectSet(int n, int type, int id, float value)
{
    // The braces select the list overload below, which does the lookup, so this is not a call to
    // itself.
    EffectSet(n, type, {{id, value}});
}

// Addresses an effect by type inside the slot and does not select that type; Slot() does.
void Patch::EffectSet(int n, int type, std::initializer_list<Value> values)
{
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    CEffect* pEffect = pSlot != nullptr ? pSlot->FindEffect(type) : nullptr;
    if (pEffect == nullptr)
        Fail("no effect of this type in slot", n);
    Set(pEffect, values);
}

void Patch::Echo(int n, float dryWet, float leftMs, float rightMs, float feedback, float damping)
{
    using E = CEchoeStereoEffect;
    EffectSet(n, CEffectMgr::kTypeEcho,
              {{E::kDryWetId, dryWet},
               {E::kDelayLeftId, leftMs},
               {E::kDelayRightId, rightMs},
               {E::kFeedbackId, feedback},
               {E::kDampingId, damping}});
}

// Dry and wet are two separate levels here, unlike the single dry/wet balance of the other
// effects.
void Patch::Reverb(int n, float durationS, float roomSize, float damping, float dry, float wet,
                   float predelayMs)
{
    using R = CReverb;
    EffectSet(n, CEffectMgr::kTypeReverb,
              {{R::kDurationId, durationS},
               {R::kRoomSizeId, roomSize},
               {R::kDampingId, damping},
               {R::kDryId, dry},
               {R::kWetId, wet},
               {R::kPredelayId, predelayMs}});
}

void Patch::Chorus(int n, int mode, float delayMs, float depth, float feedback, float dryWet, float rateHz)
{
    using C = CChorus;
    EffectSet(n, CEffectMgr::kTypeChorus,
              {{C::kModeId, static_cast<float>(mode)},
               {C::kDelayId, delayMs},
               {C::kDepthId, depth},
               {C::kFeedbackId, feedback},
               {C::kDryWetId, dryWet}});
    // No null test is needed for the slot: EffectSet() has just looked up the same one and would
    // have ended the process.
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    // The rate belongs to the LFO inside the chorus, a container of its own, so it can't join the
    // list above.
    Set(pSlot->GetChorus()->GetLfo(), CLfo::kRateId, rateHz);
}

void Patch::Phaser(int n, float feedback, float depth, float offset, float dryWet, float rateHz, bool opposed)
{
    using P = CPhaser;
    EffectSet(
        n, CEffectMgr::kTypePhaser,
        {{P::kFeedbackId, feedback},
         {P::kDepthId, depth},
         {P::kOffsetId, offset},
         {P::kDryWetId, dryWet},
         {P::kModulationId, static_cast<float>(opposed ? P::kModulationOpposed : P::kModulationInPhase)}});
    // As in Chorus(), EffectSet() has already ruled out a null slot, and the rate goes to the
    // effect's own LFO.
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    Set(&pSlot->GetPhaser()->GetLfo(), CLfo::kRateId, rateHz);
}

void Patch::Formant(int n, float vowelLeft, float vowelRight, float glideMs, float dryWet)
{
    using F = CFormant;
    EffectSet(n, CEffectMgr::kTypeFormant,
              {{F::kVowelLId, vowelLeft},
               {F::kVowelRId, vowelRight},
               {F::kGlideId, glideMs},
               {F::kDryWetId, dryWet}});
}

// The unit is a plain index into the formant's units, with no enum to name it. A missing slot,
// effect or unit all end in the same SetUnit() failure.
void Patch::FormantMod(int n, int unit, float source, float amount, ModMode mode)
{
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    CFormant* pFormant = pSlot != nullptr ? pSlot->GetFormant() : nullptr;
    SetUnit(pFormant != nullptr ? pFormant->GetUnit(unit) : nullptr, source, amount, mode);
}

// The slot's filter takes the same parameter ids as the main filters, but key tracking is not set
// here and keeps its value.
void Patch::SlotFilter(int n, int type, float cutoff, float resonance)
{
    EffectSet(n, CEffectMgr::kTypeFilter,
              {{CVcf::kTypeId, static_cast<float>(type)},
               {CVcf::kCutoffLId, cutoff},
               {CVcf::kCutoffRId, cutoff},
               {CVcf::kResonanceId, resonance}});
}

void Patch::SlotFilterMod(int n, FilterTarget target, float source, float amount, ModMode mode)
{
    CEffectMgr* pSlot = m_plugIn.GetEffectSlot(n - 1);
    CVcf* pFilter = pSlot != nullptr ? pSlot->GetFilter() : nullptr;
    // FilterTarget serves here too, since the slot's effect is the same filter class and its units
    // have the same order.
    SetUnit(pFilter != nullptr ? pFilter->GetUnit(static_cast<int>(target)) : nullptr, source, amount, mode);
}

void Patch::ProgramParameter(float value)
{
    // If there is no such parameter, nothing is set and the program carries on.
    if (CProgramParameter* pParameter = m_plugIn.GetProgramParameter(0))
        Set(pParameter, CProgramParameter::kValueId, value);
}
} // namespace bankgen
