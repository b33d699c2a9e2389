/*
 * Holds one oscillator module: its parameters, the modulation units attached to them and the
 * channels that render it for each voice. A changed parameter arrives in OnValueChanged, which
 * forwards it to the voice channels or uses it to choose a wave, a shaper, an output or the active
 * state. While a program loads, that same path first moves values of older programs to the
 * parameters that hold them now. A separate display channel, outside the voice list, renders the
 * period that GetCurve returns. Construction has a fixed order: mode lists, then parameters, which
 * take their options from the lists, then units, which look up their parameters by id.
 */
#include "engine/voice/osc/CVco.h"

#include "engine/core/params/vmFineLowCurve.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/voice/osc/CVcoChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kContainerName = "VCO";

// Control kinds of the layout rows.
constexpr int kMenu = 1;
constexpr int kNoControl = 2;
constexpr int kOnOffButton = 3;
constexpr int kGauge = 5;
constexpr int kCurve = 7;
constexpr int kLabel = 10;
constexpr int kHelpLink = 13;
constexpr int kHelpLinkId = 2000;

constexpr float kDefaultFreq = 0.2f;
constexpr float kDefaultGlideMs = 1.0f;
constexpr float kDefaultGain = 0.7f;
constexpr float kMaxGlideMs = 500.0f;
constexpr int kMaxHalfs = 36;
constexpr int kMinHalfs2 = -24;
constexpr int kMaxHalfs2 = 12;

// The semitone factors, multiplied up in single precision (eight at a time while eight remain).
constexpr float kSemitoneUp = 1.0594631f;
constexpr float kSemitoneDown = 0.9438743f;

// Detune offsets in Hz at "Detune" 1: the three oscillators spread around the note.
constexpr float kDetuneHz[] = {-1.4f, -0.1f, 1.5f};

// Programs stored up to this version numbered the custom waves from 5.
constexpr int kOldWaveVersion = 300;

// Only the layout of module 1 includes the label rows, and its controls start at x 50 to leave
// room for them; the other two start at 0. A parameter with both a label row and a control row
// carries the same default in both, so change the two together.
#define VCO_LABEL_ROWS                                                                                       \
    {CVco::kWaveId, 0, 16, kLabel, 0.0f}, {CVco::kModTypeId, 0, 85, kLabel, 0.0f},                           \
        {CVco::kModDepthId, 0, 100, kLabel, 0.0f}, {CVco::kMixTypeId, 0, 125, kLabel, 0.0f},                 \
        {CVco::kMixDepthId, 0, 140, kLabel, 0.0f}, {CVco::kShaperId, 0, 165, kLabel, 0.0f},                  \
        {CVco::kShaperDepthId, 0, 180, kLabel, 0.0f}, {CVco::kHalfsId, 0, 205, kLabel, 0.0f},                \
        {CVco::kTuneId, 0, 230, kLabel, 0.0f}, {CVco::kHalfs2Id, 0, 255, kLabel, 0.0f},                      \
        {CVco::kTune2Id, 0, 280, kLabel, 0.0f}, {CVco::kGlideId, 0, 305, kLabel, kDefaultGlideMs},           \
        {CVco::kPanId, 0, 330, kLabel, 0.5f}, {CVco::kGainId, 0, 355, kLabel, kDefaultGain},                 \
        {CVco::kAdsrId, 0, 380, kLabel, 0.0f},                                                               \
    {                                                                                                        \
        CVco::kOutputId, 0, 405, kLabel, 0.0f                                                                \
    }

// Gauges at x gauge, option menus at x menu, the on/off button at x onOff.
#define VCO_CONTROL_ROWS(gauge, menu, onOff, pan)                                                            \
    {CVco::kOnOffId, onOff, 1, kOnOffButton, 1.0f}, {CVco::kWaveId, gauge, 16, kCurve, 0.0f},                \
        {kHelpLinkId, gauge, -3, kHelpLink, 0.0f}, {CVco::kModTypeId, menu, 85, kMenu, 0.0f},                \
        {CVco::kModDepthId, gauge, 100, kGauge, 0.0f}, {CVco::kMixTypeId, menu, 125, kMenu, 0.0f},           \
        {CVco::kMixDepthId, gauge, 140, kGauge, 0.0f}, {CVco::kShaperId, menu, 165, kMenu, 0.0f},            \
        {CVco::kShaperDepthId, gauge, 180, kGauge, 0.0f}, {CVco::kHalfsId, gauge, 205, kGauge, 0.0f},        \
        {CVco::kTuneId, gauge, 230, kGauge, 0.0f}, {CVco::kHalfs2Id, gauge, 255, kGauge, 0.0f},              \
        {CVco::kTune2Id, gauge, 280, kGauge, 0.0f}, {CVco::kGlideId, gauge, 305, kGauge, kDefaultGlideMs},   \
        {CVco::kPanId, gauge, 330, kGauge, pan}, {CVco::kGainId, gauge, 355, kGauge, kDefaultGain},          \
        {CVco::kAdsrId, menu, 380, kMenu, 0.0f}, {CVco::kOutputId, menu, 405, kMenu, 0.0f},                  \
        {CVco::kFreqId, 0, 0, kNoControl, kDefaultFreq}, {CVco::kNoiseId, 0, 0, kNoControl, 0.0f},           \
    {                                                                                                        \
        CVco::kSampleNameId, 0, 0, kNoControl, 0.0f                                                          \
    }

