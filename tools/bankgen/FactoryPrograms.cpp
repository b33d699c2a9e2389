/*
 * Defines the sounds of the factory bank as code: one function per program, each a list of calls
 * on a Patch that sets oscillators, filter, envelopes, modulation, effects and level.
 * ApplyFactoryProgram looks the function up by index in kPrograms, binds a Patch to the instance,
 * resets it unless the program is Init, and lets the function write its settings. The functions
 * share no variables, so whatever a program leaves unset stays as the reset left it. The
 * Through... helpers and Vibrato hold routings that several programs need, and they claim filter
 * 1, effect slots 1 and 2, and LFO 4 for that purpose.
 */
#include "tools/bankgen/FactoryPrograms.h"

#include "engine/effects/CEffectMgr.h"
#include "engine/effects/chorus/CChorus.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "tools/bankgen/FactoryPatch.h"

namespace bankgen
{
namespace
{
// The values come from the engine's own enumerators, so the programs follow along if the engine
// renumbers its wave forms. The filter and effect aliases below work the same way.
constexpr int kSaw = CVco::kWaveSaw;
constexpr int kSquare = CVco::kWaveSquare;
constexpr int kSine = CVco::kWaveSine;
constexpr int kNoise = CVco::kWaveNoise;
constexpr int kPdSine = CVco::kWavePdSine;
// "Mod Type" and "Mix Type" rows that name an earlier oscillator.
constexpr float kFmByOsc1 = 1.0f;
// A row of the "Mix Type" parameter, written as a float because OscSet passes it on as a parameter
// value. It is set on oscillator 2, since the row names an oscillator that comes before the one it
// is set on.
constexpr float kRingWithOsc1 = 42.0f;

constexpr int kLowPass12 = CVcf::kTypeLowPass12;
constexpr int kLowPass24 = CVcf::kTypeLowPass24;
constexpr int kBandPass12 = CVcf::kTypeBandPass12;
constexpr int kHighPass12 = CVcf::kTypeHighPass12;

constexpr int kEcho = CEffectMgr::kTypeEcho;
constexpr int kReverb = CEffectMgr::kTypeReverb;
constexpr int kFilterEffect = CEffectMgr::kTypeFilter;
constexpr int kChorus = CEffectMgr::kTypeChorus;
constexpr int kPhaser = CEffectMgr::kTypePhaser;
constexpr int kFormant = CEffectMgr::kTypeFormant;

using namespace source;

// The voices through filter 1 into effect slot 1, a reverb, and out.
void ThroughReverb(Patch& p, float durationS, float wet, float damping = 0.5f)
{
    // Three settings make the path: the filter must send to the slot, the slot must hold a reverb,
    // and the reverb needs its values. The slot names no destination here and so takes the default
    // of Slot.
    p.FilterRoute(1, Route::kEffect1);
    p.Slot(1, kReverb);
    p.Reverb(1, durationS, 0.6f, damping, 1.0f, wet);
}

// The voices through filter 1 into an echo (slot 1), and from there out or on to a reverb (slot 2).
void ThroughEcho(Patch& p, float dryWet, float leftMs, float rightMs, float feedback, float reverbWet = 0.0f)
{
    p.FilterRoute(1, Route::kEffect1);
    // reverbWet is both an amount and a switch. At 0 the echo goes straight to the output and slot
    // 2 is left alone; at 0.15, as in DetunedSawLead, the echo feeds slot 2. This test and the one
    // below must agree, or the echo would be sent to a slot that this function has not set up.
    p.Slot(1, kEcho, reverbWet > 0.0f ? Route::kEffect2 : Route::kOutput);
    p.Echo(1, dryWet, leftMs, rightMs, feedback, 0.6f);
    if (reverbWet > 0.0f)
    {
        p.Slot(2, kReverb);
        p.Reverb(2, 1.4f, 0.5f, 0.5f, 1.0f, reverbWet);
    }
}

// The voices through filter 1 into an effect of slot 1 (set by the caller), then a reverb in slot 2.
void ThroughEffectAndReverb(Patch& p, int type, float durationS, float wet)
{
    p.FilterRoute(1, Route::kEffect1);
    // Only the type of slot 1 is chosen here. Each caller follows up with the matching call for
    // slot 1, such as Chorus, Phaser or Formant, and that call has to fit the type passed in.
    p.Slot(1, type, Route::kEffect2);
    p.Slot(2, kReverb);
    p.Reverb(2, durationS, 0.6f, 0.5f, 1.0f, wet);
}

// A slow vibrato on every sounding oscillator from LFO 4.
void Vibrato(Patch& p, float rateHz, float depth, int oscillators)
{
    // The programs use LFO 1 and 2 for their own movements, so LFO 4 is free for this. A program
    // that calls Vibrato must not set LFO 4 to something else. The count runs from oscillator 1
    // upward, so an oscillator that should hold still has to have the highest number.
    p.Lfo(4, CLfo::kWaveSine, rateHz);
    for (int n = 1; n <= oscillators; ++n)
        p.OscMod(n, CVco::kTuneId, kLfo4, depth, ModMode::kBipolar);
}

// ---- Pads and the first program -------------------------------------------------------------------------

void WarmPolySaw(Patch& p)
{
    p.Description(
        "Two detuned saws and a sub, a soft filter sweep on each note, a soft chorus and a little room");
    p.Voices(8, 0.6f);
    p.Osc(1, kSaw, 0, 0.55f, 0.35f);
    p.Osc(2, kSaw, 0, 0.55f, 0.65f);
    p.Osc(3, kSaw, -12, 0.3f);
    p.Filter(1, kLowPass24, 0.47f, 0.25f);
    // ADSR 2 is the envelope that gets routed by hand in these programs, here to the cutoff. ADSR
    // 1 is set but never named as a modulation source, because the programs count on it shaping
    // the note's level already.
    p.CutoffMod(1, kAdsr2, 0.15f);
    p.Adsr(1, 8, 400, 0.8f, 350);
    p.Adsr(2, 5, 700, 0.25f, 400, 2);
    ThroughEffectAndReverb(p, kChorus, 1.6f, 0.2f);
    p.Chorus(1, CChorus::kTwoStage, 8.0f, 0.4f, 0.1f, 0.35f, 0.45f);
    // The closing gain is particular to each program, from 0.39 in DrawbarOrgan to 3.52 in
    // ShaperGrowl. Changing oscillator levels, envelopes, resonance or effects above it changes
    // the loudness, so this figure has to be checked again afterwards.
    p.Gain(0.65f);
}

// Each pulse has its own LFO, so the two widths do not move together. With one shared LFO they
// would widen and narrow in step and the ensemble effect would be lost.
void PwmStrings(Patch& p)
{
    p.Description("Two pulse waves whose widths drift apart, slow bow, an ensemble chorus, long hall");
    p.Voices(8, 0.4f);
    p.Osc(1, kSquare, 0, 0.5f, 0.3f);
    p.Osc(2, kSquare, 0, 0.5f, 0.7f);
    p.OscSet(1, CVco::kModDepthId, 0.35f);
    p.OscSet(2, CVco::kModDepthId, 0.35f);
    // The rates are close but unequal: 0.31 Hz less 0.23 Hz is 0.08 Hz, so the two LFOs come back
    // to the same relation only every 12.5 seconds.
    p.Lfo(1, CLfo::kWaveTriangle, 0.31f);
    p.Lfo(2, CLfo::kWaveTriangle, 0.23f);
    p.OscMod(1, CVco::kModDepthId, kLfo1, 0.5f, ModMode::kBipolar);
    p.OscMod(2, CVco::kModDepthId, kLfo2, 0.5f, ModMode::kBipolar);
    p.Filter(1, kLowPass12, 0.58f, 0.1f);
    p.Adsr(1, 280, 900, 0.85f, 900, 1);
    ThroughEffectAndReverb(p, kChorus, 2.2f, 0.3f);
    p.Chorus(1, CChorus::kFourStage, 12.0f, 0.5f, 0.1f, 0.4f, 0.3f);
    p.Gain(0.44f);
}

void GlassPad(Patch& p)
{
    p.Description("Sine and an octave of phase-distorted sine that slowly opens, wide and airy");
    p.Voices(8, 0.3f);
    p.Osc(1, kSine, 0, 0.6f);
    p.Osc(2, kPdSine, 12, 0.3f, 0.2f);
    // Nineteen semitones are an octave and a fifth, close to the third harmonic of the key. The
    // LFO below moves oscillator 2 only, so this one keeps a steady colour.
    p.Osc(3, kPdSine, 19, 0.12f, 0.8f);
    p.OscSet(2, CVco::kModDepthId, 0.2f);
    // At 0.17 Hz one cycle takes about six seconds, longer than the 450 ms attack, so the colour
    // keeps moving after the level has settled.
    p.Lfo(1, CLfo::kWaveSine, 0.17f);
    p.OscMod(2, CVco::kModDepthId, kLfo1, 0.5f, ModMode::kBipolar);
    p.Filter(1, kLowPass12, 0.75f, 0.0f);
    p.Adsr(1, 450, 1200, 0.8f, 1400, 1);
    ThroughReverb(p, 2.6f, 0.35f, 0.3f);
    p.Gain(0.41f);
}

void SlowSweepPad(Patch& p)
{
    p.Description("Three saws; a resonant filter and a wide phaser breathe over several seconds");
    p.Voices(8, 0.8f);
    p.Osc(1, kSaw, 0, 0.45f, 0.3f);
    p.Osc(2, kSaw, 0, 0.45f, 0.7f);
    p.Osc(3, kSaw, 12, 0.2f);
    p.Filter(1, kLowPass24, 0.42f, 0.45f, 0.2f);
    // One cycle at 0.09 Hz lasts about 11 seconds. The modulation is bipolar, so the cutoff swings
    // to both sides of its setting instead of only opening from it.
    p.Lfo(1, CLfo::kWaveTriangle, 0.09f);
    p.CutoffMod(1, kLfo1, 0.3f, ModMode::kBipolar);
    p.Adsr(1, 600, 1000, 0.9f, 1500, 1);
    ThroughEffectAndReverb(p, kPhaser, 2.0f, 0.3f);
    p.Phaser(1, 0.4f, 0.6f, 0.5f, 0.35f, 0.12f, true);
    p.Gain(0.96f);
}

void HallChoirPad(Patch& p)
{
    p.Description("Saws and breath sung through slowly changing vowels, in a large hall");
    p.Voices(8, 0.5f);
    p.Osc(1, kSaw, 0, 0.5f, 0.35f);
    p.Osc(2, kSaw, 12, 0.25f, 0.65f);
    p.Osc(3, kNoise, 0, 0.05f);
    p.Filter(1, kLowPass12, 0.7f, 0.1f);
    // The count of 2 leaves out oscillator 3, the noise, which has no pitch to bend. That is why
    // the noise is placed last.
    Vibrato(p, 4.8f, 0.05f, 2);
    p.Adsr(1, 700, 1000, 0.9f, 1800, 1);
    ThroughEffectAndReverb(p, kFormant, 2.4f, 0.45f);
    p.Formant(1, 0.3f, 0.45f, 200.0f, 1.0f);
    p.Lfo(1, CLfo::kWaveTriangle, 0.15f);
    // Both formant targets follow LFO 1 with different depths, so they move in step but not
    // equally far. At 0.15 Hz a full pass through the vowels takes about 6.7 seconds. Vibrato runs
    // on LFO 4 and is not affected by this rate.
    p.FormantMod(1, 0, kLfo1, 0.25f);
    p.FormantMod(1, 1, kLfo1, 0.2f);
    p.Gain(0.67f);
}

// ---- Basses ---------------------------------------------------------------------------------------------

void RoundSubBass(Patch& p)
{
    p.Description(
        "A round sine bass an octave over a sub at the key's pitch, with a soft pulse for presence");
    p.Voices(1);
    // The sub is the lowest partial, so it names the pitch: at the key, where a player expects the note.
    p.Osc(1, kSine, 12, 0.7f);
    p.Osc(2, kSquare, 12, 0.25f);
    p.OscSet(2, CVco::kModDepthId, 0.3f);
    p.Osc(3, kSine, 0, 0.3f);
    // All three oscillators get the same glide time. If one were left out, it would jump to the
    // new note while the others slid, and the octave between them would break during the slide.
    for (int n = 1; n <= 3; ++n)
        p.OscSet(n, CVco::kGlideId, 40);
    p.Filter(1, kLowPass24, 0.42f, 0.1f, 0.5f);
    p.FilterSet(1, CVcf::kSaturationId, 0.2f);
    p.Adsr(1, 4, 300, 0.75f, 90, 2);
    p.Gain(1.98f);
}

// Two envelopes with different sustain make the sound: ADSR 1 holds the note at 0.85, while ADSR 2
// falls to zero in 180 ms and lets the cutoff drop back to its low setting. A held note therefore
// goes dark but does not fade out.
void AcidLine(Patch& p)
{
    p.Description("A squelchy resonant saw line; the filter snaps shut after every note");
    p.Voices(1);
    p.Osc(1, kSaw, -12, 0.8f);
    p.OscSet(1, CVco::kGlideId, 60);
    p.Filter(1, kLowPass24, 0.27f, 0.72f, 0.3f);
    p.FilterSet(1, CVcf::kSaturationId, 0.4f);
    p.CutoffMod(1, kAdsr2, 0.55f);
    p.Adsr(1, 3, 200, 0.85f, 60, 2);
    p.Adsr(2, 2, 180, 0.0f, 100, 3);
    p.Gain(1.51f);
}

void SyncBass(Patch& p)
{
    p.Description("A hard-synced saw whose overtone sweeps down with every note");
    p.Voices(1);
    p.Osc(1, kSaw, -12, 0.7f);
    p.OscSet(1, CVco::kModTypeId, CVco::kModSync);
    p.OscSet(1, CVco::kModDepthId, 0.1f);
    // The envelope has no sustain, so the sync depth falls back to the 0.1 set above after about
    // 300 ms. Oscillator 2 is a plain sine at the same pitch and keeps the fundamental steady
    // under the sweep.
    p.OscMod(1, CVco::kModDepthId, kAdsr2, 0.45f);
    p.Osc(2, kSine, -12, 0.4f);
    p.Filter(1, kLowPass12, 0.6f, 0.2f);
    p.Adsr(1, 3, 260, 0.6f, 80, 2);
    p.Adsr(2, 2, 300, 0.0f, 100, 3);
    p.Gain(1.92f);
}

// ADSR 2 drives both the FM depth of oscillator 1 and the filter cutoff. A change to its 220 ms
// decay therefore alters the growl and the bite together; use the modulation depths to balance one
// against the other.
void FmBass(Patch& p)
{
    p.Description("A sine bass with FM growl and a saw bite that the filter closes on each note");
    p.Voices(4);
    p.Osc(1, kSine, -12, 0.8f);
    p.OscSet(1, CVco::kModTypeId, CVco::kModFm);
    p.OscSet(1, CVco::kModDepthId, 0.3f);
    p.OscMod(1, CVco::kModDepthId, kAdsr2, 0.7f);
    p.Osc(2, kSaw, -12, 0.3f);
    p.Filter(1, kLowPass24, 0.3f, 0.3f, 0.3f);
    p.CutoffMod(1, kAdsr2, 0.45f);
    p.Adsr(1, 3, 600, 0.5f, 120, 2);
    p.Adsr(2, 2, 220, 0.0f, 100, 3);
    p.Gain(1.28f);
}

// ---- Leads ----------------------------------------------------------------------------------------------

void SingingSquareLead(Patch& p)
{
    p.Description("A pulse lead with delayed vibrato-like drift, glide and a stereo echo");
    p.Voices(1);
    p.Osc(1, kSquare, 0, 0.6f);
    p.OscSet(1, CVco::kModDepthId, 0.25f);
    p.Osc(2, kSaw, 12, 0.15f);
    // Two LFOs at separate speeds: this one moves the pulse width once in 2.5 seconds, while LFO 4
    // bends the pitch at 5.5 Hz.
    p.Lfo(1, CLfo::kWaveTriangle, 0.4f);
    p.OscMod(1, CVco::kModDepthId, kLfo1, 0.4f, ModMode::kBipolar);
    for (int n = 1; n <= 2; ++n)
        p.OscSet(n, CVco::kGlideId, 50);
    Vibrato(p, 5.5f, 0.08f, 2);
    p.Filter(1, kLowPass12, 0.66f, 0.2f);
    p.Adsr(1, 6, 300, 0.85f, 220, 1);
    // The echo times are given in milliseconds. At 120 beats per minute, where a beat is 500 ms,
    // they are a dotted eighth on the left and a plain eighth on the right.
    ThroughEcho(p, 0.3f, 375, 250, 0.35f);
    p.Gain(1.27f);
}

void DetunedSawLead(Patch& p)
{
    p.Description("Three saws spread wide, a bright filter and a touch of echo and room");
    p.Voices(4, 1.0f);
    p.Osc(1, kSaw, 0, 0.45f, 0.2f);
    p.Osc(2, kSaw, 0, 0.45f, 0.8f);
    p.Osc(3, kSaw, -12, 0.3f);
    p.Filter(1, kLowPass24, 0.6f, 0.3f);
    p.CutoffMod(1, kAdsr2, 0.2f);
    p.Adsr(1, 5, 300, 0.85f, 250, 1);
    p.Adsr(2, 3, 500, 0.3f, 300, 2);
    Vibrato(p, 5.0f, 0.05f, 3);
    // The last argument is above zero, so this echo runs on into the reverb of slot 2; the other
    // two leads leave it out and stop at the echo.
    ThroughEcho(p, 0.22f, 330, 440, 0.3f, 0.15f);
    p.Gain(0.63f);
}

void RingModLead(Patch& p)
{
    p.Description("A sine ring-modulated by a fifth above: metallic, vocal, with echo");
    p.Voices(2);
    p.Osc(1, kSine, 0, 0.5f);
    p.Osc(2, kSaw, 7, 0.55f);
    // Ring modulation yields the sum and the difference of the two frequencies. With oscillator 1
    // at 200 Hz, the fundamental a fifth above is near 300 Hz, which gives about 500 Hz and 100
    // Hz. Moving oscillator 2 by a semitone shifts both and changes the character, not just the
    // interval.
    p.OscSet(2, CVco::kMixTypeId, kRingWithOsc1);
    p.OscSet(2, CVco::kMixDepthId, 0.7f);
    p.Filter(1, kLowPass12, 0.62f, 0.3f);
    p.Adsr(1, 5, 400, 0.7f, 300, 1);
    Vibrato(p, 5.2f, 0.06f, 2);
    ThroughEcho(p, 0.25f, 300, 450, 0.35f);
    p.Gain(1.53f);
}

// ---- Plucks ---------------------------------------------------------------------------------------------

void BrightPluck(Patch& p)
{
    p.Description("A saw pluck with a quick filter decay and a dotted echo");
    p.Voices(8, 0.3f);
    p.Osc(1, kSaw, 0, 0.5f);
    p.Osc(2, kSquare, 12, 0.3f);
    p.Filter(1, kLowPass24, 0.38f, 0.3f, 0.5f);
    p.CutoffMod(1, kAdsr2, 0.4f);
    p.Adsr(1, 2, 900, 0.0f, 150, 0);
    // The filter envelope ends long before the level does, 220 ms against 900 ms, so each note
    // starts bright and rings on darker.
    p.Adsr(2, 2, 220, 0.0f, 200, 3);
    // Low saws carry the biggest peaks for their loudness: they come in a little softer.
    p.OscMod(1, CVco::kGainId, kNote, 0.5f, ModMode::kUp);
    ThroughEcho(p, 0.25f, 375, 500, 0.35f);
    p.Gain(1.53f);
}

void SoftMallet(Patch& p)
{
    p.Description("A wooden mallet: a sine with a soft fourth-harmonic knock that dies away at once");
    p.Voices(8, 0.1f);
    p.Osc(1, kSine, 0, 0.7f);
    // A marimba bar's strong partial, two octaves up, only in the strike: sines alone, nothing to alias.
    p.Osc(2, kSine, 24, 0.0f);
    // The oscillator's own gain is zero, so this modulation is all that makes it heard. ADSR 2
    // falls to zero in 90 ms, which keeps it a knock; a longer decay or any sustain would turn it
    // into a second tone.
    p.OscMod(2, CVco::kGainId, kAdsr2, 0.35f);
    p.Osc(3, kSine, 12, 0.12f);
    p.Adsr(1, 2, 1200, 0.0f, 400, 1);
    p.Adsr(2, 2, 90, 0.0f, 60, 3);
    p.Filter(1, kLowPass12, 0.62f, 0.0f, 0.5f);
    ThroughReverb(p, 1.2f, 0.2f);
    p.Gain(0.74f);
}

void HarpPluck(Patch& p)
{
    p.Description("A bright phase-distortion pluck that rings on in a hall");
    p.Voices(12, 0.2f);
    p.Osc(1, kPdSine, 0, 0.6f);
    p.OscSet(1, CVco::kModDepthId, 0.1f);
    // The brightness falls in 300 ms while the level takes 1400 ms, as the upper partials of a
    // plucked string die first.
    p.OscMod(1, CVco::kModDepthId, kAdsr2, 0.5f);
    p.Osc(2, kSine, 12, 0.2f);
    p.Adsr(1, 2, 1400, 0.0f, 800, 2);
    p.Adsr(2, 2, 300, 0.0f, 200, 3);
    // Even across the keyboard: the top octaves would ring several LU above the middle.
    p.OscMod(1, CVco::kGainId, kNote, 0.6f, ModMode::kDown);
    // Both oscillators take the same depth, so their balance stays equal over the keyboard while
    // the level drops towards the top.
    p.OscMod(2, CVco::kGainId, kNote, 0.6f, ModMode::kDown);
    p.Filter(1, kLowPass12, 0.72f, 0.0f);
    ThroughReverb(p, 2.0f, 0.3f);
    p.Gain(1.00f);
}

void NylonPluck(Patch& p)
{
    p.Description("A narrow pulse plucked through a key-tracked filter, like a nylon string that rings on");
    p.Voices(8, 0.1f);
    p.Osc(1, kSquare, 0, 0.6f);
    p.OscSet(1, CVco::kModDepthId, 0.6f);
    p.Osc(2, kSaw, 0, 0.25f);
    // The fifth argument, 0.8, is the key tracking: the cutoff rises with the key, so high notes
    // are not dulled and low ones not too bright.
    p.Filter(1, kLowPass12, 0.45f, 0.1f, 0.8f);
    p.CutoffMod(1, kAdsr2, 0.35f);
    // A string decays over seconds; a held chord rings on, a released one stops as a damped string does.
    p.Adsr(1, 2, 2800, 0.0f, 350, 1);
    p.Adsr(2, 2, 150, 0.0f, 100, 3);
    ThroughReverb(p, 1.2f, 0.15f);
    p.Gain(0.94f);
}

// ---- Keys -----------------------------------------------------------------------------------------------

void TinePiano(Patch& p)
{
    p.Description("An electric piano: a bright tine two octaves up rings out over a mellow FM body");
    p.Voices(8, 0.15f);
    p.Osc(1, kSine, 0, 0.7f);
    p.OscSet(1, CVco::kModTypeId, CVco::kModFm);
    p.OscSet(1, CVco::kModDepthId, 0.2f);
    p.OscMod(1, CVco::kModDepthId, kAdsr2, 0.5f);
    p.Osc(2, kSine, 24, 0.0f);
    // As in SoftMallet, the oscillator starts from zero gain and sounds only through the envelope.
    // Here the same ADSR 2 also drives the FM depth, so the tine and the brightness of the body
    // fade together over 400 ms.
    p.OscMod(2, CVco::kGainId, kAdsr2, 0.2f);
    p.Adsr(1, 2, 1800, 0.15f, 250, 1);
    p.Adsr(2, 2, 400, 0.0f, 200, 3);
    // Even across the keyboard: the FM body of the upper keys would sound 8 LU above the middle ones.
    p.OscMod(1, CVco::kGainId, kNote, 0.8f, ModMode::kDown);
    Vibrato(p, 4.5f, 0.02f, 1);
    ThroughReverb(p, 1.0f, 0.15f);
    p.Gain(0.93f);
}

void DrawbarOrgan(Patch& p)
{
    p.Description(
        "Sines at the octave and the twelfth, organ keying, a gentle vibrato and a swirling phaser");
    p.Voices(12, 0.0f);
    p.Osc(1, kSine, 0, 0.5f);
    p.Osc(2, kSine, 12, 0.35f);
    p.Osc(3, kSine, 19, 0.22f);
    // Full sustain makes a held key keep its level until release, as an organ does. The 5 ms
    // attack and 40 ms release are short but not zero, which softens the edges of the note.
    p.Adsr(1, 5, 50, 1.0f, 40, 0);
    Vibrato(p, 6.2f, 0.04f, 3);
    ThroughEffectAndReverb(p, kPhaser, 1.0f, 0.15f);
    p.Phaser(1, 0.4f, 0.5f, 0.4f, 0.35f, 0.8f, true);
    p.Gain(0.39f);
}

void FunkyClav(Patch& p)
{
    p.Description(
        "Two pulses plucked through a band-pass, short and percussive, a stereo phaser and a slap echo");
    p.Voices(6, 0.15f);
    p.Osc(1, kSquare, 0, 0.7f, 0.3f);
    p.OscSet(1, CVco::kModDepthId, 0.15f);
    p.Osc(2, kSquare, 12, 0.2f, 0.7f);
    p.OscSet(2, CVco::kModDepthId, 0.15f);
    p.Filter(1, kBandPass12, 0.62f, 0.2f, 0.8f);
    p.CutoffMod(1, kAdsr2, 0.12f);
    // No sustain: every key is a pluck, held or not.
    p.Adsr(1, 4, 1200, 0.0f, 50, 0);
    p.Adsr(2, 2, 100, 0.0f, 50, 3);
    // Even across the keyboard; and six voices, so that a fast run does not pile up plucks past a chord's.
    p.OscMod(1, CVco::kGainId, kNote, 0.5f, ModMode::kDown);
    p.OscMod(2, CVco::kGainId, kNote, 0.5f, ModMode::kDown);
    // The route is written out because ThroughEffectAndReverb would put a reverb in slot 2, and
    // this program wants an echo after the phaser.
    p.FilterRoute(1, Route::kEffect1);
    p.Slot(1, kPhaser, Route::kEffect2);
    p.Phaser(1, 0.3f, 0.7f, 0.5f, 0.5f, 0.6f, true);
    p.Slot(2, kEcho);
    p.Echo(2, 0.35f, 110, 160, 0.35f, 0.6f);
    p.Gain(1.74f);
}

// Fourteen semitones give a ratio of about 2.245, so sum and difference fall between the
// harmonics. For a key at 440 Hz, oscillator 2 is near 988 Hz and the products are near 1428 Hz
// and 548 Hz, which is what makes it sound like a bell.
void BellKeys(Patch& p)
{
    p.Description("Ring-modulated sines a ninth apart ring like bells in a hall");
    p.Voices(12, 0.0f);
    p.Osc(1, kSine, 0, 0.5f);
    p.Osc(2, kSine, 14, 0.5f);
    p.OscSet(2, CVco::kMixTypeId, kRingWithOsc1);
    p.OscSet(2, CVco::kMixDepthId, 0.6f);
    p.Adsr(1, 2, 2200, 0.0f, 800, 1);
    // Even across the keyboard: the top octaves would ring several LU above the middle.
    p.OscMod(1, CVco::kGainId, kNote, 0.6f, ModMode::kDown);
    p.OscMod(2, CVco::kGainId, kNote, 0.6f, ModMode::kDown);
    ThroughReverb(p, 2.2f, 0.3f);
    p.Gain(0.82f);
}

// ---- Sequenced ------------------------------------------------------------------------------------------

void StepPulse(Patch& p)
{
    p.Description("Held keys play a sixteenth-note pattern through a plucked filter");
    p.Voices(8, 0.3f);
    p.Osc(1, kSaw, 0, 0.6f);
    p.Osc(2, kSquare, -12, 0.3f);
    p.Filter(1, kLowPass24, 0.4f, 0.25f);
    p.CutoffMod(1, kAdsr2, 0.4f);
    p.Adsr(1, 2, 160, 0.0f, 80, 1);
    p.Adsr(2, 2, 120, 0.0f, 80, 3);
    // The 16 after the list is the note value of a step, not the number of steps: GatedPad passes
    // 16 with eight steps, and ArpSparkle passes 32 for thirty-second notes. Sixteen sixteenths
    // fill one bar of four beats. A step of 0 is a rest.
    p.Sequence(
        1, {1.0f, 0.6f, 0.8f, 0.6f, 1.0f, 0.0f, 0.8f, 0.7f, 1.0f, 0.6f, 0.0f, 0.7f, 0.9f, 0.6f, 0.8f, 0.7f},
        16, 0.5f);
    // Needed because ADSR 2 plucks the filter: it has to follow the steps and not just the held
    // key. GatedPad and ArpSparkle do not use ADSR 2 and so leave this call out.
    p.FollowSequence(2, 1);
    p.SequencedGain({1, 2}, 0.6f);
    ThroughEcho(p, 0.2f, 375, 250, 0.25f);
    p.Gain(0.87f);
}

void SequencedBass(Patch& p)
{
    p.Description("One held key plays a syncopated bass pattern with ties and rests");
    p.Voices(1);
    p.Osc(1, kSaw, -12, 0.7f);
    p.Osc(2, kSquare, -24, 0.3f);
    p.Filter(1, kLowPass24, 0.3f, 0.5f, 0.3f);
    p.CutoffMod(1, kAdsr2, 0.4f);
    p.Adsr(1, 3, 200, 0.6f, 60, 2);
    p.Adsr(2, 2, 150, 0.0f, 60, 3);
    // A step of -1 ties on to the step before it, and 0 is a rest. Both ties here come straight
    // after a sounding step, so there is a note to prolong.
    p.Sequence(
        1, {1.0f, -1.0f, 0.0f, 0.8f, 0.0f, 0.7f, 1.0f, 0.0f, 0.9f, -1.0f, 0.6f, 0.0f, 1.0f, 0.0f, 0.7f, 0.8f},
        16, 0.7f);
    p.FollowSequence(2, 1);
    p.SequencedGain({1, 2}, 0.7f);
    p.Gain(1.82f);
}

void GatedPad(Patch& p)
{
    p.Description("A wide saw pad chopped into sixteenths by a step sequencer");
    p.Voices(8, 0.7f);
    p.Osc(1, kSaw, 0, 0.5f, 0.25f);
    p.Osc(2, kSaw, 0, 0.5f, 0.75f);
    p.Osc(3, kSquare, -12, 0.25f);
    p.Filter(1, kLowPass24, 0.5f, 0.3f);
    p.Adsr(1, 4, 100, 0.8f, 40, 1);
    p.Sequence(1, {1.0f, 0.6f, 0.0f, 0.8f, 1.0f, 0.0f, 0.7f, 0.6f}, 16, 0.6f);
    // The list must name every oscillator that sounds. One left out would not be chopped and would
    // drone on through the rests.
    p.SequencedGain({1, 2, 3}, 0.5f);
    ThroughReverb(p, 1.4f, 0.2f);
    p.Gain(0.66f);
}

void ArpSparkle(Patch& p)
{
    p.Description("Thirty-second notes of an FM bell, echoed: a glittering pattern from a held chord");
    p.Voices(8, 0.2f);
    p.Osc(1, kSine, 12, 0.6f);
    p.OscSet(1, CVco::kModTypeId, CVco::kModFm);
    p.OscSet(1, CVco::kModDepthId, 0.08f);
    p.Adsr(1, 2, 90, 0.0f, 60, 3);
    // Eight thirty-second notes last one beat, so the pattern starts again on each beat.
    p.Sequence(1, {1.0f, 0.5f, 0.7f, 0.3f, 0.9f, 0.5f, 0.6f, 0.3f}, 32, 0.5f);
    p.SequencedGain({1}, 0.6f);
    ThroughEcho(p, 0.3f, 250, 375, 0.45f, 0.2f);
    p.Gain(0.90f);
}

// ---- Spline envelopes and wave shapers
// ----------------------------------------------------------------------

void EnvelopeSwell(Patch& p)
{
    p.Description("A drawn envelope swells the filter, then loops a slow wave while the key is held");
    p.Voices(8, 0.5f);
    p.Osc(1, kSaw, 0, 0.5f, 0.3f);
    p.Osc(2, kSquare, 0, 0.4f, 0.7f);
    p.OscSet(2, CVco::kModDepthId, 0.3f);
    p.Filter(1, kLowPass24, 0.3f, 0.45f);
    // Points are a time in milliseconds and a level. The numbers after the list mark the loop from
    // 2500 to 4500 ms and the end at 5500 ms. The level is 0.5 at both ends of the loop, so going
    // back makes no jump; change one of them and the other must follow.
    p.Envelope(1,
               {{0, 0.0f, false},
                {1500, 1.0f, true},
                {2500, 0.5f, true},
                {3500, 0.8f, true},
                {4500, 0.5f, true},
                {5500, 0.0f, false}},
               2500, 4500, 5500);
    p.CutoffMod(1, kEnv1, 0.45f);
    p.Adsr(1, 40, 500, 0.9f, 700, 1);
    ThroughReverb(p, 1.8f, 0.25f);
    p.Gain(0.45f);
}

void EnvelopeRhythm(Patch& p)
{
    p.Description("A looping drawn envelope pumps the filter in time with the song");
    p.Voices(8, 0.4f);
    p.Osc(1, kSaw, 0, 0.55f);
    p.Osc(2, kSaw, 7, 0.3f);
    p.Filter(1, kLowPass24, 0.35f, 0.55f);
    // The loop runs from 0 to 1000 ms and is at zero at both ends, so it repeats without a step.
    // Its peaks at 30 and 530 ms lie 500 ms apart, one beat at 120 beats per minute, and the
    // echo's 500 and 250 ms fit the same beat.
    p.Envelope(1,
               {{0, 0.0f, false},
                {30, 1.0f, false},
                {400, 0.2f, true},
                {500, 0.0f, false},
                {530, 0.8f, false},
                {1000, 0.0f, true},
                {1100, 0.0f, false}},
               0, 1000, 1100);
    p.CutoffMod(1, kEnv1, 0.5f);
    p.Adsr(1, 5, 300, 0.9f, 200, 1);
    ThroughEcho(p, 0.2f, 500, 250, 0.3f);
    p.Gain(0.96f);
}

void ShaperGrowl(Patch& p)
{
    p.Description("A sine bass folded by a wave shaper; the fold opens with each note's attack");
    p.Voices(1);
    p.Shaper(1, 0.45f, 0.3f, 0.3f, 0.5f);
    p.Osc(1, kSine, -12, 0.7f);
    // The second argument names the shaper and must match the one set up by Shaper above;
    // FoldedSineLead uses number 2 in both places. Oscillator 2 gets no shaper, so an unfolded
    // sine stays underneath.
    p.OscShaper(1, 1, 0.2f);
    p.OscMod(1, CVco::kShaperDepthId, kAdsr2, 0.6f);
    p.Osc(2, kSine, -24, 0.4f);
    p.Filter(1, kLowPass24, 0.5f, 0.25f, 0.3f);
    p.Adsr(1, 3, 300, 0.7f, 90, 2);
    p.Adsr(2, 5, 400, 0.2f, 150, 2);
    p.Gain(3.52f);
}

void FoldedSineLead(Patch& p)
{
    p.Description("A sine folded by a wave shaper; an LFO moves the fold for a vocal edge");
    p.Voices(2);
    p.Shaper(2, 0.6f, 0.5f, 0.3f, 0.3f);
    p.Osc(1, kSine, 0, 0.6f);
    p.OscShaper(1, 2, 0.85f);
    p.Lfo(1, CLfo::kWaveSine, 0.5f);
    // The LFO moves the fold around its high setting of 0.85 once every two seconds, so the edge
    // shifts but the fold never closes.
    p.OscMod(1, CVco::kShaperDepthId, kLfo1, 0.15f, ModMode::kBipolar);
    p.OscSet(1, CVco::kGlideId, 40);
    Vibrato(p, 5.3f, 0.06f, 1);
    p.Filter(1, kLowPass12, 0.7f, 0.1f);
    p.Adsr(1, 8, 300, 0.8f, 250, 1);
    ThroughEcho(p, 0.22f, 400, 300, 0.3f);
    p.Gain(2.06f);
}

// ---- Effects --------------------------------------------------------------------------------------------

void DubEchoChords(Patch& p)
{
    p.Description("Short band-passed chords that a long, darkening echo repeats");
    p.Voices(8, 0.3f);
    p.Osc(1, kSaw, 0, 0.5f, 0.3f);
    p.Osc(2, kSquare, 0, 0.4f, 0.7f);
    p.Filter(1, kBandPass12, 0.55f, 0.3f);
    p.Adsr(1, 3, 300, 0.25f, 120, 3);
    // ThroughEcho is not used because it fixes the last echo value at 0.6 and the reverb at 1.4
    // seconds, while this program wants 0.8 and 1.6.
    p.FilterRoute(1, Route::kEffect1);
    p.Slot(1, kEcho, Route::kEffect2);
    p.Echo(1, 0.4f, 500, 375, 0.55f, 0.8f);
    p.Slot(2, kReverb);
    p.Reverb(2, 1.6f, 0.6f, 0.5f, 1.0f, 0.25f);
    p.Gain(1.83f);
}

// No voice filter is set: the sweep happens in the effect slot, after the voices are mixed, so a
// chord moves as one and new notes join the sweep where it stands.
void SweptEffectFilter(Patch& p)
{
    p.Description("A bright chord through the effect filter, which an LFO sweeps across the mix");
    p.Voices(8, 0.6f);
    p.Osc(1, kSaw, 0, 0.5f, 0.3f);
    p.Osc(2, kSaw, 0, 0.5f, 0.7f);
    p.Adsr(1, 20, 500, 0.85f, 500, 1);
    p.FilterRoute(1, Route::kEffect1);
    p.Slot(1, kFilterEffect, Route::kEffect2);
    p.SlotFilter(1, kLowPass24, 0.45f, 0.55f);
    p.Lfo(1, CLfo::kWaveTriangle, 0.25f);
    p.SlotFilterMod(1, FilterTarget::kCutoffLeft, kLfo1, 0.35f, ModMode::kBipolar);
    // One LFO drives both sides with slightly different depths, so left and right drift apart
    // towards the ends of the four-second sweep and meet in the middle.
    p.SlotFilterMod(1, FilterTarget::kCutoffRight, kLfo1, 0.3f, ModMode::kBipolar);
    p.Slot(2, kReverb);
    p.Reverb(2, 1.5f, 0.5f, 0.5f, 1.0f, 0.2f);
    p.Gain(0.60f);
}

void SpaceBells(Patch& p)
{
    p.Description(
        "Sine bells, a ring-modulated partial over an octave, through echo into a long, bright reverb");
    p.Voices(12, 0.2f);
    // Sines only, through a low pass: the bells stay clean at the top of the keyboard.
    p.Osc(1, kSine, 12, 0.5f);
    p.Osc(2, kSine, 17, 0.45f);
    // Oscillators 1 and 2 are five semitones apart. For a key at 440 Hz they sound near 880 and
    // 1175 Hz, and ring modulation adds about 2055 and 295 Hz, over the plain 440 Hz of oscillator
    // 3.
    p.OscSet(2, CVco::kMixTypeId, kRingWithOsc1);
    p.OscSet(2, CVco::kMixDepthId, 0.5f);
    p.Osc(3, kSine, 0, 0.25f);
    p.Adsr(1, 2, 1500, 0.0f, 700, 2);
    p.Filter(1, kLowPass12, 0.7f, 0.0f, 0.3f);
    p.FilterRoute(1, Route::kEffect1);
    p.Slot(1, kEcho, Route::kEffect2);
    p.Echo(1, 0.3f, 375, 500, 0.4f, 0.5f);
    p.Slot(2, kReverb);
    p.Reverb(2, 2.4f, 0.8f, 0.3f, 1.0f, 0.4f, 40.0f);
    p.Gain(0.80f);
}

// ---- The blank starting point
// -------------------------------------------------------------------------------

// Program 0, the instrument's plain state: one saw straight to the output, the first ADSR and LFO as their
// defaults have them (kept in the program), nothing else. An instance starts with it, and so the tests that
// measure one module at a time start from it.
void Init(Patch& p)
{
    // Init uses its own call in place of the Reset that the other programs get beforehand, so the
    // two must not be mixed up when the plain state changes.
    p.InitialState();
}

// Pairs the name shown for a program with the function that builds it, so that the two cannot
// drift apart in separate lists.
struct FactoryProgram
{
    const char* name;
    void (*build)(Patch&);
};

// The position in this table is the program number, and it differs from the order of the functions
// above. Inserting or moving a row renumbers the programs after it. kProgramCount in the header
// must change along with the rows: too many rows do not compile, and too few leave null entries at
// the end that would still pass the index check.
const FactoryProgram kPrograms[kProgramCount] = {
    {"Init", Init},
    {"Warm Poly Saw", WarmPolySaw},
    {"Round Sub Bass", RoundSubBass},
    {"Acid Line", AcidLine},
    {"Sync Bass", SyncBass},
    {"FM Bass", FmBass},
    {"Singing Square Lead", SingingSquareLead},
    {"Detuned Saw Lead", DetunedSawLead},
    {"Ring Mod Lead", RingModLead},
    {"PWM Strings", PwmStrings},
    {"Glass Pad", GlassPad},
    {"Slow Sweep Pad", SlowSweepPad},
    {"Hall Choir Pad", HallChoirPad},
    {"Bright Pluck", BrightPluck},
    {"Soft Mallet", SoftMallet},
    {"Harp Pluck", HarpPluck},
    {"Nylon Pluck", NylonPluck},
    {"Tine Piano", TinePiano},
    {"Drawbar Organ", DrawbarOrgan},
    {"Funky Clav", FunkyClav},
    {"Bell Keys", BellKeys},
    {"Step Pulse", StepPulse},
    {"Sequenced Bass", SequencedBass},
    {"Gated Pad", GatedPad},
    {"Arp Sparkle", ArpSparkle},
    {"Envelope Swell", EnvelopeSwell},
    {"Envelope Rhythm", EnvelopeRhythm},
    {"Shaper Growl", ShaperGrowl},
    {"Folded Sine Lead", FoldedSineLead},
    {"Dub Echo Chords", DubEchoChords},
    {"Swept Effect Filter", SweptEffectFilter},
    {"Space Bells", SpaceBells},
};
} // namespace

// Valid indexes run from 0 to kProgramCount - 1, that is 0 to 31. Anything else returns an empty
// name before a Patch is made, so the instance is not touched.
std::string ApplyFactoryProgram(CPlugIn& plugIn, int index)
{
    if (index < 0 || index >= kProgramCount)
        return "";
    Patch patch(plugIn);
    // The generator selects a fresh program first, so the plain starting point needs no reset.
    if (kPrograms[index].build != Init)
        patch.Reset();
    // Must come after the reset, which would otherwise wipe out what the program has just set.
    kPrograms[index].build(patch);
    return kPrograms[index].name;
}
} // namespace bankgen
