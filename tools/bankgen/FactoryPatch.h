#pragma once
// What a factory program is written with: a small vocabulary over the instrument's modules (oscillators,
// filters, ADSRs, LFOs, spline envelopes, step sequencers, wave shapers, effect slots and their modulation
// units) that sets their parameters on the generator's instance. Numbers count from 1, as the editor shows
// them; values are the parameters' own (ms, Hz, list values, 0..1 amounts).
//
// Reset() first puts every module a program may use into one known state (oscillators off, the voices
// through filter 1 to the output, no effect, every unit idle), so a program states only what it uses.
// Generator thread only.

#include <initializer_list>

class CPlugIn;
class CParamContainer;
class CModulationUnit;

namespace bankgen
{
// Modulation sources as the units store them.
namespace source
{
constexpr float kNone = 0;
constexpr float kAdsr1 = 6, kAdsr2 = 7, kAdsr3 = 8, kAdsr4 = 4, kAdsr5 = 5;
constexpr float kLfo1 = 1, kLfo2 = 2, kLfo3 = 3, kLfo4 = 9;
constexpr float kEnv1 = 401, kEnv2 = 402;
constexpr float kNote = 101, kVelocity = 102;
constexpr float kRandom1 = 201;
constexpr float kPar1 = 301;
} // namespace source

// How a unit moves its target from the knob's value: both ways, up only or down only.
enum class ModMode
{
    kBipolar = 0,
    kUp = 2,
    kDown = 4
};

// A filter's modulatable parameters, in the order the filter creates their units.
enum class FilterTarget
{
    kCutoffLeft = 0,
    kCutoffRight = 1,
    kWidth = 2,
    kResonance = 3,
    kSense = 4,
    kSaturation = 5
};

// Where a module sends its sound.
enum class Route
{
    kFilter1,
    kFilter2,
    kEffect1,
    kEffect2,
    kEffect3,
    kOutput
};

struct EnvelopePoint
{
    float time; // 1000 per beat
    float level;
    bool curved;
};

class Patch
{
public:
    explicit Patch(CPlugIn& plugIn) : m_plugIn(plugIn) {}

    void Reset();
    // The instrument's plain state on a fresh program: one saw on oscillator 1 straight to the output bus,
    // ADSR 1 and LFO 1 at their defaults but kept with the program.
    void InitialState();

    // Global: voices 1..16, the oscillators' spread in Hz at 1.0, the output gain 0.25..4.
    void Voices(int count, float detune = 0.0f);
    void Gain(float gain);
    void Description(const char* text);

    // Oscillator n on with its wave (CVco::kWave...), pitch in semitones and gain.
    void Osc(int n, int wave, int halfs, float gain, float pan = 0.5f);
    void OscSet(int n, int id, float value);
    void OscRoute(int n, Route route);
    // A unit of oscillator n, by the parameter it drives (CVco::k...Id).
    void OscMod(int n, int targetId, float source, float amount, ModMode mode = ModMode::kUp);

    // Filter n with a type (CVcf::kType...), both cutoffs, resonance and key tracking ("Sense").
    void Filter(int n, int type, float cutoff, float resonance, float keyTrack = 0.4f);
    void FilterSet(int n, int id, float value);
    void FilterRoute(int n, Route route);
    void FilterMod(int n, FilterTarget target, float source, float amount, ModMode mode = ModMode::kUp);
    // Both cutoffs from one source, as one knob would move them.
    void CutoffMod(int n, float source, float amount, ModMode mode = ModMode::kUp);

    // ADSR n: times in ms, sustain 0..1, the curve ("Type" 0 linear .. 5 steepest).
    void Adsr(int n, float attackMs, float decayMs, float sustain, float releaseMs, int curve = 1);
    void AdsrSet(int n, int id, float value);
    // LFO n: wave (CLfo::kWave...) and rate in Hz.
    void Lfo(int n, int wave, float rateHz);
    void LfoSet(int n, int id, float value);

    // Step sequencer n triggers ADSR n: steps above 0 are notes with that velocity, 0 rests, -1 ties.
    // resolution: 8, 16 or 32 steps to the whole note; duration: share of a step a note holds.
    void Sequence(int n, std::initializer_list<float> steps, int resolution, float duration);
    // ADSR adsr follows step sequencer n as well (a filter envelope on the sequenced notes).
    void FollowSequence(int adsr, int n);
    // Sequenced notes on held keys: ADSR 3 gates the voices with the keys, so that a rest in the pattern
    // does not end a voice, and the oscillators' gains follow ADSR 1, which step sequencer 1 triggers.
    void SequencedGain(std::initializer_list<int> oscillators, float gain);

    // Spline envelope n drawn from points; loop and release marks in the same units.
    void Envelope(int n, std::initializer_list<EnvelopePoint> points, float loopStart, float relStart,
                  float end);

    // Wave shaper n: its sine part (frequency, FM, emphasis), saturation, their mix and the dry/wet.
    void Shaper(int n, float freq, float fm, float saturation, float mix, float dryWet = 1.0f);
    // Oscillator n through shaper n with a depth.
    void OscShaper(int osc, int shaper, float depth);

    // Effect slot n: type (CEffectMgr::kType...) and where it sends.
    void Slot(int n, int type, Route route = Route::kOutput);
    // The echo of slot n: dry/wet, delays in ms, feedback, damping.
    void Echo(int n, float dryWet, float leftMs, float rightMs, float feedback, float damping = 0.5f);
    // The reverb of slot n: duration in s, room size, damping, dry and wet, predelay in ms.
    void Reverb(int n, float durationS, float roomSize, float damping, float dry, float wet,
                float predelayMs = 20.0f);
    // The filter effect of slot n.
    void SlotFilter(int n, int type, float cutoff, float resonance);
    void SlotFilterMod(int n, FilterTarget target, float source, float amount, ModMode mode = ModMode::kUp);
    // Any parameter of the slot's effect of a type (the effects being built join through this).
    void EffectSet(int n, int type, int id, float value);

    // The first program parameter, a modulation source and a virtual controller.
    void ProgramParameter(float value);

private:
    struct Value
    {
        int id;
        float value;
    };
    void Set(CParamContainer* pContainer, int id, float value);
    void Set(CParamContainer* pContainer, std::initializer_list<Value> values);
    void EffectSet(int n, int type, std::initializer_list<Value> values);
    void SetUnit(CModulationUnit* pUnit, float source, float amount, ModMode mode);

    CPlugIn& m_plugIn;
};
} // namespace bankgen