// "Freq.", "Noise" and "Sample Name" are stored with programs ("Freq." and "Noise" also reach the host) but
// have no control and change nothing in the sound: their rows build nothing. The ADSR-in-use target has no
// row: it follows "ADSR" and is not stored.
const CLayoutRow kLayouts[3][40] = {{VCO_LABEL_ROWS, VCO_CONTROL_ROWS(50, 112, 148, 0.5f), LAYOUT_END_LISTED},
                                    {VCO_CONTROL_ROWS(0, 62, 98, 0.0f), LAYOUT_END_LISTED},
                                    {VCO_CONTROL_ROWS(0, 62, 98, 1.0f), LAYOUT_END_LISTED}};

#undef VCO_LABEL_ROWS
#undef VCO_CONTROL_ROWS

const CValueTableRow kOnOffTable[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};
const CValueTableRow kWaveTable[] = {{"Square", "", CVco::kWaveSquare},
                                     {"Saw", "", CVco::kWaveSaw},
                                     {"Sine", "", CVco::kWaveSine},
                                     {"Noise", "White noise", CVco::kWaveNoise},
                                     {"PD Sine", "Phase distortion sine", CVco::kWavePdSine},
                                     VALUE_TABLE_END};
const CValueTableRow kDefaultOutputTable[] = {{"Output", "", CVco::kOutputBus}, VALUE_TABLE_END};

// The plus sign has to come from the format, while printf writes the minus itself: 0.25 gives
// "+25%", -0.25 gives "-25%" and 0 gives "0%". The buffer must hold PAR_DISPLAY_TEXT_SIZE
// characters.
void FormatSignedPercent(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, value > 0.0f ? "+%1.0f%%" : "%1.0f%%",
                  static_cast<double>(value) * 100.0);
}

// One decimal below 100 ms and none from there on: 12.34 reads "12.3ms" and 250 reads "250ms".
void FormatGlide(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, value < 100.0f ? "%1.1fms" : "%1.0fms",
                  static_cast<double>(value));
}

void FormatSemitones(float value, char* out)
{
    const int semitones = static_cast<int>(value);
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, semitones > 0 ? "+%d" : "%d", semitones);
}

// Raises factor to a whole power by repeated multiplication. For n = 12 one round of eight is
// followed by four single steps, and kSemitoneUp then comes to about 2, an octave. Zero or a
// negative n gives 1.
float Power(float factor, int n)
{
    float result = 1.0f;
    while (n >= 8)
    {
        for (int i = 0; i < 8; ++i)
            result *= factor;
        n -= 8;
    }
    for (; n > 0; --n)
        result *= factor;
    return result;
}

// The units of the modulatable parameters: (unit index, target parameter), in creation order.
struct UnitRow
{
    int index;
    int parameterId;
};
// The index becomes part of the unit's container id, so a unit's identity hangs on this number and
// not on the position of its row. Rows can move, which changes the creation order, but their
// indices should stay as they are.
const UnitRow kUnitRows[] = {{0, CVco::kModDepthId}, {9, CVco::kMixDepthId}, {8, CVco::kShaperDepthId},
                             {6, CVco::kHalfsId},    {2, CVco::kTuneId},     {3, CVco::kGlideId},
                             {7, CVco::kNoiseId},    {4, CVco::kPanId},      {5, CVco::kGainId},
                             {20, CVco::kHalfs2Id},  {21, CVco::kTune2Id}};
constexpr int kAdsrInUseUnitIndex = 8;
const CLayoutRow kAdsrInUseLayout[] = {LAYOUT_END_LISTED};
} // namespace

const CLayoutRow CVco::kBuddyLayout[] = {{kWaveId, 10, 42, kOnOffButton, 0.0f},
                                         {kModTypeId, 10, 85, kOnOffButton, 0.0f},
                                         {kModDepthId, 10, 100, kOnOffButton, 0.0f},
                                         {kMixTypeId, 10, 125, kOnOffButton, 0.0f},
                                         {kMixDepthId, 10, 140, kOnOffButton, 0.0f},
                                         {kShaperId, 10, 165, kOnOffButton, 0.0f},
                                         {kShaperDepthId, 10, 180, kOnOffButton, 0.0f},
                                         {kHalfsId, 10, 205, kOnOffButton, 0.0f},
                                         {kTuneId, 10, 230, kOnOffButton, 0.0f},
                                         {kHalfs2Id, 10, 255, kOnOffButton, 0.0f},
                                         {kTune2Id, 10, 280, kOnOffButton, 0.0f},
                                         {kGlideId, 10, 305, kOnOffButton, 0.0f},
                                         {kPanId, 10, 330, kOnOffButton, 0.0f},
                                         {kGainId, 10, 355, kOnOffButton, 0.0f},
                                         {kAdsrId, 10, 380, kOnOffButton, 0.0f},
                                         {kOutputId, 10, 405, kOnOffButton, 0.0f},
                                         LAYOUT_END_LISTED};

