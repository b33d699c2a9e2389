/*
 * Fills the choice lists that pair a visible name and a stored id with a source or target object,
 * counting consecutive ids up from a first one and taking the scattered ADSR and LFO ids from
 * tables.
 */
#include "engine/modulation/vmModulationChoices.h"

#include <string>

using namespace vmModulationIds;

namespace
{
// "<prefix> 1", "<prefix> 2", ...
std::string Numbered(const char* prefix, int index)
{
    return std::string(prefix) + " " + std::to_string(index + 1);
}

// Count is deduced from the array, so the loop fits it exactly; envelope 3 gets id 401 + 2 = 403.
template <int Count>
void AddNumbered(CModulationSourceList& list, const char* prefix, CModulationSource* const (&sources)[Count],
                 int firstId)
{
    for (int i = 0; i < Count; ++i)
        list.Add(Numbered(prefix, i), sources[i], firstId + i);
}
} // namespace

void BuildModulationSourceList(CModulationSourceList& list, const vmModulationSources& sources)
{
    static const char* const kKeyboardNames[kKeyboardCount] = {"Note", "Velo", "Pitch", "Pitch Up",
                                                               "Pitch Dn"};
    list.Add(" --- ", nullptr, kNone);
    for (int i = 0; i < kAdsrCount; ++i)
        list.Add(Numbered("ADSR", i), sources.adsr[i], kAdsr[i]);
    for (int i = 0; i < kLfoCount; ++i)
        list.Add(Numbered("LFO", i), sources.lfo[i], kLfo[i]);
    AddNumbered(list, "ENV", sources.envelope, kFirstEnvelope);
    for (int i = 0; i < kKeyboardCount; ++i)
        list.Add(kKeyboardNames[i], sources.keyboard[i], kFirstKeyboard + i);
    AddNumbered(list, "RND", sources.random, kFirstRandom);
    AddNumbered(list, "PAR", sources.programParameter, kFirstProgramParameter);
}

void BuildAdsrChoiceList(CModulationSourceList& list, const vmModulationSources& sources)
{
    // Ids here are plain indices: 4 is ADSR 5, while in the source list 4 is ADSR 4.
    AddNumbered(list, "ADSR", sources.adsr, 0);
}

void BuildModulationTargetList(CModulationTargetList& list, CModulationTargetMgr* const (&lfos)[kLfoCount])
{
    list.Add(" --- ", nullptr, 0);
    // 0 is taken by the empty entry, so ids start at 1; LFO 4 has id 4 here but 9 in the source
    // list.
    for (int i = 0; i < kLfoCount; ++i)
        list.Add(Numbered("LFO", i), lfos[i], i + 1);
}
