#pragma once
// Every program of the factory bank through one busy phrase, rendered the same way in every build, so that a
// render can be compared with one made by another build of the engine (by a hash of the samples) or with
// another way of rendering in the same build.

#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace testsupport
{
constexpr int kFactoryProgramCount = 32;

// The phrase every program plays, at 44.1 kHz in blocks of 256 frames: staggered notes that overlap, a
// cluster of 18 keys that steals voices, a sweep of the modulation wheel and the pitch wheel, and every key
// let go before the end so that releases and fade-outs play. Returns left then right.
inline std::vector<float> RenderFactoryPhrase(CPlugIn& plugin)
{
    constexpr int kBlockFrames = 256;
    constexpr int kBlocks = 40;
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::vector<float> rendered[2];
    for (int block = 0; block < kBlocks; ++block)
    {
        const int start = block * kBlockFrames;
        miditest::HostEvents events;
        for (int key = 0; key < 12; ++key)
        {
            const int on = 500 * key;
            const int off = on + 1800 + 300 * (key % 4);
            if (on >= start && on < start + kBlockFrames)
                events.Midi(on - start, 0x90, 43 + 4 * key, 70 + 4 * key);
            if (off >= start && off < start + kBlockFrames)
                events.Midi(off - start, 0x80, 43 + 4 * key, 0);
        }
        if (block == 22)
            for (int key = 0; key < 18; ++key)
                events.Midi(key, 0x90, 36 + 3 * key, 100);
        if (block == 30)
            events.Midi(0, 0xB0, 123, 0);
        events.Midi(0, 0xB0, 1, (block * 7) % 128);
        events.Midi(0, 0xE0, 0, 64 + (block % 32) - 16);
        plugin.processEvents(events.Get());
        plugin.processReplacing(nullptr, outputs, kBlockFrames);
        rendered[0].insert(rendered[0].end(), left.begin(), left.end());
        rendered[1].insert(rendered[1].end(), right.begin(), right.end());
    }
    rendered[0].insert(rendered[0].end(), rendered[1].begin(), rendered[1].end());
    return rendered[0];
}

// Every program of the bank in turn through the phrase, on one instance (building an instance costs far
// more than the phrase, above all in the sanitizer builds) with 16 voices and the noise generator seeded
// alike. Between programs the instance stops, takes the next program and starts again, as a host switches
// programs. prepare runs on the instance before the first program. Returns each program's render.
inline std::vector<std::vector<float>> RenderFactoryBank(const std::function<void(CPlugIn&)>& prepare)
{
    constexpr int kBlockFrames = 256;
    auto plugin = MakePlugIn();
    // The noise buffer is drawn when the rate changes: seed first, then change the rate there and back.
    plugin->GetRandom().Seed(17u);
    plugin->setSampleRate(48000.0f);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(kBlockFrames);
    prepare(*plugin);
    std::vector<std::vector<float>> renders;
    for (int program = 0; program < kFactoryProgramCount; ++program)
    {
        plugin->suspend();
        plugin->setProgram(program);
        plugin->GetGlobalParams()->SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f);
        plugin->resume();
        renders.push_back(RenderFactoryPhrase(*plugin));
    }
    return renders;
}

// FNV-1a over the samples' bits.
inline std::uint64_t HashSamples(const std::vector<float>& samples)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (float sample : samples)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &sample, sizeof(bits));
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
} // namespace testsupport