// A module index outside 1..3 takes the nearest layout: 0 uses the first and 5 the third. The
// initialisers only take the addresses of the module's own mode lists; the lists are filled in the
// body, before CreateParameters reads them.
CVco::CVco(CModuleEnv* pEnv, int containerId, int moduleIndex, vmWaveShaperMgr* pShapers,
           const CModulationSourceList* pSources, const CModulationSourceList* pModTypes,
           const CModulationSourceList* pMixTypes, const CModulationSourceList* pAdsrs,
           const CValueTableRow* pOutputChoices)
    : CParamContainer(pEnv, containerId, kContainerName, kLayouts[std::clamp(moduleIndex, 1, 3) - 1]),
      CSignalFlowComponent(pEnv, SFC_TYPE_SOURCE, ""), CModulationTargetMgr(pEnv),
      CModulationSource(pEnv, false), m_moduleIndex(moduleIndex), m_pShaperMgr(pShapers),
      m_pModTypes(pModTypes != nullptr ? pModTypes : &m_ownModTypes),
      m_pMixTypes(pMixTypes != nullptr ? pMixTypes : &m_ownMixTypes), m_pAdsrs(pAdsrs)
{
    Log("CVco::CVco() 1");
    // If either list is missing, both own lists are filled, but the initialisers above have
    // already picked which are used, so a list the caller did pass still counts. Index 1 without
    // earlier modules yields lists without partner entries.
    if (pModTypes == nullptr || pMixTypes == nullptr)
        BuildModeLists(1, nullptr, m_ownModTypes, m_ownMixTypes);
    Log("CVco::CVco() 2");
    Log("CVco::CVco() 3");
    Log("CVco::CVco() 4");
    Log("CVco::CVco() 5");
    CreateParameters(pAdsrs, pOutputChoices);
    Log("CVco::CVco() 6");
    CreateUnits(pSources, pAdsrs);
    Log("CVco::CVco() 7");
    // Voice -1 marks the display channel. It stays out of m_pChannels, so ForEachChannel never
    // reaches it and ConfigureDisplayChannel has to copy the settings over before each drawing.
    m_pDisplayChannel = std::make_unique<CVcoChannel>(this, -1, moduleIndex + 100);
    SetDefaultsFromLayout(kLayouts[std::clamp(moduleIndex, 1, 3) - 1]);
    pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterPitchBend, 0);
    if (pEnv->GetProgramMgr() != nullptr)
        pEnv->GetProgramMgr()->AddListener(this, -1);
    Log("CVco::CVco() ok");
}

// The module leaves the program and MIDI lists first, so that no event reaches it while its units
// and channels are being taken apart. Either service may be null by now.
CVco::~CVco()
{
    CModuleEnv* pEnv = CParamContainer::GetEnv();
    if (pEnv->GetProgramMgr() != nullptr)
        pEnv->GetProgramMgr()->RemoveListener(this);
    if (pEnv->GetMidi() != nullptr)
        pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterPitchBend);
    // The units drive the channels' records: they go before the channels, and both before the bases.
    for (int i = 0; i < m_unitCount; ++i)
        delete m_pUnits[i];
    m_pDisplayChannel.reset();
    for (auto& pChannel : m_pChannels)
        pChannel.reset();
    // The units were built with pointers to these parameters, so the parameters go only after the
    // units are deleted.
    DeleteParameters();
}

// Each entry holds its text, the partner module (null without one), the option's value and the
// mode it stands for. Several options share a mode: "FM", "FM 1" and "FM Noise" all carry kModFm
// and differ in where the modulating signal comes from. The option values are what programs store,
// so they must not be renumbered.
void CVco::BuildModeLists(int moduleIndex, CVco* const* earlier, CModulationSourceList& modTypes,
                          CModulationSourceList& mixTypes)
{
    // Partners are always earlier modules: the voice renders them first, so their tick is ready.
    static const char* const kFmNames[] = {"FM 1", "FM 2"};
    static const char* const kMixNames[] = {"Mix 1", "Mix 2"};
    static const char* const kAmNames[] = {"AM 1", "AM 2"};
    static const char* const kRingNames[] = {"Ring 1", "Ring 2"};
    // Module 1 has no partners, module 2 has one and module 3 has two. The upper limit also keeps
    // i within the two-entry name arrays, and earlier must hold at least this many modules.
    const int partners = earlier != nullptr ? std::clamp(moduleIndex - 1, 0, 2) : 0;

    modTypes.Add("PWM", nullptr, kModPwm, kModPwm);
    modTypes.Add("Hard Sync", nullptr, kModSync, kModSync);
    modTypes.Add("FM", nullptr, kModFm, kModFm);
    for (int i = 0; i < partners; ++i)
        modTypes.Add(kFmNames[i], earlier[i], 1 + i, kModFm);
    modTypes.Add("FM Noise", nullptr, kModFmNoise, kModFm);

    mixTypes.Add("---", nullptr, kMixNone, kMixNone);
    mixTypes.Add("Mix", nullptr, kMixMix, kMixMix);
    for (int i = 0; i < partners; ++i)
        mixTypes.Add(kMixNames[i], earlier[i], 52 + i, kMixMix);
    mixTypes.Add("Mix Noise", nullptr, kMixNoise, kMixMix);
    mixTypes.Add("AM", nullptr, kMixAm, kMixAm);
    for (int i = 0; i < partners; ++i)
        mixTypes.Add(kAmNames[i], earlier[i], 32 + i, kMixAm);
    mixTypes.Add("Ring", nullptr, kMixRing, kMixRing);
    for (int i = 0; i < partners; ++i)
        mixTypes.Add(kRingNames[i], earlier[i], 42 + i, kMixRing);
}

