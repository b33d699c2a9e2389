#pragma once
// What an instance is: names, version, VST identity, counts, channel configuration and its answers to the
// host's capability questions. Filled by the plug-in entry; the environment keeps its own copy for its life.
// Plain data, copied freely; read from any thread.

#include <cstdint>
#include <string>

class CPlugInDescriptor
{
public:
    static constexpr int kCanDoCount = 8;

    CPlugInDescriptor(std::string effectName, std::string productString, std::int32_t version,
                      std::int32_t uniqueId, std::int32_t numPrograms, std::int32_t numParams);

    // The host's canDo answer for a capability string: 1, 0 or -1 (-1 for any string not known here,
    // compared case-sensitively; a null text counts as empty).
    std::int32_t CanDo(const char* capability) const;
    void SetCanDo(const char* capability, std::int32_t answer);

    static const char* CanDoName(int slot);

    std::string m_effectName;
    std::string m_productString;
    std::int32_t m_version;
    std::int32_t m_uniqueId;
    std::int32_t m_numPrograms;
    std::int32_t m_numParams;
    bool m_logging = true;
    // The factory programs fill the bank at construction. An instance that takes its bank from elsewhere at
    // once (the editor process's mirror, given the plug-in's state) skips them: reading them is a good part
    // of an instance's build.
    bool m_factoryBank = true;
    // An instance that never renders a block (the editor process's mirror, whose editor only reads and
    // writes values) gives the effects' delay rings a token size: zeroing their full length is another good
    // part of an instance's build.
    bool m_rendersAudio = true;
    bool m_programsAreChunks = false;
    std::int32_t m_midiInputChannels = 0;
    std::int32_t m_midiOutputChannels = 0;
    std::int32_t m_numInputs = 0;
    std::int32_t m_numOutputs = 2;
    bool m_isSynth = false;
    std::int32_t m_canDo[kCanDoCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The descriptor of this product, as the plug-in entry and the standalone program hand it to an instance.
CPlugInDescriptor MakeVirmolDescriptor();
