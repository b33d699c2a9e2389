// Host calls of the environment through the test host, as a host makes them: parameter and program texts
// bounded to the host's buffers, refused indices, the pending sample rate, MIDI inside a block, and a resume.

#include "tests/plugin/PluginTestSupport.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using virmoltest::PluginTest;
using virmoltest::ReadFile;

namespace
{
// The log of the only instance of a test (instance numbers restart in every test process).
std::string InstanceLog(const std::filesystem::path& directory)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory))
    {
        if (entry.path().filename().string().find("_Log.txt") != std::string::npos)
            return ReadFile(entry.path());
    }
    return "";
}

// The instance's log once it holds the line: a writer thread writes the log shortly after the call.
std::string InstanceLogWith(const std::filesystem::path& directory, const std::string& line)
{
    std::string log;
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        log = InstanceLog(directory);
        if (log.find(line) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return log;
}
} // namespace

TEST_F(PluginTest, ParameterTextsOutsideTheHostListAreBoundedAndFresh)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    for (vst::int32 index : {92, -1, INT_MAX, INT_MIN})
    {
        char buffer[256];
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[255] = '\0';
        plugin->Dispatch(vst::effGetParamName, index, 0, buffer);
        EXPECT_STREQ(buffer, "index overflow") << index;
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[255] = '\0';
        plugin->Dispatch(vst::effGetParamLabel, index, 0, buffer);
        EXPECT_STREQ(buffer, "") << index; // never appended to what the host's buffer held
        EXPECT_EQ(plugin->GetParameter(index), 0.0f);
    }
}

// The host's parameter list, index by index: hosts store automation by index, so a parameter that moves
// breaks every song that automates it. Module by module in construction order; every index the descriptor
// announces names a parameter that a host can set.
TEST_F(PluginTest, HostParameterListKeepsItsOrderAndNamesEveryAnnouncedIndex)
{
    struct Module
    {
        int count;
        std::vector<std::string> names;
    };
    const std::vector<std::string> lfo = {"Rate", "PWM", "Step Rate", "Glide"};
    // Each effect slot: its phaser's LFO, its chorus's LFO (Rate alone), its filter effect.
    std::vector<std::string> slot = lfo;
    slot.push_back("Rate");
    for (const char* name : {"Cutoff L", "Cutoff R", "Width", "Resonan.", "Sense", "Saturat."})
        slot.push_back(name);
    const Module modules[] = {
        {4, {"Param."}}, // the program parameters
        {4, lfo},        // LFO 1..4
        {3, {"Depth", "Depth", "Tune", "Gliding", "Panning", "Gain", "Halfs", "Halfs 2nd", "Tune 2nd"}},
        {2, {"Cutoff L", "Cutoff R", "Width", "Resonan.", "Sense", "Saturat."}}, // filters 1 and 2
        {3, slot},
    };
    std::vector<std::string> expected;
    for (const Module& module : modules)
        for (int i = 0; i < module.count; ++i)
            expected.insert(expected.end(), module.names.begin(), module.names.end());

    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    constexpr int kAnnounced = 92;
    ASSERT_EQ(plugin->Effect()->numParams, kAnnounced);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kAnnounced));
    for (int index = 0; index < kAnnounced; ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(plugin->GetString(vst::effGetParamName, index), expected[index]);
        EXPECT_FALSE(plugin->GetString(vst::effGetParamDisplay, index).empty());
        // The host's value comes back as it was set (normalised values survive the range and back).
        plugin->SetParameter(index, 0.75f);
        EXPECT_NEAR(plugin->GetParameter(index), 0.75f, 0.02f);
    }
}