// Parameters that no member points to are found again by id through FindParameter, which is how
// CreateUnits gets at its targets. All must therefore exist before the units are made.
void CVco::CreateParameters(const CModulationSourceList* pAdsrs, const CValueTableRow* pOutputChoices)
{
    constexpr std::uint32_t kAuto = PAR_FLAG_AUTOMATABLE;
    m_pOnOff = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_ALWAYS_ENABLED, kOnOffId, "On/Off", 1.0f,
                              kOnOffTable);
    m_pWave = new CParameter(this, PAR_STORE_PROGRAM, 0, kWaveId, "Wave", 0.0f, kWaveTable);
    CParamOptionList modTypes;
    m_pModTypes->AddToValueList(modTypes);
    m_pModType = new CParameter(this, PAR_STORE_PROGRAM, 0, kModTypeId, "Mod Type", 0.0f, modTypes);
    auto* modDepth =
        new CParameter(this, PAR_STORE_PROGRAM, kAuto, kModDepthId, "Depth", 0.0f, FormatPercent);
    CParamOptionList mixTypes;
    m_pMixTypes->AddToValueList(mixTypes);
    m_pMixType = new CParameter(this, PAR_STORE_PROGRAM, 0, kMixTypeId, "Mix Type", 0.0f, mixTypes);
    auto* mixDepth =
        new CParameter(this, PAR_STORE_PROGRAM, kAuto, kMixDepthId, "Depth", 0.0f, FormatPercent);
    // "Freq." and "Noise" travel with programs but change nothing in the sound: hosts do not see them.
    auto* freq = new CParameter(this, PAR_STORE_PROGRAM, 0, kFreqId, "Freq.", kDefaultFreq, FormatCutoffHz);
    auto* tune = new CParameter(this, PAR_STORE_PROGRAM, kAuto, kTuneId, "Tune", 0.0f, FormatSignedPercent);
    auto* glide =
        new CParameter(this, PAR_STORE_PROGRAM, kAuto, kGlideId, "Gliding", kDefaultGlideMs, FormatGlide);
    auto* noise = new CParameter(this, PAR_STORE_PROGRAM, 0, kNoiseId, "Noise", 0.0f, FormatPercent);
    // Modules 1, 2 and 3 start at 0.5, 0 and 1. These are the same values the layouts pass as pan,
    // so both places have to change together.
    static const float kPanDefaults[] = {0.5f, 0.0f, 1.0f};
    auto* pan = new CParameter(this, PAR_STORE_PROGRAM, kAuto, kPanId, "Panning",
                               kPanDefaults[std::clamp(m_moduleIndex, 1, 3) - 1], FormatPercent);
    auto* gain = new CParameter(this, PAR_STORE_PROGRAM, kAuto, kGainId, "Gain", kDefaultGain, FormatPercent);
    m_pOutput = new CParameter(this, PAR_STORE_PROGRAM, 0, kOutputId, "Output", 0.0f,
                               pOutputChoices != nullptr ? pOutputChoices : kDefaultOutputTable);
    auto* halfs = new CParameter(this, PAR_STORE_PROGRAM, kAuto, kHalfsId, "Halfs", 0.0f, FormatSemitones);
    CParamOptionList adsrs;
    // A value of -1 stands for no ADSR. OnValueChanged and ApplyEnabled recognise it by testing
    // for a value below 0, so real entries need values of 0 or more.
    adsrs.Add(-1, " --- ", "");
    if (pAdsrs != nullptr)
        pAdsrs->AddToValueList(adsrs);
    m_pAdsr = new CParameter(this, PAR_STORE_PROGRAM, 0, kAdsrId, "ADSR", 0.0f, adsrs);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSampleNameId, "Sample Name", std::string());
    auto* adsrInUse = new CParameter(this, PAR_STORE_PROGRAM, 0, kAdsrInUseId, "", 0.0f, FormatPercent);
    auto* halfs2 =
        new CParameter(this, PAR_STORE_PROGRAM, kAuto, kHalfs2Id, "Halfs 2nd", 0.0f, FormatSemitones);
    auto* tune2 =
        new CParameter(this, PAR_STORE_PROGRAM, kAuto, kTune2Id, "Tune 2nd", 0.0f, FormatSignedPercent);
    if (m_pShaperMgr != nullptr)
        CreateShaperParameters();

    for (CParameter* pParameter : {modDepth, mixDepth, freq, noise, pan, gain, adsrInUse})
        pParameter->SetRange(0.0f, 1.0f);
    tune->SetRange(-1.0f, 1.0f);
    tune2->SetRange(-1.0f, 1.0f);
    glide->SetRange(0.0f, kMaxGlideMs);
    glide->SetCurve(kFineLowCurve);
    // Whole semitones only: three octaves either way for "Halfs", and two octaves down to one
    // octave up for "Halfs 2nd".
    halfs->SetIntegerRange(-kMaxHalfs, kMaxHalfs);
    halfs2->SetIntegerRange(kMinHalfs2, kMaxHalfs2);
}

