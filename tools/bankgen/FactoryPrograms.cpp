#include "tools/bankgen/FactoryPrograms.h"

#include "engine/core/instance/CGlobalParamMgr.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CProgramParameter.h"
#include "engine/voice/filter/CVcf.h"

#include <cstdio>

namespace bankgen
{
namespace
{
struct FactoryProgram
{
    const char* name;
    const char* description;
    float voices; // value of the voice list: the number of voices - 1
    float detune;
    float gain;
    float programParameter; // the first program parameter's value
};

// Until the sound modules exist the programs differ in the instrument's own settings only.
const FactoryProgram kPrograms[kProgramCount] = {
    {"Init", "...", 7, 0.33f, 1.0f, 0.0f}, // every parameter at its first value
    {"Init Mono", "One voice", 0, 0.0f, 1.0f, 0.0f},
    {"Init Duo", "Two voices", 1, 0.2f, 1.0f, 0.0f},
    {"Init Poly 16", "All sixteen voices", 15, 0.33f, 0.8f, 0.0f},
    {"Init Wide", "Strong detune", 7, 0.8f, 1.0f, 0.0f},
    {"Init Tight", "No detune", 7, 0.0f, 1.0f, 0.0f},
    {"Init Quiet", "Low output", 7, 0.33f, 0.5f, 0.0f},
    {"Init Loud", "High output", 7, 0.33f, 2.0f, 0.0f},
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
    if (CVcf* pFilter = plugIn.GetFilter(0); pFilter != nullptr && filter.type != CVcf::kTypeOff)
    {
        SetValue(pFilter, CVcf::kTypeId, static_cast<float>(filter.type));
        SetValue(pFilter, CVcf::kCutoffLId, filter.cutoff);
        SetValue(pFilter, CVcf::kCutoffRId, filter.cutoff);
        SetValue(pFilter, CVcf::kResonanceId, filter.resonance);
        SetValue(pFilter, CVcf::kSenseId, filter.sense);
        SetValue(pFilter, CVcf::kSaturationId, filter.saturation);
        SetValue(pFilter, CVcf::kOutputId, kFilterToOutput);
    }
    return name;
}
} // namespace bankgen
