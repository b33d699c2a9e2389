#include "tools/bankgen/FactoryPrograms.h"

#include "engine/core/instance/CGlobalParamMgr.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CProgramParameter.h"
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

void SetValue(CParamContainer* container, int id, float value)
{
    if (CParameter* parameter = container->FindParameter(id))
        parameter->SetValue(value);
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
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugIn.GetOscillator(i);
        const FactoryOscillator& settings = program.oscillators[i];
        SetValue(osc, CVco::kOnOffId, settings.on);
        SetValue(osc, CVco::kOutputId, static_cast<float>(CVco::kOutputBus));
        SetValue(osc, CVco::kWaveId, settings.wave);
        SetValue(osc, CVco::kModTypeId, settings.modType);
        SetValue(osc, CVco::kModDepthId, settings.modDepth);
        SetValue(osc, CVco::kMixTypeId, settings.mixType);
        SetValue(osc, CVco::kMixDepthId, settings.mixDepth);
        SetValue(osc, CVco::kHalfsId, settings.halfs);
        SetValue(osc, CVco::kGainId, settings.gain);
    }
    return name;
}
} // namespace bankgen