void CVco::CreateShaperParameters()
{
    CParamOptionList shapers;
    m_pShaperMgr->FillShaperList(shapers, "Wave Shaper ");
    new CParameter(this, PAR_STORE_PROGRAM, 0, kShaperId, "Shaper", 0.0f, shapers);
    auto* depth = new CParameter(this, PAR_STORE_PROGRAM, 0, kShaperDepthId, "Depth", 0.0f, FormatPercent);
    depth->SetRange(0.0f, 1.0f);
    // Every shaper tells the module of its new curves for the whole life of the instance: the module counts
    // those of the one it has selected. Registering once, before any rebuild thread runs, keeps the shapers'
    // listener lists unchanged while that thread walks them.
    for (int i = 0; i < m_pShaperMgr->GetShaperCount(); ++i)
        m_pShaperMgr->GetShaper(i)->AddListener(this, -1);
}

// The release store publishes the pointer to other threads: one that loads it with acquire order
// also sees what was written before the store. The curve change is counted afterwards, so whoever
// reacts to the count finds the new shaper already selected. Without a shaper manager the
// selection is null.
void CVco::SelectShaper(int containerId)
{
    m_pShaper.store(m_pShaperMgr != nullptr ? m_pShaperMgr->FindShaper(containerId) : nullptr,
                    std::memory_order_release);
    CountCurveChange();
}

void CVco::CreateUnits(const CModulationSourceList* pSources, const CModulationSourceList* pAdsrs)
{
    const int unitParent = GetId() + 50;
    for (const UnitRow& row : kUnitRows)
    {
        CParameter* pTarget = FindParameter(row.parameterId);
        // Without a shaper manager there is no shaper depth parameter, so its row is skipped and
        // m_unitCount ends up smaller than the table.
        if (pTarget == nullptr)
            continue;
        m_pUnits[m_unitCount++] =
            new CModulationUnit(this, MakeContainerId(unitParent, row.index), CModulationUnit::kFixedLayout,
                                pSources, pSources, pTarget);
    }
    // The selected amplitude ADSR counts as a source in use through this unit; its settings come from
    // "ADSR", so it stores nothing of its own.
    if (pAdsrs != nullptr)
        m_pUnits[m_unitCount++] =
            new CModulationUnit(this, MakeContainerId(unitParent, kAdsrInUseUnitIndex), kAdsrInUseLayout,
                                pAdsrs, pAdsrs, FindParameter(kAdsrInUseId));
}

// Finds the unit that modulates a parameter. Parameters without one, such as the wave or the
// output, give null, so callers have to test the result.
CModulationUnit* CVco::GetUnit(int parameterId) const
{
    for (int i = 0; i < m_unitCount; ++i)
    {
        if (m_pUnits[i]->GetTargetId() == parameterId)
            return m_pUnits[i];
    }
    return nullptr;
}

// The module owns the channel and the caller gets a plain pointer that is valid as long as the
// module lives. Once kMaxVoices channels exist, the result is null.
CVcoChannel* CVco::CreateChannel(int voice)
{
    if (m_channelCount >= kMaxVoices)
        return nullptr;
    auto pChannel = std::make_unique<CVcoChannel>(this, voice, m_moduleIndex);
    CVcoChannel* pCreated = pChannel.get();
    m_pChannels[m_channelCount++] = std::move(pChannel);
    // A channel built after the module's settings starts with them.
    UpdateWave();
    pCreated->UpdateModes();
    // Until ConnectOutputs has supplied targets there is nothing to look the stored id up in;
    // ConnectOutputs applies the value then.
    if (m_pOutput != nullptr && GetOutputTargets().GetCount() > 0)
        SetOutputById(static_cast<int>(m_pOutput->GetValue()));
    return pCreated;
}

CVoiceOscillatorChannel* CVco::CreateVoiceChannel(int voice)
{
    return CreateChannel(voice);
}

// Chains the first count channels in creation order and ends the chain with null: with count 3 the
// links run 0 to 1, 1 to 2, and 2 to nothing. A count beyond the existing channels is cut down to
// them, and channels past the count keep the link they had.
void CVco::LinkChannels(int count)
{
    const int linked = std::min(count, m_channelCount);
    for (int i = 0; i < linked; ++i)
        m_pChannels[i]->SetNextChannel(i + 1 < linked ? m_pChannels[i + 1].get() : nullptr);
}

// The search compares each channel's own voice number instead of using it as an index, since slots
// are filled in creation order. Any negative voice means the display channel, and an unknown voice
// gives null.
CVcoChannel* CVco::GetChannel(int voice) const
{
    if (voice < 0)
        return m_pDisplayChannel.get();
    for (int i = 0; i < m_channelCount; ++i)
    {
        if (m_pChannels[i]->GetVoice() == voice)
            return m_pChannels[i].get();
    }
    return nullptr;
}

