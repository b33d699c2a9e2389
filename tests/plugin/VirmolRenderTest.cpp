// Host framing of the rendered output as a host drives it: every block size gives exactly the frames asked
// for, and all sizes give the same stream; and the factory programs sound.

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AudioAnalysis.h"
#include "tests/support/VstHostCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using virmoltest::PluginTest;

namespace
{
constexpr int kTotalFrames = 20000;

// Renders kTotalFrames in blocks of blockFrames into buffers primed with NaN, with a guard frame behind each
// block that must stay NaN. Keys go down and up across block boundaries. Returns the left stream followed
// by the right one.
std::vector<float> RenderInBlocks(vsthost::HostedPlugin& plugin, int blockFrames, bool& wroteOutside)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> left, right;
    wroteOutside = false;
    for (int start = 0; start < kTotalFrames; start += blockFrames)
    {
        const int frames = std::min(blockFrames, kTotalFrames - start);
        std::vector<vsthost::MidiMessage> messages;
        for (int key = 0; key < 30; ++key)
        {
            const int onFrame = key * 600;
            const int offFrame = onFrame + 1500;
            if (onFrame >= start && onFrame < start + frames)
                messages.push_back({onFrame - start, 0x90, static_cast<unsigned char>(48 + key), 100});
            if (offFrame >= start && offFrame < start + frames)
                messages.push_back({offFrame - start, 0x80, static_cast<unsigned char>(48 + key), 0});
        }
        // In time order, as hosts hand events over.
        std::stable_sort(messages.begin(), messages.end(),
                         [](const vsthost::MidiMessage& a, const vsthost::MidiMessage& b)
                         { return a.deltaFrames < b.deltaFrames; });
        if (!messages.empty())
            plugin.SendMidi(messages);
        std::vector<float> blockLeft(frames + 1, nan), blockRight(frames + 1, nan);
        float* outputs[2] = {blockLeft.data(), blockRight.data()};
        EXPECT_TRUE(plugin.ProcessBlock(nullptr, outputs, frames));
        wroteOutside = wroteOutside || !std::isnan(blockLeft[frames]) || !std::isnan(blockRight[frames]);
        left.insert(left.end(), blockLeft.begin(), blockLeft.end() - 1);
        right.insert(right.end(), blockRight.begin(), blockRight.end() - 1);
    }
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST_F(PluginTest, EveryHostBlockSizeGivesTheFramesAskedForAndTheSameStream)
{
    std::vector<float> reference;
    for (int blockFrames : {4096, 1, 7, 44, 100, 512})
    {
        SCOPED_TRACE(blockFrames);
        vsthost::HostOptions options;
        options.blockSize = 4096;
        auto plugin = CreateInstance(options);
        ASSERT_NE(plugin, nullptr);
        bool wroteOutside = false;
        const std::vector<float> stream = RenderInBlocks(*plugin, blockFrames, wroteOutside);
        EXPECT_FALSE(wroteOutside) << "wrote past the block";
        ASSERT_EQ(stream.size(), 2u * kTotalFrames);
        float peak = 0.0f;
        for (std::size_t i = 0; i < stream.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(stream[i])) << i; // also catches a frame left unwritten (NaN)
            peak = std::max(peak, std::fabs(stream[i]));
        }
        EXPECT_GT(peak, 0.05f) << "the first factory program sounds";
        if (reference.empty())
            reference = stream;
        EXPECT_EQ(stream, reference);
    }
}

TEST_F(PluginTest, FactoryProgramsSoundInTune)
{
    vsthost::HostOptions options;
    options.blockSize = 512;
    auto plugin = CreateInstance(options);
    ASSERT_NE(plugin, nullptr);
    const int second = 44100;
    for (int program = 0; program < 8; ++program)
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        std::vector<float> left, right;
        ASSERT_TRUE(
            plugin->Render({{0, 69, 100, true}, {second, 69, 0, false}}, second + 4410, 512, left, right))
            << plugin->LastError();
        const std::vector<float> held = audiotest::Slice(left, 4410, static_cast<std::size_t>(second));
        EXPECT_TRUE(audiotest::AllFinite(left) && audiotest::AllFinite(right)) << program;
        // Over the whole note: a pluck has decayed by the time the held part starts.
        const std::size_t noteFrames = static_cast<std::size_t>(second);
        EXPECT_GT(audiotest::Rms(audiotest::Slice(left, 0, noteFrames)) +
                      audiotest::Rms(audiotest::Slice(right, 0, noteFrames)),
                  0.01)
            << program;
        EXPECT_LT(audiotest::PeakAbs(left), 1.5) << program;
        if (program == 0)
        {
            // One saw on oscillator 1, which "Detune" 0.33 moves by -0.46 Hz.
            EXPECT_NEAR(audiotest::ZeroCrossingFrequency(held, second), 440.0 - 0.33 * 1.4, 0.05);
        }
        plugin->Dispatch(vst::effMainsChanged, 0, 0);
        plugin->Dispatch(vst::effMainsChanged, 0, 1);
    }
}

