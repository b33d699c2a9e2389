#pragma once
// The instrument's modulation choice lists with their stored ids, which programs keep as the values of the
// choosing parameters: new choices never renumber old ones. The plug-in object builds the lists from its
// modules while it is constructed (host thread) and owns them.

#include "engine/core/params/CModulationSourceList.h"

class CModulationSource;
class CModulationTargetMgr;

namespace vmModulationIds
{
constexpr int kAdsrCount = 5;
constexpr int kLfoCount = 4;
constexpr int kEnvelopeCount = 5;
constexpr int kKeyboardCount = 5;
constexpr int kRandomCount = 5;
constexpr int kProgramParameterCount = 4;
constexpr int kUnitCount = 5;

constexpr int kNone = 0;
// The ADSR and LFO ids do not follow the order of the list; stored programs use exactly these.
constexpr int kAdsr[kAdsrCount] = {6, 7, 8, 4, 5};
constexpr int kLfo[kLfoCount] = {1, 2, 3, 9};
constexpr int kFirstEnvelope = 401;
constexpr int kFirstKeyboard = 101; // Note, Velo, Pitch, Pitch Up, Pitch Dn
constexpr int kFirstRandom = 201;
constexpr int kFirstProgramParameter = 301;

// Container ids.
constexpr int kFirstUnitContainer = 31;
constexpr int kFirstRandomNumber = 141;
constexpr int kFirstProgramParameterContainer = 161;
} // namespace vmModulationIds

// The sources, in the order of the modules (ADSR 1..5, LFO 1..4, ...). Null entries are listed without a
// source object.
struct vmModulationSources
{
    CModulationSource* adsr[vmModulationIds::kAdsrCount] = {};
    CModulationSource* lfo[vmModulationIds::kLfoCount] = {};
    CModulationSource* envelope[vmModulationIds::kEnvelopeCount] = {};
    CModulationSource* keyboard[vmModulationIds::kKeyboardCount] = {};
    CModulationSource* random[vmModulationIds::kRandomCount] = {};
    CModulationSource* programParameter[vmModulationIds::kProgramParameterCount] = {};
};

// Sources 1 and 2 of every modulation unit and the modulation choices of the modules: " --- ", the ADSRs,
// LFOs, envelopes, keyboard, random and program-parameter sources.
void BuildModulationSourceList(CModulationSourceList& list, const vmModulationSources& sources);
// The oscillators' amplitude envelope: "ADSR 1".."ADSR 5" with ids 0..4.
void BuildAdsrChoiceList(CModulationSourceList& list, const vmModulationSources& sources);
// The matrix units' target module: " --- " (0) and "LFO 1".."LFO 4" (1..4).
void BuildModulationTargetList(CModulationTargetList& list,
                               CModulationTargetMgr* const (&lfos)[vmModulationIds::kLfoCount]);