void CVco::ConnectOutputs(const COutputTargetList* pTargets)
{
    // The targets must be in place before the stored output id is applied, because the id is
    // looked up among them.
    SetOutputTargets(pTargets);
    if (m_pOutput != nullptr)
        SetOutputById(static_cast<int>(m_pOutput->GetValue()));
}

template <typename Visit> void CVco::ForEachChannel(Visit visit)
{
    for (int i = 0; i < m_channelCount; ++i)
        visit(*m_pChannels[i]);
}

// Sets a parameter on behalf of the conversion of an older program. The flag makes OnValueChanged
// skip its conversion branch for this change; otherwise zeroing "Mod Type"'s depth while
// m_modeMoved is set would lead back here without end. The flag is a plain bool, so calls may
// follow one another but not nest. An unknown id is ignored.
void CVco::SetConverted(int id, float value)
{
    m_converting = true;
    if (CParameter* pParameter = FindParameter(id))
        pParameter->SetValue(value, PAR_MIDI_KEEP, true, true);
    m_converting = false;
}

// A value that "Mod Type" rejects as out of range is the sign of an older program. If it rejects
// 52, which is "Mix 1" in the mix list, while its depth is 0.6, then "Mix Type" becomes 52, the
// mix depth 0.6 and the modulation depth 0. An accepted value clears m_modeMoved, so the depth
// that follows stays where it is.
void CVco::ConvertModType(CParameter* pModType)
{
    if (!pModType->HasRangeError())
    {
        m_modeMoved = false;
        return;
    }
    // Older programs kept mix, AM and ring in "Mod Type": they move to "Mix Type" with their depth.
    m_modeMoved = true;
    // The depth has to be read before it is set to 0 below. This covers a depth loaded ahead of
    // the type; one that is loaded later is moved by OnValueChanged, which checks m_modeMoved for
    // that.
    const CParameter* pModDepth = FindParameter(kModDepthId);
    const float depth = pModDepth != nullptr ? pModDepth->GetValue() : 0.0f;
    SetConverted(kMixTypeId, pModType->GetRejectedValue());
    SetConverted(kMixDepthId, depth);
    SetConverted(kModDepthId, 0.0f);
}

// The parameter's modulation unit is asked first, so that it can build its own control for the
// row. The plain control follows when there is no unit or the unit declines.
void CVco::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    CModulationUnit* pUnit = GetUnit(id);
    if (pUnit == nullptr || !pUnit->CreateWindowForRow(pWindow, id, x, y, kind))
        CParamContainer::CreateControl(pWindow, id, x, y, kind);
}

void CVco::OnValueChanged(int id, float value)
{
    // Values that arrive between the two program events come from a stored program and may need
    // converting. Changes outside a load, and those made by SetConverted, go straight to the
    // switch.
    if (m_programLoading && !m_converting)
    {
        if (id == kModTypeId && m_pModType != nullptr)
            ConvertModType(m_pModType);
        else if (id == kModDepthId && m_modeMoved)
        {
            // The stored depth belongs to the mix that ConvertModType has just moved. Returning
            // here keeps the old value, say 0.6, from also being sent to the channels as
            // modulation depth.
            SetConverted(kModDepthId, 0.0f);
            SetConverted(kMixDepthId, value);
            return;
        }
    }
    switch (id)
    {
    case kWaveId:
        UpdateWave();
        break;
    // These seven settings shape the drawn period, so each change is also counted for the curve.
    // They are the same seven that ConfigureDisplayChannel copies, and a parameter added to one
    // list belongs in the other as well. Settings in the default branch, such as gain or pan,
    // reach the channels without a count.
    case kModDepthId:
    case kNoiseId:
    case kModTypeId:
    case kHalfs2Id:
    case kShaperDepthId:
    case kMixTypeId:
    case kMixDepthId:
        ForEachChannel([id, value](CVcoChannel& channel) { channel.SetParameter(id, value); });
        CountCurveChange();
        break;
    case kOutputId:
        if (GetOutputTargets().GetCount() > 0)
            SetOutputById(static_cast<int>(value));
        break;
    case kOnOffId:
        SetActive(value > 0.5f);
        break;
    case kShaperId:
        SelectShaper(static_cast<int>(value));
        break;
    case kAdsrId:
        if (CModulationUnit* pUnit = GetUnit(kAdsrInUseId))
        {
            // " --- " names no ADSR: the unit rests instead of being handed a source its list lacks (which
            // it would refuse, log and replace by "ADSR 1").
            const bool none = value < 0.0f;
            // The unit needs both a chosen ADSR and an active module, the same rule that
            // ApplyEnabled follows. UpdateState comes last so that it works from the new switch
            // and the new source together.
            pUnit->SetUnitEnabled(!none && CSignalFlowComponent::IsActive());
            if (!none)
                pUnit->SetParameterValue(CModulationUnit::kSource1Id, value);
            pUnit->UpdateState();
        }
        break;
    default:
        ForEachChannel([id, value](CVcoChannel& channel) { channel.SetParameter(id, value); });
        break;
    }
}