using testsupport::CommandResult;
using testsupport::RunVstHost;

// The demo phrase of scripts/run.sh: a melody on the one-voice program, rendered by the test host's command.
TEST_F(PluginTest, DemoPhraseRendersThroughTheTestHost)
{
    const std::filesystem::path wav = m_dataHome / "demo.wav";
    const CommandResult result =
        RunVstHost(std::string("render '") + VIRMOL_PLUGIN_PATH + "' '" + wav.string() +
                   "' --seconds 2 --notes 48,55,60,63,67,72,67,63 --phrase --repeat "
                   "5512 --program 1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::size_t peakAt = result.output.find("peak ");
    ASSERT_NE(peakAt, std::string::npos) << result.output;
    const double peak = std::atof(result.output.c_str() + peakAt + 5);
    EXPECT_GT(peak, 0.05) << result.output;
    EXPECT_LT(peak, 1.0) << result.output;
    EXPECT_GT(std::filesystem::file_size(wav), 2u * 44100u * 2u * 2u);
}

namespace
{
// Left channel of a 16-bit stereo file written by the test host, from its first frame at or after fromFrame.
std::vector<float> ReadPcm16Left(const std::filesystem::path& path, std::size_t fromFrame)
{
    const std::string bytes = virmoltest::ReadFile(path);
    const std::size_t data = bytes.find("data");
    std::vector<float> left;
    for (std::size_t at = data + 8 + fromFrame * 4; data != std::string::npos && at + 4 <= bytes.size();
         at += 4)
    {
        const auto low = static_cast<unsigned char>(bytes[at]);
        const auto high = static_cast<unsigned char>(bytes[at + 1]);
        left.push_back(static_cast<float>(static_cast<std::int16_t>(low | (high << 8))) / 32768.0f);
    }
    return left;
}
} // namespace

// What bench/peers.sh relies on: --chunk plays a program a host stored, --hold keeps the keys down to the
// end, --time reports the speed.
TEST_F(PluginTest, TestHostPlaysAStoredChunkHeldToTheEnd)
{
    // The preset chunk of program 1, as a host stores it; program 0, which plays unless the chunk is applied,
    // sounds different.
    const std::filesystem::path chunkPath = m_dataHome / "program1.chunk";
    {
        auto plugin = CreateInstance();
        ASSERT_NE(plugin, nullptr);
        plugin->Dispatch(vst::effSetProgram, 0, 1);
        void* pChunk = nullptr;
        const vst::intptr size = plugin->Dispatch(vst::effGetChunk, 1, 0, &pChunk);
        ASSERT_GT(size, 0);
        std::ofstream(chunkPath, std::ios::binary).write(static_cast<const char*>(pChunk), size);
        plugin->Close();
    }
    const std::string plugin = std::string("render '") + VIRMOL_PLUGIN_PATH + "' '";
    const std::string options = "' --seconds 1 --notes 60 ";
    const std::filesystem::path byProgram = m_dataHome / "program.wav";
    const std::filesystem::path byChunk = m_dataHome / "chunk.wav";
    EXPECT_EQ(RunVstHost(plugin + byProgram.string() + options + "--program 1").exitCode, 0);
    const CommandResult timed = RunVstHost(plugin + byChunk.string() + options + "--chunk '" +
                                           chunkPath.string() + "' --hold --time");
    EXPECT_EQ(timed.exitCode, 0) << timed.output;
    EXPECT_NE(timed.output.find("x real time"), std::string::npos) << timed.output;

    // The same sound until the key goes up at 0.75 s; over the last tenth of a second the held note sounds
    // on while the released one has faded.
    const std::vector<float> released = ReadPcm16Left(byProgram, 0);
    const std::vector<float> held = ReadPcm16Left(byChunk, 0);
    ASSERT_EQ(held.size(), 44100u);
    ASSERT_EQ(released.size(), held.size());
    const std::size_t keyUp = 33075;
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + keyUp, released.begin()));
    const std::size_t tail = 39690;
    EXPECT_GT(audiotest::Rms(audiotest::Slice(held, tail, held.size())),
              1.5 * audiotest::Rms(audiotest::Slice(released, tail, held.size())));
}