TEST_F(PluginTest, ProgramNamesByIndexRefuseOutOfRange)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    struct Case
    {
        vst::int32 index;
        vst::intptr answer;
        const char* text;
    };
    for (const Case& c :
         {Case{32, 0, "index range error"}, Case{-1, 0, "index range error"},
          Case{INT_MIN, 0, "index range error"}, Case{0, 1, "Init"}, Case{31, 1, "Space Bells"}})
    {
        char buffer[256];
        std::memset(buffer, 'x', sizeof(buffer));
        buffer[255] = '\0';
        EXPECT_EQ(plugin->Dispatch(vst::effGetProgramNameIndexed, c.index, 0, buffer), c.answer) << c.index;
        EXPECT_STREQ(buffer, c.text) << c.index;
        EXPECT_LT(std::strlen(buffer), 24u);
    }
    // A program number beyond the bank, negative or wider than 32 bits, selects nothing.
    plugin->Dispatch(vst::effSetProgram, 0, 7);
    for (vst::intptr program : {vst::intptr{-1}, vst::intptr{32}, (vst::intptr{1} << 32) + 3})
    {
        plugin->Dispatch(vst::effSetProgram, 0, program);
        EXPECT_EQ(plugin->Dispatch(vst::effGetProgram), 7) << program;
    }
    char name[] = "Lead";
    plugin->Dispatch(vst::effSetProgramName, 0, 0, name);
    EXPECT_EQ(plugin->GetString(vst::effGetProgramName), "Lead");
    void* chunk = nullptr;
    // The bank chunk: the marker and the archive, with the renamed program in it.
    const vst::intptr size = plugin->Dispatch(vst::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 4);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::memcmp(chunk, "\xFE\xFF\xFF\xFF", 4), 0);
    const std::string bytes(static_cast<const char*>(chunk), static_cast<std::size_t>(size));
    EXPECT_NE(bytes.find("07_Lead.dat"), std::string::npos);
}

TEST_F(PluginTest, NewSampleRateIsAppliedByTheRateCallSuspendedOrNot)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    // Suspended, as most hosts change it, and while running: either way the call itself applies it.
    plugin->Stop();
    plugin->SetSampleRate(48000);
    std::string log = InstanceLogWith(DataDirectory(), "CAEEnv::ApplySampleRate(48000)\n");
    EXPECT_LT(log.find("<- VST::setSampleRate(48000)\n"), log.find("CAEEnv::ApplySampleRate(48000)\n"));
    plugin->Start();

    plugin->SetSampleRate(96000);
    log = InstanceLogWith(DataDirectory(), "CAEEnv::ApplySampleRate(96000)\n");
    EXPECT_NE(log.find("CAEEnv::ApplySampleRate(96000)\n"), std::string::npos);
    float left[64] = {}, right[64] = {};
    float* outputs[2] = {left, right};
    ASSERT_TRUE(plugin->ProcessBlock(nullptr, outputs, 64));
}

TEST_F(PluginTest, ControllersAndAllNotesOffInsideBlocksDoNotDeadlock)
{
    // Controller 123 releases every note from inside the block, which already holds the program lock.
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    plugin->SendMidi({{0, 0x90, 60, 100}, {10, 0xB0, 7, 64}, {20, 0xB0, 123, 0}});
    std::vector<float> left, right;
    ASSERT_TRUE(plugin->Render({}, 2048, 256, left, right)) << plugin->LastError();
    EXPECT_EQ(left.size(), 2048u);
}

TEST_F(PluginTest, AResumeStartsFromSilence)
{
    // A host block that ends inside a tick leaves the rest of the tick for the next block; a suspend ends
    // that sound, and the rest of its tick must not play after the resume.
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    plugin->Dispatch(vst::effSetProgram, 0, 1);
    std::vector<float> left, right;
    ASSERT_TRUE(plugin->Render({{0, 60, 100, true}}, 6610, 512, left, right)) << plugin->LastError();
    ASSERT_GT(std::fabs(left.back()), 1e-3f) << "sounding at the suspend";
    plugin->Stop();
    plugin->Start();
    ASSERT_TRUE(plugin->Render({}, 100, 100, left, right));
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << "frame " << i;
}