// Translates the value of "Wave" into an oscillator code, or into a custom wave and its set.
// Values 1 to 4 are codes already and pass through, while the saw and the phase distortion sine
// need mapping. Whatever matches nothing, 0 included, stays the square. For a custom wave the
// custom flag decides, and code keeps its initial value.
CVco::WaveChoice CVco::ChooseWave() const
{
    WaveChoice choice{COscillator::kSquare, false, nullptr};
    const int value = static_cast<int>(m_pWave->GetValue());
    if (value >= kFirstCustomWave)
    {
        choice.custom = true;
        // A custom value past the last slot still counts as custom but has no set, which the
        // oscillator plays as silence instead of reading beyond the array.
        if (value - kFirstCustomWave < kMaxCustomWaves)
            choice.pSet = m_pCustomSets[value - kFirstCustomWave];
    }
    else if (value == 1 || value == 2 || value == 3 || value == 4)
        choice.code = value;
    else if (value == kWaveSaw)
        choice.code = COscillator::kSaw;
    else if (value == kWavePdSine)
        choice.code = COscillator::kPhaseDistortion;
    else if (value == 21)
        choice.code = 9;
    return choice;
}

// Hands the present choice to the voice channels. The display channel is left out because it picks
// the wave up when the curve is next drawn.
void CVco::UpdateWave()
{
    if (m_pWave == nullptr)
        return;
    const WaveChoice wave = ChooseWave();
    ForEachChannel([&wave](CVcoChannel& channel) { channel.SetWave(wave.code, wave.custom, wave.pSet); });
    CountCurveChange();
}

// The module keeps the set pointers without owning them, so the sets must outlive their use here.
// pSets needs count entries, of which at most kMaxCustomWaves are taken. Slots beyond the count
// become null, so no pointer to a set from an earlier, longer list is left behind.
void CVco::SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pSets, int count)
{
    count = std::clamp(count, 0, kMaxCustomWaves);
    for (int i = 0; i < kMaxCustomWaves; ++i)
        m_pCustomSets[i] = i < count ? pSets[i] : nullptr;
    if (m_pWave == nullptr || pRows == nullptr)
        return;
    CParamOptionList waves;
    // The menu is rebuilt from the fixed waves plus the custom rows. ChooseWave subtracts
    // kFirstCustomWave to find the slot, so the row for slot 2 must carry the value
    // kFirstCustomWave + 2.
    waves.AddFromTable(kWaveTable);
    waves.AddSeparator();
    waves.AddFromTable(pRows);
    m_pWave->SetValueList(waves, true);
    // The selected value can be the same as before and yet mean another set now, so the channels
    // are told in any case.
    UpdateWave();
}

// Shifts the custom waves of older programs to their present numbers: 5 becomes kFirstCustomWave
// and 20 becomes kFirstCustomWave + 15. Values outside 5..20, other parameters and newer programs
// come back unchanged.
float CVco::ConvertProgramValue(float value, CParameter* pParameter, int programVersion)
{
    if (programVersion > kOldWaveVersion || pParameter != m_pWave || value < 5.0f || value > 20.0f)
        return value;
    const float converted = value - 5.0f + static_cast<float>(kFirstCustomWave);
    LogF("CVco::ConvertProgramValue(Wave, version <= 200, min=%f, max=%f) old=%f, new=%f",
         static_cast<double>(pParameter->GetMinimum()), static_cast<double>(pParameter->GetMaximum()),
         static_cast<double>(value), static_cast<double>(converted));
    return converted;
}

// Maps the wheel's 0..1 to a frequency factor, with 0.5 as the centre at factor 1. With a range of
// two semitones, 1 gives about 1.1225 and 0 about 0.8909. In between, the factor moves in a
// straight line, so 0.75 gives about 1.0612. Up and down need separate spans because equal
// semitone steps are unequal steps in frequency.
void CVco::OnPitchBend(float value)
{
    const float y = 2.0f * value - 1.0f;
    m_bendFactor = 1.0f + y * (y < 0.0f ? m_wheelDown : m_wheelUp);
}

// Stores how far the factor moves from 1 at each end of the wheel: 12 semitones give about 1
// upwards and 0.5 downwards. A negative range counts as 0, which leaves the wheel without effect.
// The current m_bendFactor stays until the next OnPitchBend computes it from the new spans.
void CVco::SetWheelRange(int semitones)
{
    const int n = std::max(0, semitones);
    m_wheelUp = Power(kSemitoneUp, n) - 1.0f;
    m_wheelDown = 1.0f - Power(kSemitoneDown, n);
}

// Same form as the wheel spans: one semitone gives about 0.0595 up and 0.0561 down.
void CVco::SetTuneRange(int semitones)
{
    const int n = std::max(0, semitones);
    m_tuneUp = Power(kSemitoneUp, n) - 1.0f;
    m_tuneDown = 1.0f - Power(kSemitoneDown, n);
}

float CVco::DetuneOffsetHz(int moduleIndex, float detune)
{
    return moduleIndex >= 1 && moduleIndex <= 3 ? kDetuneHz[moduleIndex - 1] * detune : 0.0f;
}

