/*
 * Answers capability questions by position: the name table and the descriptor's answer array share
 * one index, so setting and asking both go through the same lookup. The factory function at the
 * end builds the product's descriptor and sets answers only for what it states explicitly.
 */
#include "engine/instance/CPlugInDescriptor.h"

#include <cstring>
#include <utility>

namespace
{
// Order matters: it is the order of the answer slots.
const char* const kCanDoNames[CPlugInDescriptor::kCanDoCount] = {
    "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
    "receiveVstTimeInfo", "offline",          "midiProgramNames", "bypass"};

// Compares whole names exactly and returns the first matching index, so "receiveVstEvents" gives
// 2. The result indexes m_canDo too, which is why the two arrays must keep the same order and
// length.
int FindCanDoSlot(const char* capability)
{
    // strcmp must not be given a null pointer.
    const char* text = capability != nullptr ? capability : "";
    for (int slot = 0; slot < CPlugInDescriptor::kCanDoCount; ++slot)
    {
        if (std::strcmp(text, kCanDoNames[slot]) == 0)
            return slot;
    }
    return -1;
}
} // namespace

CPlugInDescriptor::CPlugInDescriptor(std::string effectName, std::string productString, std::int32_t version,
                                     std::int32_t uniqueId, std::int32_t numPrograms, std::int32_t numParams)
    : m_effectName(std::move(effectName)), m_productString(std::move(productString)), m_version(version),
      m_uniqueId(uniqueId), m_numPrograms(numPrograms), m_numParams(numParams)
{
}

std::int32_t CPlugInDescriptor::CanDo(const char* capability) const
{
    const int slot = FindCanDoSlot(capability);
    return slot >= 0 ? m_canDo[slot] : -1;
}

void CPlugInDescriptor::SetCanDo(const char* capability, std::int32_t answer)
{
    // An unknown name yields -1 and is dropped without a report, so a misspelled capability leaves
    // the answers unchanged.
    const int slot = FindCanDoSlot(capability);
    if (slot >= 0)
        m_canDo[slot] = answer;
}

const char* CPlugInDescriptor::CanDoName(int slot)
{
    return slot >= 0 && slot < kCanDoCount ? kCanDoNames[slot] : "";
}

CPlugInDescriptor MakeVirmolDescriptor()
{
    // Version 111 is shown to the user as 1.11; the unique id spells 'M~ms'.
    CPlugInDescriptor descriptor("Virmol", "Virmol", 111, 0x4D7E6D73, 32, 92);
    descriptor.m_logging = true;
    descriptor.m_programsAreChunks = true;
    descriptor.m_midiInputChannels = 16;
    descriptor.m_midiOutputChannels = 0;
    descriptor.m_numInputs = 0;
    descriptor.m_numOutputs = 2;
    descriptor.m_isSynth = true;
    // These fill slots 2 and 3; the other six keep their initial -1.
    descriptor.SetCanDo("receiveVstEvents", 1);
    descriptor.SetCanDo("receiveVstMidiEvent", 1);
    return descriptor;
}
