#include "tools/bankgen/FactoryPrograms.h"

#include "engine/core/instance/CGlobalParamMgr.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/instance/CProgramParameter.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/filter/CVcf.h"
#include "engine/voice/osc/CVco.h"

#include <cstdio>

namespace bankgen
{
namespace
{
// One oscillator of a program; every program sends its oscillators straight to the output bus until the
// filters join. Values are the parameters' own (wave list values, semitones, 0..1 depths).
struct FactoryOscillator
{
    float on;
    float wave;
    float modType;
    float modDepth;
    float mixType;
    float mixDepth;
    float halfs;
    float gain;
};

struct FactoryProgram
{
    const char* name;
    const char* description;
    float voices; // value of the voice list: the number of voices - 1
    float detune;
    float gain;
    float programParameter; // the first program parameter's value
    FactoryOscillator oscillators[3];
};

constexpr float kSaw = CVco::kWaveSaw;
constexpr float kSquare = CVco::kWaveSquare;
constexpr float kSine = CVco::kWaveSine;
constexpr float kPdSine = CVco::kWavePdSine;
constexpr FactoryOscillator kOff = {0, kSaw, 0, 0, 0, 0, 0, 0.7f};

const FactoryProgram kPrograms[kProgramCount] = {
    {"Init", "...", 7, 0.33f, 1.0f, 0.0f, {{1, kSaw, 0, 0, 0, 0, 0, 0.7f}, kOff, kOff}},
    {"Init Mono", "One voice", 0, 0.0f, 1.0f, 0.0f, {{1, kSquare, 0, 0.3f, 0, 0, 0, 0.7f}, kOff, kOff}},
    {"Init Duo",
     "Two voices",
     1,
     0.2f,
     1.0f,
     0.0f,
     {{1, kSaw, 0, 0, 0, 0, 0, 0.6f}, {1, kSaw, 0, 0, 0, 0, 0, 0.6f}, kOff}},
    {"Init Poly 16",
     "All sixteen voices",
     15,
     0.33f,
     0.8f,
     0.0f,
     {{1, kSaw, 0, 0, 0, 0, 0, 0.6f}, {1, kSquare, 0, 0, 0, 0, -12, 0.5f}, kOff}},
    {"Init Wide",
     "Strong detune",
     7,
     0.8f,
     1.0f,
     0.0f,
     {{1, kSaw, 0, 0, 0, 0, 0, 0.5f}, {1, kSaw, 0, 0, 0, 0, 0, 0.5f}, {1, kSaw, 0, 0, 0, 0, 0, 0.5f}}},
    {"Init Tight",
     "No detune",
     7,
     0.0f,
     1.0f,
     0.0f,
     {{1, kSine, 0, 0, 0, 0, 0, 0.7f}, {1, kPdSine, 0, 0.2f, 0, 0, 12, 0.4f}, kOff}},
    {"Init Quiet",
     "Low output",
     7,
     0.33f,
     0.5f,
     0.0f,
     {{1, kSquare, CVco::kModSync, 0.4f, 0, 0, 0, 0.7f}, kOff, kOff}},
    {"Init Loud",
     "High output",
     7,
     0.33f,
     2.0f,
     0.0f,
     {{1, kSine, CVco::kModFm, 0.6f, CVco::kMixRing, 0.2f, 0, 0.5f}, kOff, kOff}},
};

// Filter 1 of each defined program, in the order above; type 0 leaves the filter as its defaults have it.
struct FactoryFilter
{
    int type;
    float cutoff;
    float resonance;
    float sense;
    float saturation;
};

const FactoryFilter kFilters[kProgramCount] = {
    {CVcf::kTypeOff, 0.6f, 0.2f, 0.4f, 0.1f},        {CVcf::kTypeLowPass24, 0.55f, 0.5f, 0.4f, 0.1f},
    {CVcf::kTypeLowPass12, 0.65f, 0.2f, 0.4f, 0.1f}, {CVcf::kTypeLowPass24, 0.7f, 0.2f, 0.4f, 0.1f},
    {CVcf::kTypeBandPass12, 0.6f, 0.3f, 0.2f, 0.0f}, {CVcf::kTypeHighPass12, 0.3f, 0.1f, 0.0f, 0.0f},
    {CVcf::kTypeLowPass12, 0.5f, 0.0f, 0.5f, 0.0f},  {CVcf::kTypeLowPass24, 0.8f, 0.6f, 0.4f, 0.3f},
};

// The filter's choice of "Output" for the output bus.
constexpr float kFilterToOutput = 3.0f;

void SetValue(CParamContainer* container, int id, float value)
{
    if (CParameter* parameter = container->FindParameter(id))
        parameter->SetValue(value);
}

// ADSR 1 (the envelope the oscillators are gated by by default) and LFO 1 of the programs above; Init keeps
// every default.
struct FactoryModulation
{
    float curve; // ADSR "Type"
    float attackMs;
    float decayMs;
    float sustain;
    float fadeS;
    float releaseMs;
    float lfoWave;
    float lfoRateHz;
    float lfoSync; // sync-length index, 0 for free running
};

const FactoryModulation kModulation[kProgramCount] = {
    {1, 10, 200, 0.3f, 4, 200, CLfo::kWaveTriangle, 1.0f, 0},   // defaults
    {2, 5, 300, 0.7f, 20, 150, CLfo::kWaveSine, 5.5f, 0},       // mono lead, vibrato speed
    {1, 15, 400, 0.6f, 20, 300, CLfo::kWaveTriangle, 0.8f, 0},  // duo
    {0, 600, 1500, 0.8f, 20, 1800, CLfo::kWaveSine, 0.3f, 0},   // slow pad
    {1, 250, 800, 0.7f, 20, 900, CLfo::kWaveSine, 0.0f, 6},     // wide: a sweep over each bar
    {4, 2, 250, 0.0f, 4, 120, CLfo::kWaveSquare, 0.0f, 4},      // tight pluck, beat-synced square
    {3, 400, 1000, 0.5f, 10, 1200, CLfo::kWaveRandom, 2.0f, 0}, // quiet, drifting
    {2, 30, 150, 0.85f, 20, 250, CLfo::kWaveArch, 6.0f, 0},     // loud brass
};

void ApplyModulation(CPlugIn& plugIn, const FactoryModulation& modulation)
{
    // A program stores the parameters of the modules in use only, and no modulation unit of the generator's
    // programs reads these two yet: they are put in use so that the program keeps their settings. Loading the
    // program sets them whatever their use.
    if (CAdsr* adsr = plugIn.GetAdsr(0))
    {
        adsr->SetInUse(true);
        SetValue(adsr, CAdsr::kTypeId, modulation.curve);
        SetValue(adsr, CAdsr::kAttackId, modulation.attackMs);
        SetValue(adsr, CAdsr::kDecayId, modulation.decayMs);
        SetValue(adsr, CAdsr::kSustainId, modulation.sustain);
        SetValue(adsr, CAdsr::kFadeId, modulation.fadeS);
        SetValue(adsr, CAdsr::kReleaseId, modulation.releaseMs);
    }
    if (CLfo* lfo = plugIn.GetLfo(0))
    {
        lfo->SetInUse(true);
        SetValue(lfo, CLfo::kWaveId, modulation.lfoWave);
        SetValue(lfo, CLfo::kSyncId, modulation.lfoSync);
        if (modulation.lfoSync == 0.0f)
            SetValue(lfo, CLfo::kRateId, modulation.lfoRateHz);
    }
}
} // namespace

std::string ApplyFactoryProgram(CPlugIn& plugIn, int index)
{
    // The first programs are defined above; the rest of the bank holds numbered starting points.
    const std::size_t defined = sizeof kPrograms / sizeof kPrograms[0];
    const bool isDefined = index >= 0 && static_cast<std::size_t>(index) < defined && kPrograms[index].name;
    const FactoryProgram& program = isDefined ? kPrograms[index] : kPrograms[0];
    char name[32];
    if (isDefined)
        std::snprintf(name, sizeof name, "%s", program.name);
    else
        std::snprintf(name, sizeof name, "Init %02d", index + 1);

    CGlobalParamMgr* global = plugIn.GetGlobalParams();
    SetValue(global, CGlobalParamMgr::kVoicesId, program.voices);
    SetValue(global, CGlobalParamMgr::kDetuneId, program.detune);
    SetValue(global, CGlobalParamMgr::kGainId, program.gain);
    if (program.description != nullptr)
        plugIn.GetDescriptionParameter()->SetText(program.description, false);
    if (CProgramParameter* parameter = plugIn.GetProgramParameter(0))
        SetValue(parameter, CProgramParameter::kValueId, program.programParameter);
    const FactoryFilter& filter = kFilters[isDefined ? index : 0];
    const bool filtered = plugIn.GetFilter(0) != nullptr && filter.type != CVcf::kTypeOff;
    // The oscillators play through filter 1 where the program uses it, else straight to the output bus.
    const float oscillatorOutput = static_cast<float>(filtered ? CVco::kOutputFilter1 : CVco::kOutputBus);
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugIn.GetOscillator(i);
        const FactoryOscillator& settings = program.oscillators[i];
        SetValue(osc, CVco::kOnOffId, settings.on);
        SetValue(osc, CVco::kOutputId, oscillatorOutput);
        SetValue(osc, CVco::kWaveId, settings.wave);
        SetValue(osc, CVco::kModTypeId, settings.modType);
        SetValue(osc, CVco::kModDepthId, settings.modDepth);
        SetValue(osc, CVco::kMixTypeId, settings.mixType);
        SetValue(osc, CVco::kMixDepthId, settings.mixDepth);
        SetValue(osc, CVco::kHalfsId, settings.halfs);
        SetValue(osc, CVco::kGainId, settings.gain);
    }
    if (filtered)
    {
        CVcf* pFilter = plugIn.GetFilter(0);
        SetValue(pFilter, CVcf::kTypeId, static_cast<float>(filter.type));
        SetValue(pFilter, CVcf::kCutoffLId, filter.cutoff);
        SetValue(pFilter, CVcf::kCutoffRId, filter.cutoff);
        SetValue(pFilter, CVcf::kResonanceId, filter.resonance);
        SetValue(pFilter, CVcf::kSenseId, filter.sense);
        SetValue(pFilter, CVcf::kSaturationId, filter.saturation);
        SetValue(pFilter, CVcf::kOutputId, kFilterToOutput);
    }
    // Last: setting the oscillators recomputes which sources are in use.
    ApplyModulation(plugIn, kModulation[isDefined ? index : 0]);
    return name;
}
} // namespace bankgen