int CVco::OnEvent(int event, int, void* sender)
{
    if (event == kEventWaveChanged)
        CountCurveChange();
    else if (event == kEventShaperCurveChanged)
    {
        // Every shaper reports to every module; only the selected one's curve is in this module's sound.
        if (sender != nullptr && sender == static_cast<const void*>(GetShaper()))
            CountCurveChange();
    }
    else if (event == kEventProgramChanging)
        m_programLoading = true;
    else if (event == kEventProgramChanged)
    {
        m_programLoading = false;
        // Cleared with the end of the load, so that the next program does not have its depth moved
        // when that depth arrives before its "Mod Type".
        m_modeMoved = false;
    }
    return 0;
}

// Switches the container and its units together. The unit behind "ADSR" is the exception: it stays
// off while no ADSR is chosen, even in an enabled module. Each unit gets its switch before
// UpdateState, which is to act on the new setting.
void CVco::ApplyEnabled(bool enabled)
{
    CParamContainer::SetEnabled(enabled);
    for (int i = 0; i < m_unitCount; ++i)
    {
        const bool noAdsr =
            m_pUnits[i]->GetTargetId() == kAdsrInUseId && m_pAdsr != nullptr && m_pAdsr->GetValue() < 0.0f;
        m_pUnits[i]->SetUnitEnabled(enabled && !noAdsr);
        m_pUnits[i]->UpdateState();
    }
}

void CVco::OnActiveChanged(bool active)
{
    ApplyEnabled(active);
}

// Applies the same switch as OnActiveChanged, so whichever of the two is called last decides the
// state.
void CVco::OnInUseChanged(bool inUse)
{
    ApplyEnabled(inUse);
}

// Brings the display channel up to date just before it draws. GetCurve calls this with the rebuild
// lock held, which the wave sets handed over here need.
void CVco::ConfigureDisplayChannel()
{
    if (m_pWave == nullptr)
        return;
    CVcoChannel& display = *m_pDisplayChannel;
    const WaveChoice wave = ChooseWave();
    display.SetWave(wave.code, wave.custom, wave.pSet);
    // The settings that shape the period drawn (the mode types rewire the display's sources).
    for (const int id :
         {kModTypeId, kMixTypeId, kModDepthId, kMixDepthId, kNoiseId, kHalfs2Id, kShaperDepthId})
    {
        if (const CParameter* pParameter = FindParameter(id))
            display.SetParameter(id, pParameter->GetValue());
    }
}

// Samples one period of the module's wave at n evenly spaced points. The display channel renders a
// little more than four samples per point, and the points are then interpolated from those. With n
// = 100 and 32 samples per tick, that makes 400 / 32 + 1 = 13 ticks, or 416 samples, and the
// period is set to 414 of them.
void CVco::GetCurve(float* points, int n)
{
    if (points == nullptr || n <= 0)
        return;
    // One or two points come back as zeros, without the lock or any rendering.
    if (n <= 2)
    {
        std::fill(points, points + n, 0.0f);
        return;
    }
    CModuleEnv* pEnv = CParamContainer::GetEnv();
    // Rebuilds of the shaper's and the custom waves' tables and rate changes wait meanwhile; the blocks go
    // on.
    const std::lock_guard<std::mutex> rebuilds(pEnv->GetRebuildLock());
    ConfigureDisplayChannel();
    // Read under the lock, because a rate change between this line and the copies below could
    // alter the tick length that the buffer is sized for.
    const int samplesPerTick = pEnv->GetSampleRateInfo().GetSamplesPerTick();
    const int ticks = n * 4 / samplesPerTick + 1;
    const int total = ticks * samplesPerTick;
    // The buffer only grows and is kept for later drawings, so repeated calls of the same size
    // allocate nothing here. It is shared between calls, which the lock keeps apart.
    if (m_curveCapacity < total)
    {
        m_pCurve = std::make_unique<float[]>(static_cast<std::size_t>(total));
        m_curveCapacity = total;
    }
    CVcoChannel& display = *m_pDisplayChannel;
    // The period is two samples shorter than the buffer, so that interpolation always has a sample
    // to the right: the highest index is total - 2 and its neighbour is the last element.
    display.SetDisplayFrequency(pEnv->GetSampleRateInfo().GetSampleRate() / static_cast<float>(total - 2));
    for (int tick = 0; tick < ticks; ++tick)
    {
        // The ticks are rendered in sequence and continue one another. Each is copied out at once,
        // before the next Render supplies new output.
        display.Render();
        std::copy(display.GetOutput(), display.GetOutput() + samplesPerTick,
                  m_pCurve.get() + tick * samplesPerTick);
    }
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i) * static_cast<float>(total - 2) / static_cast<float>(n);
        // In the example above, point 50 falls exactly on sample 207, while point 99 falls at
        // 409.86 and mixes samples 409 and 410 with weights 0.14 and 0.86. The minimum guards the
        // upper end should x round up to the full period.
        const int index = std::min(static_cast<int>(x), total - 2);
        const float frac = x - static_cast<float>(index);
        points[i] = m_pCurve[index] + (m_pCurve[index + 1] - m_pCurve[index]) * frac;
    }
}
