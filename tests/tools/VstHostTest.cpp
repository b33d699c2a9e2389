// Tests of the VST 2.4 test host: its own behaviour against a scripted in-process plug-in, real third-party
// plug-ins from Debian's dpf-plugins-vst package, the vsthost command and the WAV writer.

#include "tools/vsthost/VstHost.h"
#include "tests/support/VstHostCommand.h"
#include "tools/vsthost/WavWriter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// ---- A scripted plug-in ------------------------------------------------------------------------------

struct DispatcherCall
{
    // The tests read the arguments by opcode: opt carries the sample rate, value the block size
    // and the on or off of effMainsChanged.
    vst::int32 opcode;
    vst::intptr value;
    float opt;
};

struct ReceivedEvent
{
    std::size_t block; // index of the process call the event belongs to
    int deltaFrames;
    // The whole first MIDI byte: 0x90 for a note on and 0x80 for a note off on the first channel.
    int status;
    int data1;
    int data2;
};

// Records what the host does to it; behaves like a plug-in that asks the host for things from its entry.
struct FakePlugin
{
    // Set by the test before the host is created.
    vst::int32 magic = vst::kEffectMagic;
    int numOutputs = 2;
    // When false, processReplacing is left null in the record, so the host has to fall back on the
    // accumulating call.
    bool replacing = true;
    double cpuSecondsPerBlock = 0.0; // busy work in each process call

    // The host is given a pointer to this member, so the FakePlugin has to outlive the
    // HostedPlugin. In the tests the host is a local of the test body and goes before the
    // fixture's m_fake.
    vst::AEffect effect{};
    vst::audioMasterCallback host = nullptr;
    // Starts at -1, which differs from both the refusing answer 0 and a real version, so an entry
    // that was not reached can be told apart.
    vst::intptr versionSeen = -1;
    vst::intptr sampleRateSeenInEntry = -1;
    std::vector<DispatcherCall> calls;
    std::vector<ReceivedEvent> events;
    std::vector<int> blockFrames;
    // One entry per process call; -1.0 marks a block for which the host gave no time.
    std::vector<double> samplePosSeen;
    // Runs on across Render calls, since nothing resets it. FakeProcessReplacing alone advances
    // it.
    int framesDone = 0;
};

FakePlugin* g_pFake = nullptr; // the entry has no user argument, like a real one

vst::intptr FakeDispatcher(vst::AEffect* effect, vst::int32 opcode, vst::int32 index, vst::intptr value,
                           void* ptr, float opt)
{
    FakePlugin& fake = *static_cast<FakePlugin*>(effect->object);
    // Logged before it is answered, so opcodes that fall through to the default reply of 0 are in
    // the record too.
    fake.calls.push_back({opcode, value, opt});
    switch (opcode)
    {
    case vst::effGetEffectName: // far past the format's 32 characters
        // Writes 100 characters and no terminator, so the host gets a proper string only if its
        // buffer is larger than that and was zeroed before the call.
        std::memset(ptr, 'x', 100);
        return 1;
    case vst::effProcessEvents:
    {
        const auto* list = static_cast<const vst::VstEvents*>(ptr);
        for (int i = 0; i < list->numEvents; ++i)
        {
            const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(list->events[i]);
            EXPECT_EQ(vst::kVstMidiType, midi->type);
            EXPECT_EQ(static_cast<vst::int32>(sizeof(vst::VstMidiEvent)), midi->byteSize);
            // Events arrive before the process call they belong to, so the number of blocks
            // started so far is that block's index: 0 before the first call. The cast keeps a
            // status of 0x90 from turning into -112 where char is signed.
            fake.events.push_back({fake.blockFrames.size(), midi->deltaFrames,
                                   static_cast<unsigned char>(midi->midiData[0]), midi->midiData[1],
                                   midi->midiData[2]});
        }
        return 1;
    }
    case vst::effVendorSpecific: // a parameter drag in the plug-in's editor
        // The order of a real drag: begin, new value, end. The dispatcher's index picks the
        // parameter and opt is the value, so a test can choose both through Dispatch.
        fake.host(effect, vst::audioMasterBeginEdit, index, 0, nullptr, 0);
        fake.host(effect, vst::audioMasterAutomate, index, 0, nullptr, opt);
        fake.host(effect, vst::audioMasterEndEdit, index, 0, nullptr, 0);
        return 1;
    default:
        return 0;
    }
}

// Shared start of both process calls. It records the block length and the transport position seen
// from inside the call, then burns the requested CPU time.
void FakeStartBlock(vst::AEffect* effect, int frames)
{
    FakePlugin& fake = *static_cast<FakePlugin*>(effect->object);
    fake.blockFrames.push_back(frames);
    const auto* time = reinterpret_cast<const vst::VstTimeInfo*>(
        fake.host(effect, vst::audioMasterGetTime, 0, 0, nullptr, 0));
    fake.samplePosSeen.push_back(time != nullptr ? time->samplePos : -1.0);
    // Spins on the process CPU clock instead of sleeping, because a sleep would add nothing to the
    // time the host measures. With the default of 0.0 the loop ends at once.
    const double busyUntil = vsthost::ProcessCpuSeconds() + fake.cpuSecondsPerBlock;
    while (vsthost::ProcessCpuSeconds() < busyUntil)
    {
    }
}

// Channel c, absolute frame n carries n + c / 2, so tests can see where every sample landed.
void FakeProcessReplacing(vst::AEffect* effect, float** /*inputs*/, float** outputs, vst::int32 frames)
{
    FakePlugin& fake = *static_cast<FakePlugin*>(effect->object);
    FakeStartBlock(effect, frames);
    for (int c = 0; c < fake.numOutputs; ++c)
    {
        for (int i = 0; i < frames; ++i)
            outputs[c][i] = static_cast<float>(fake.framesDone + i) + 0.5f * static_cast<float>(c);
    }
    // Advanced after the last channel, because every channel of the block counts from the same
    // first frame. With blocks of 256, the second block starts at 256 on the left and 256.5 on the
    // right.
    fake.framesDone += frames;
}

// The old accumulating call: correct only if the host zeroes the outputs before every block.
void FakeProcessAccumulating(vst::AEffect* effect, float** /*inputs*/, float** outputs, vst::int32 frames)
{
    FakePlugin& fake = *static_cast<FakePlugin*>(effect->object);
    FakeStartBlock(effect, frames);
    for (int c = 0; c < fake.numOutputs; ++c)
    {
        // Adds instead of assigning, so whatever the host left in the buffer shows up in the
        // result.
        for (int i = 0; i < frames; ++i)
            outputs[c][i] += 1.0f;
    }
}

vst::AEffect* FakeEntry(vst::audioMasterCallback host)
{
    FakePlugin& fake = *g_pFake;
    fake.host = host;
    // Asked with a null effect, as no record has been offered yet; the host has to find out by
    // other means which instance the call belongs to.
    fake.versionSeen = host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0);
    // A version of 0 makes the entry give up and return null, which is how a test provokes a
    // refused load.
    if (fake.versionSeen == 0)
        return nullptr;
    // Our own record before the host has it, with resvd1 not yet cleared: the host must not follow it.
    fake.effect.resvd1 = 0x5eed;
    // The dispatcher and object are filled in further down, so on a fresh record the host must
    // answer this without calling back into the plug-in.
    fake.sampleRateSeenInEntry = host(&fake.effect, vst::audioMasterGetSampleRate, 0, 0, nullptr, 0);
    fake.effect.magic = fake.magic;
    fake.effect.dispatcher = &FakeDispatcher;
    fake.effect.processReplacing = fake.replacing ? &FakeProcessReplacing : nullptr;
    fake.effect.process = &FakeProcessAccumulating;
    fake.effect.numInputs = 0;
    fake.effect.numOutputs = fake.numOutputs;
    // The dispatcher and the process functions find their FakePlugin through this pointer, so it
    // must be set before the record is returned.
    fake.effect.object = &fake;
    return &fake.effect;
}

std::vector<vst::int32> Opcodes(const std::vector<DispatcherCall>& calls)
{
    std::vector<vst::int32> opcodes;
    for (const DispatcherCall& call : calls)
        opcodes.push_back(call.opcode);
    return opcodes;
}

// SetUp publishes m_fake for the entry function, which takes no user argument. A test changes
// m_fake and m_options first and then calls Create, because the entry copies the settings into the
// effect record at that moment.
class HostWithFakePlugin : public ::testing::Test
{
protected:
    void SetUp() override { g_pFake = &m_fake; }
    void TearDown() override { g_pFake = nullptr; }

    std::unique_ptr<vsthost::HostedPlugin> Create()
    {
        std::string error;
        auto host = vsthost::HostedPlugin::Create(&FakeEntry, m_options, error);
        // A fatal ASSERT cannot be used in a function that returns a value, so this one only
        // records the failure; callers follow with ASSERT_TRUE before they use the pointer.
        EXPECT_TRUE(host) << error;
        return host;
    }

    FakePlugin m_fake;
    vsthost::HostOptions m_options = MakeOptions();

private:
    static vsthost::HostOptions MakeOptions()
    {
        vsthost::HostOptions options;
        options.sampleRate = 48000;
        options.blockSize = 256;
        return options;
    }
};

// The entry calls the host before Create has returned, so the answers have to come from the
// instance still under construction: 2400 for the version and 48000 from the options.
TEST_F(HostWithFakePlugin, CallbacksFromInsideTheEntryReachTheHostBeingCreated)
{
    auto host = Create();
    ASSERT_TRUE(host);
    EXPECT_EQ(2400, m_fake.versionSeen);
    EXPECT_EQ(48000, m_fake.sampleRateSeenInEntry);
    // The host stores its own address in resvd1 once it has the record, replacing the 0x5eed that
    // the entry put there.
    EXPECT_EQ(reinterpret_cast<vst::intptr>(host.get()), m_fake.effect.resvd1);
    const std::vector<vst::int32> opcodes = host->OpcodeLog();
    ASSERT_GE(opcodes.size(), 2u);
    // Calls made during the entry are logged in the order they came, so they lead the list.
    EXPECT_EQ(vst::audioMasterVersion, opcodes[0]);
    EXPECT_EQ(vst::audioMasterGetSampleRate, opcodes[1]);
}

TEST_F(HostWithFakePlugin, RefusedOrForeignRecordsAreReported)
{
    // The version answer 0 reaches FakeEntry, which returns null; the error has to say that no
    // effect came back.
    m_options.versionAnswer = 0;
    std::string error;
    EXPECT_FALSE(vsthost::HostedPlugin::Create(&FakeEntry, m_options, error));
    EXPECT_NE(std::string::npos, error.find("no effect")) << error;

    m_options.versionAnswer = 2400;
    // This time the entry returns a complete record with the wrong magic, so the refusal has to
    // come from the host's check of that field.
    m_fake.magic = vst::FourCharCode('N', 'o', 'p', 'e');
    error.clear();
    EXPECT_FALSE(vsthost::HostedPlugin::Create(&FakeEntry, m_options, error));
    EXPECT_NE(std::string::npos, error.find("VstP")) << error;
    // The log spans both attempts: the first never got as far as a dispatcher, and the second must
    // be turned down before effOpen.
    EXPECT_TRUE(m_fake.calls.empty()) << "a foreign record must not be called";
}

TEST_F(HostWithFakePlugin, StartsUpAndClosesLikeAHost)
{
    auto host = Create();
    ASSERT_TRUE(host);
    // The order matters: rate and block size are announced after opening and before
    // effMainsChanged switches processing on. The indices 1, 2 and 3 below refer to this list.
    const std::vector<vst::int32> startUp = {vst::effOpen, vst::effSetSampleRate, vst::effSetBlockSize,
                                             vst::effMainsChanged};
    EXPECT_EQ(startUp, Opcodes(m_fake.calls));
    EXPECT_FLOAT_EQ(48000.0f, m_fake.calls[1].opt);
    EXPECT_EQ(256, m_fake.calls[2].value);
    EXPECT_EQ(1, m_fake.calls[3].value);
    EXPECT_TRUE(host->IsRunning());

    // Emptied so that the log holds nothing but the shutdown.
    m_fake.calls.clear();
    host->Close();
    // Closing twice, and destroying the host afterwards, must send the shutdown pair just once;
    // the comparison of the complete log below proves it.
    host->Close();
    EXPECT_EQ(0, host->Dispatch(vst::effGetVstVersion));
    EXPECT_EQ(nullptr, host->Effect());
    host.reset();
    const std::vector<vst::int32> shutDown = {vst::effMainsChanged, vst::effClose};
    EXPECT_EQ(shutDown, Opcodes(m_fake.calls));
    // Value 0 switches the plug-in off before effClose, mirroring the 1 sent at start-up.
    EXPECT_EQ(0, m_fake.calls[0].value);
}

TEST_F(HostWithFakePlugin, AnswersTheAudioMasterCalls)
{
    auto host = Create();
    ASSERT_TRUE(host);
    // Goes through the callback the entry received, so the host is asked just as a plug-in would
    // ask it after loading.
    const auto ask = [this](vst::int32 opcode, void* ptr = nullptr)
    { return m_fake.host(&m_fake.effect, opcode, 0, 0, ptr, 0); };
    struct CanDoCase
    {
        const char* capability;
        vst::intptr answer;
    };
    // The capabilities the host claims answer 1 and the others 0. "sendVstEventsX" shows that the
    // whole string is compared, since a prefix match would accept it.
    const CanDoCase canDo[] = {{"sendVstEvents", 1},    {"sendVstMidiEvent", 1},    {"sendVstTimeInfo", 1},
                               {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
                               {"openFileSelector", 0}, {"sendVstEventsX", 0},      {"", 0}};
    for (const CanDoCase& c : canDo)
    {
        // Copied because ptr is a pointer to non-const, which a string literal's characters cannot
        // be passed as.
        std::string asked = c.capability;
        EXPECT_EQ(c.answer, ask(vst::audioMasterCanDo, asked.data())) << c.capability;
    }
    // Without a string the answer must be 0, and the null pointer must not be read.
    EXPECT_EQ(0, ask(vst::audioMasterCanDo));

    char text[64];
    // Filled with '#' so that a string written without its terminator would fail the comparison.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(1, ask(vst::audioMasterGetVendorString, text));
    EXPECT_STREQ("Virmol Test Host", text);
    EXPECT_EQ(1, ask(vst::audioMasterGetProductString, text));
    EXPECT_STREQ("vsthost", text);

    EXPECT_EQ(48000, ask(vst::audioMasterGetSampleRate));
    EXPECT_EQ(256, ask(vst::audioMasterGetBlockSize));
    EXPECT_EQ(0, ask(vst::audioMasterCurrentId));
    EXPECT_EQ(0, ask(vst::audioMasterGetDirectory));
    // The answer is the address of the host's own time record, not of a copy.
    EXPECT_EQ(reinterpret_cast<vst::intptr>(&host->TimeInfo()), ask(vst::audioMasterGetTime));
    host->SetTimeInfoAvailable(false);
    EXPECT_EQ(0, ask(vst::audioMasterGetTime));
    // Counts both questions, including the one answered with 0 while time info was switched off.
    EXPECT_EQ(2, host->CallCount(vst::audioMasterGetTime));
}

TEST_F(HostWithFakePlugin, RecordsAutomationAndEditCalls)
{
    auto host = Create();
    ASSERT_TRUE(host);
    // Makes the fake run its drag for parameter 7 with value 0.25.
    host->Dispatch(vst::effVendorSpecific, 7, 0, nullptr, 0.25f);

    const std::vector<vsthost::AutomationRecord> automation = host->AutomationLog();
    ASSERT_EQ(1u, automation.size());
    EXPECT_EQ(7, automation[0].index);
    EXPECT_FLOAT_EQ(0.25f, automation[0].value);
    const std::vector<vsthost::HostCall> calls = host->CallLog();
    // Two, not three: the value change goes to the automation log, while the begin and end of the
    // edit are kept here.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(vst::audioMasterBeginEdit, calls[0].opcode);
    EXPECT_EQ(vst::audioMasterEndEdit, calls[1].opcode);
    EXPECT_EQ(7, calls[1].index);

    // Must reset the counters per opcode as well as the lists.
    host->ClearLogs();
    EXPECT_TRUE(host->OpcodeLog().empty());
    EXPECT_EQ(0, host->CallCount(vst::audioMasterAutomate));
}

TEST_F(HostWithFakePlugin, OverlongStringsAreReturnedWhole)
{
    auto host = Create();
    ASSERT_TRUE(host);
    EXPECT_EQ(std::string(100, 'x'), host->GetString(vst::effGetEffectName));
    // The fake answers this opcode with 0 and writes nothing, so the result must be empty, with
    // nothing left from the longer string before it.
    EXPECT_EQ("", host->GetString(vst::effGetVendorString));
}

TEST_F(HostWithFakePlugin, RenderSendsEachNoteInItsBlockAndJoinsTheBlocks)
{
    auto host = Create();
    ASSERT_TRUE(host);
    // Out of order on purpose; the last note lies past the end and is never sent.
    const std::vector<vsthost::NoteEvent> notes = {{700, 60, 0, false},  {0, 60, 100, true},
                                                   {255, 64, 90, true},  {256, 67, 80, true},
                                                   {100, 62, 127, true}, {1000, 72, 100, true}};
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_TRUE(host->Render(notes, 1000, 256, left, right)) << host->LastError();

    // 1000 frames in blocks of 256: three full ones make 768, and the last holds the remaining
    // 232.
    const std::vector<int> blocks = {256, 256, 256, 232};
    EXPECT_EQ(blocks, m_fake.blockFrames);
    struct Expected
    {
        std::size_t block;
        int deltaFrames, status, note, velocity;
    };
    // Sorted by frame and counted from the start of each block. Frame 255 is the last of block 0
    // and 256 the first of block 1; frame 700 is 2 * 256 + 188, so the note off comes at offset
    // 188 of block 2.
    const Expected expected[] = {{0, 0, 0x90, 60, 100},
                                 {0, 100, 0x90, 62, 127},
                                 {0, 255, 0x90, 64, 90},
                                 {1, 0, 0x90, 67, 80},
                                 {2, 188, 0x80, 60, 0}};
    // Five of the six notes, as the one at frame 1000 lies just past the last frame, 999. Checked
    // fatally because the loop indexes expected by the received events.
    ASSERT_EQ(std::size(expected), m_fake.events.size());
    for (std::size_t i = 0; i < m_fake.events.size(); ++i)
    {
        const ReceivedEvent& got = m_fake.events[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(expected[i].block, got.block);
        EXPECT_EQ(expected[i].deltaFrames, got.deltaFrames);
        EXPECT_EQ(expected[i].status, got.status);
        EXPECT_EQ(expected[i].note, got.data1);
        EXPECT_EQ(expected[i].velocity, got.data2);
    }

    ASSERT_EQ(1000u, left.size());
    ASSERT_EQ(1000u, right.size());
    // Both sides of the first join, plus the first and last frame. A lost, repeated or shifted
    // block would change the ramp at one of them.
    for (int n : {0, 255, 256, 999})
    {
        EXPECT_EQ(static_cast<float>(n), left[static_cast<std::size_t>(n)]);
        EXPECT_EQ(static_cast<float>(n) + 0.5f, right[static_cast<std::size_t>(n)]);
    }
}

TEST_F(HostWithFakePlugin, RenderAdvancesTheTransport)
{
    auto host = Create();
    ASSERT_TRUE(host);
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_TRUE(host->Render({}, 48000 * 3, 256, left, right));
    EXPECT_EQ(0.0, m_fake.samplePosSeen.front());
    EXPECT_EQ(256.0, m_fake.samplePosSeen[1]);
    // After rendering, the position stands at the end, 144000 frames, not at the start of the last
    // block.
    EXPECT_DOUBLE_EQ(48000.0 * 3, host->TimeInfo().samplePos);
    EXPECT_NEAR(6.0, host->TimeInfo().ppqPos, 1e-9); // 3 s at 120 beats per minute
    // With four quarter notes to the bar, bars start at 0, 4 and 8, so position 6 lies in the bar
    // that began at 4.
    EXPECT_NEAR(4.0, host->TimeInfo().barStartPos, 1e-9);
}

TEST_F(HostWithFakePlugin, MonoOutputGoesToBothSides)
{
    // Set before Create, since the entry copies it into the effect record.
    m_fake.numOutputs = 1;
    auto host = Create();
    ASSERT_TRUE(host);
    std::vector<float> left;
    std::vector<float> right;
    // Blocks of 128, 128 and 44 frames; the last frame of the ramp is 299, and the right side must
    // carry it without the 0.5 of a second channel.
    ASSERT_TRUE(host->Render({}, 300, 128, left, right));
    EXPECT_EQ(left, right);
    EXPECT_EQ(299.0f, right.back());
}

TEST_F(HostWithFakePlugin, AccumulatingPluginsGetZeroedOutputsEveryBlock)
{
    // Leaves processReplacing null, so the host has only the accumulating call to use.
    m_fake.replacing = false;
    auto host = Create();
    ASSERT_TRUE(host);
    std::vector<float> left;
    std::vector<float> right;
    ASSERT_TRUE(host->Render({}, 1000, 256, left, right));
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Each call adds 1 to what it finds, so a frame that still held the previous block's
        // output would read 2.
        ASSERT_EQ(1.0f, left[i]) << "frame " << i;
        ASSERT_EQ(1.0f, right[i]) << "frame " << i;
    }
}

// The speed the host reports is the plug-in's: the CPU time inside its calls, counted afresh by each Render.
// The bounds tell the faults apart from the clock's noise (the process clock also counts the sanitizers'
// threads): a block counted twice doubles the sum, a count carried over adds the first rendering's.
TEST_F(HostWithFakePlugin, RenderCountsTheCpuTimeSpentInsideThePlugIn)
{
    m_fake.cpuSecondsPerBlock = 0.002;
    auto host = Create();
    ASSERT_TRUE(host);
    std::vector<float> left;
    std::vector<float> right;
    // Four blocks of 2 ms make 8 ms. The upper bound is 12 ms, so a block time counted twice, 16
    // ms, fails.
    ASSERT_TRUE(host->Render({{0, 60, 100, true}}, 1000, 256, left, right)); // 4 blocks
    const double busySeconds = 4 * 0.002;
    EXPECT_GE(host->RenderCpuSeconds(), busySeconds);
    EXPECT_LT(host->RenderCpuSeconds(), 1.5 * busySeconds);

    m_fake.cpuSecondsPerBlock = 0.0;
    ASSERT_TRUE(host->Render({}, 1000, 256, left, right));
    // The limit is 4 ms; a sum carried over from the first rendering would bring at least 8 ms.
    EXPECT_LT(host->RenderCpuSeconds(), 0.5 * busySeconds) << "a new rendering counts from zero";
}

TEST_F(HostWithFakePlugin, RenderRefusesRequestsAHostWouldNotMake)
{
    auto host = Create();
    ASSERT_TRUE(host);
    struct Case
    {
        const char* what;
        std::vector<vsthost::NoteEvent> notes;
        int totalFrames;
        int blockSize;
    };
    // Each row breaks one rule and leaves the rest valid. The block of 257 is one frame more than
    // the 256 announced at start-up, and 128 is one above the highest MIDI note.
    const Case cases[] = {
        {"block larger than announced", {}, 1000, 257},
        {"empty block", {}, 1000, 0},
        {"negative length", {}, -1, 256},
        {"note number above 127", {{0, 128, 100, true}}, 1000, 256},
        {"negative velocity", {{0, 60, -1, true}}, 1000, 256},
        {"negative frame", {{-1, 60, 100, true}}, 1000, 256},
    };
    for (const Case& c : cases)
    {
        std::vector<float> left;
        std::vector<float> right;
        EXPECT_FALSE(host->Render(c.notes, c.totalFrames, c.blockSize, left, right)) << c.what;
        EXPECT_FALSE(host->LastError().empty()) << c.what;
    }
    // The refusals must come before anything is sent: one bad note or size may not leave a
    // half-played rendering in the plug-in.
    EXPECT_TRUE(m_fake.blockFrames.empty());
    EXPECT_TRUE(m_fake.events.empty());

    // The same request is refused while stopped and accepted after Start, so the refusal depends
    // on the running state and not on the arguments.
    host->Stop();
    std::vector<float> left;
    std::vector<float> right;
    EXPECT_FALSE(host->Render({}, 100, 100, left, right)) << "a suspended plug-in must not process";
    host->Start();
    EXPECT_TRUE(host->Render({}, 100, 100, left, right)) << host->LastError();
}

TEST(PluginLibraryTest, ReportsFilesThatAreNotPlugins)
{
    struct Case
    {
        const char* path;
        const char* expectedInError;
    };
    // Two different failures: a path that does not exist cannot be loaded, while zlib is a proper
    // shared library that loads but exports neither entry point.
    const Case cases[] = {
        {"/nonexistent/plugin.so", "cannot load"},
        {"/lib/x86_64-linux-gnu/libz.so.1", "neither VSTPluginMain nor main"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(vsthost::PluginLibrary::Open(c.path, error)) << c.path;
        EXPECT_NE(std::string::npos, error.find(c.expectedInError)) << c.path << ": " << error;
    }
}

// ---- Third-party plug-ins ----------------------------------------------------------------------------

struct ThirdPartyCase
{
    const char* name; // test name suffix
    const char* path;
    // Decides which flag and category are expected, and whether the plug-in is fed notes or a
    // sine.
    bool isSynth;
};

std::string ReportName(const ::testing::TestParamInfo<ThirdPartyCase>& info)
{
    // GoogleTest requires these suffixes to be unique and made of letters, digits and underscores.
    return info.param.name;
}

bool AllFinite(const std::vector<float>& samples)
{
    for (float sample : samples)
    {
        // Catches NaN as well as both infinities. An empty vector passes, so callers also check
        // the peak.
        if (!std::isfinite(sample))
            return false;
    }
    return true;
}

constexpr double kTwoPi = 6.283185307179586;

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    // fmax returns the other operand when one is NaN, so a NaN sample leaves the peak unchanged;
    // that is why AllFinite is tested beside it. An empty vector gives 0.
    for (float sample : samples)
        peak = std::fmax(peak, std::fabs(sample));
    return peak;
}

class ThirdPartyPlugin : public ::testing::TestWithParam<ThirdPartyCase>
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, as the fatal assertions below do, so
        // the tests can use m_plugin without checking it.
        if (access(GetParam().path, R_OK) != 0)
            GTEST_SKIP() << GetParam().path << " is missing: install Debian's dpf-plugins-vst package";
        std::string error;
        m_library = vsthost::PluginLibrary::Open(GetParam().path, error);
        ASSERT_TRUE(m_library) << error;
        m_plugin = vsthost::HostedPlugin::Create(*m_library, vsthost::HostOptions{}, error);
        ASSERT_TRUE(m_plugin) << error;
    }

    // Feeds a quiet 440 Hz sine through every input for a few blocks and returns the outputs.
    std::vector<std::vector<float>> ProcessSine(int blocks, int frames)
    {
        // Points into the plug-in's own record, so ProcessSine must be called before Close, after
        // which Effect() is null.
        const vst::AEffect& effect = *m_plugin->Effect();
        const std::vector<float> silence(static_cast<std::size_t>(frames), 0.0f);
        std::vector<std::vector<float>> inputs(static_cast<std::size_t>(effect.numInputs), silence);
        std::vector<std::vector<float>> outputs(static_cast<std::size_t>(effect.numOutputs), silence);
        std::vector<float*> inputPointers;
        std::vector<float*> outputPointers;
        // The pointers stay valid for the whole run because the buffers are refilled in place and
        // not resized.
        for (auto& buffer : inputs)
            inputPointers.push_back(buffer.data());
        for (auto& buffer : outputs)
            outputPointers.push_back(buffer.data());
        std::vector<std::vector<float>> collected(outputs.size());
        for (int block = 0; block < blocks; ++block)
        {
            for (auto& buffer : inputs)
            {
                // The phase comes from the absolute frame, block * frames + i, so the sine runs on
                // without a jump: block 1 of 512 frames starts at frame 512.
                for (int i = 0; i < frames; ++i)
                    buffer[static_cast<std::size_t>(i)] =
                        0.25f * static_cast<float>(std::sin(kTwoPi * 440.0 * (block * frames + i) / 44100.0));
            }
            // Cleared so that what is collected comes from this block, even if the plug-in leaves
            // a channel untouched.
            for (auto& buffer : outputs)
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            EXPECT_TRUE(m_plugin->ProcessBlock(inputPointers.data(), outputPointers.data(), frames));
            for (std::size_t c = 0; c < outputs.size(); ++c)
                collected[c].insert(collected[c].end(), outputs[c].begin(), outputs[c].end());
        }
        return collected;
    }

    // Declared before m_plugin and therefore destroyed after it: the library's code must stay
    // loaded until the plug-in has been closed.
    std::unique_ptr<vsthost::PluginLibrary> m_library;
    std::unique_ptr<vsthost::HostedPlugin> m_plugin;
};

TEST_P(ThirdPartyPlugin, DescribesItselfSanely)
{
    EXPECT_EQ(vst::kEffectMagic, m_plugin->Effect()->magic);
    const vsthost::PluginInfo info = m_plugin->Describe();
    EXPECT_FALSE(info.effectName.empty());
    EXPECT_EQ(2400, info.vstVersion);
    EXPECT_EQ(GetParam().isSynth, (info.flags & vst::effFlagsIsSynth) != 0);
    EXPECT_EQ(GetParam().isSynth ? vst::kPlugCategSynth : vst::kPlugCategEffect, info.category);
    EXPECT_GE(info.numOutputs, 1);
    EXPECT_LE(info.numOutputs, 8);
    // A synth may do without inputs, while an effect needs at least one to have something to
    // process.
    EXPECT_GE(info.numInputs, GetParam().isSynth ? 0 : 1);
    EXPECT_LE(info.numInputs, 8);
    // Names must be present for each declared parameter, so a list cut short fails here, as does
    // one with an empty name below.
    EXPECT_EQ(static_cast<std::size_t>(info.numParams), info.paramNames.size());
    for (const std::string& name : info.paramNames)
        EXPECT_FALSE(name.empty());
    EXPECT_EQ(static_cast<std::size_t>(info.numPrograms), info.programNames.size());
    EXPECT_EQ(8u, info.canDo.size());
    EXPECT_NE(std::string::npos, vsthost::FormatInfo(info).find(info.effectName));
}

TEST_P(ThirdPartyPlugin, ProducesFiniteAudioAndClosesCleanly)
{
    if (GetParam().isSynth)
    {
        std::vector<float> left;
        std::vector<float> right;
        // Two overlapping notes, the first released at frame 3000, which is offset 440 of block 5
        // in a rendering of 4096 frames.
        const std::vector<vsthost::NoteEvent> notes = {
            {0, 60, 100, true}, {100, 67, 100, true}, {3000, 60, 0, false}};
        ASSERT_TRUE(m_plugin->Render(notes, 8 * 512, 512, left, right)) << m_plugin->LastError();
        EXPECT_TRUE(AllFinite(left) && AllFinite(right));
        EXPECT_GT(Peak(left), 0.01f) << "the notes should be heard";
    }
    else
    {
        const std::vector<std::vector<float>> outputs = ProcessSine(8, 512);
        for (const std::vector<float>& channel : outputs)
        {
            EXPECT_TRUE(AllFinite(channel));
            // The sine going in peaks at 0.25, so the limit leaves room for a plug-in that makes
            // it quieter but fails on silence.
            EXPECT_GT(Peak(channel), 0.01f) << "the input should come through";
        }
    }
    m_plugin->Close();
    EXPECT_EQ(nullptr, m_plugin->Effect());
}

// Each record runs through both parameterised tests, which makes six tests for the three plug-ins.
INSTANTIATE_TEST_SUITE_P(
    DpfPlugins, ThirdPartyPlugin,
    ::testing::Values(ThirdPartyCase{"Kars", "/usr/lib/vst/Kars-vst.so", true},
                      ThirdPartyCase{"MaFreeverb", "/usr/lib/vst/MaFreeverb-vst.so", false},
                      ThirdPartyCase{"ThreeBandEQ", "/usr/lib/vst/3BandEQ-vst.so", false}),
    ReportName);

// ---- WAV files -----------------------------------------------------------------------------------------

std::string ScratchPath(const std::string& name)
{
    // The process id keeps test programs that run at the same time from writing to each other's
    // files.
    return ::testing::TempDir() + "vsthost-test-" + std::to_string(getpid()) + "-" + name;
}

std::uint32_t ReadLittle(const std::vector<unsigned char>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, which little-endian order stores last: 22 56 00 00 gives 0x5622,
    // or 22050. at() throws if the field runs past the end; size may be at most 4.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// The fields of a RIFF/WAVE file a reader relies on; chunks are found by walking the chunk list.
struct WavFile
{
    std::size_t fileSize = 0;
    std::uint32_t riffSize = 0;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    bool hasFact = false;
    std::uint32_t factFrames = 0;
    std::vector<unsigned char> data;
};

bool ReadWav(const std::string& path, WavFile& wav)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // The length is tested first because the comparisons read up to byte 12. A file that could not
    // be opened gives no bytes and fails here too.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    wav.fileSize = bytes.size();
    wav.riffSize = ReadLittle(bytes, 4, 4);
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id(reinterpret_cast<const char*>(&bytes[at]), 4);
        const std::uint32_t size = ReadLittle(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk that claims more bytes than the file has makes the whole file invalid, and the
        // copy of the data below relies on this check.
        if (body + size > bytes.size())
            return false;
        if (id == "fmt ")
        {
            wav.formatTag = static_cast<std::uint16_t>(ReadLittle(bytes, body, 2));
            wav.channels = static_cast<std::uint16_t>(ReadLittle(bytes, body + 2, 2));
            wav.sampleRate = ReadLittle(bytes, body + 4, 4);
            wav.byteRate = ReadLittle(bytes, body + 8, 4);
            wav.blockAlign = static_cast<std::uint16_t>(ReadLittle(bytes, body + 12, 2));
            wav.bitsPerSample = static_cast<std::uint16_t>(ReadLittle(bytes, body + 14, 2));
        }
        else if (id == "fact")
        {
            wav.hasFact = true;
            wav.factFrames = ReadLittle(bytes, body, 4);
        }
        else if (id == "data")
        {
            wav.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                            bytes.begin() + static_cast<std::ptrdiff_t>(body + size));
        }
        // RIFF pads chunks to an even length without counting the pad byte: a body of 5 bytes is
        // followed by the next chunk 6 bytes on.
        at = body + size + (size & 1u);
    }
    // Also reached when no "fmt " or "data" chunk was found; their fields then keep their zeros,
    // and the tests' comparisons fail.
    return true;
}

TEST(WavWriterTest, Pcm16IsClippedAndRounded)
{
    const float nan = std::nanf("");
    const std::vector<float> left = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, -2.0f, nan, 1.0f / 32767.0f * 0.49f};
    const std::vector<float> right = {1.0f, -1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Full scale is 32767 on both sides: 0.5 gives 16383.5, rounded to 16384, and -2.0 is clipped
    // to -32767, not -32768. NaN becomes 0, and so does the last sample, which is 0.49 of one
    // step. On the right, 0.25 gives 8191.75, rounded to 8192.
    const std::int16_t expectedLeft[] = {0, 16384, -16384, 32767, 32767, -32767, 0, 0};
    const std::int16_t expectedRight[] = {32767, -32767, 8192, 0, 0, 0, 0, 0};
    const std::string path = ScratchPath("pcm16.wav");
    std::string error;
    ASSERT_TRUE(vsthost::WriteWav(path, left, right, 22050, vsthost::WavSampleFormat::Pcm16, error)) << error;

    WavFile wav;
    ASSERT_TRUE(ReadWav(path, wav));
    // Removed as soon as it is in memory, so a failed comparison below leaves no file behind.
    std::remove(path.c_str());
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(wav.fileSize - 8, wav.riffSize);
    EXPECT_EQ(1, wav.formatTag);
    EXPECT_EQ(2, wav.channels);
    EXPECT_EQ(22050u, wav.sampleRate);
    // A frame is two channels of 2 bytes, so 4 bytes, which gives 88200 bytes a second.
    EXPECT_EQ(22050u * 4, wav.byteRate);
    EXPECT_EQ(4, wav.blockAlign);
    EXPECT_EQ(16, wav.bitsPerSample);
    ASSERT_EQ(left.size() * 4, wav.data.size());
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Left and right alternate: left sample i is at byte i * 4 and right two bytes later. The
        // cast to 16 bits brings back the sign that ReadLittle does not extend.
        EXPECT_EQ(expectedLeft[i], static_cast<std::int16_t>(ReadLittle(wav.data, i * 4, 2))) << "left " << i;
        EXPECT_EQ(expectedRight[i], static_cast<std::int16_t>(ReadLittle(wav.data, i * 4 + 2, 2)))
            << "right " << i;
    }
}

TEST(WavWriterTest, Float32KeepsSamplesExactly)
{
    // Values beyond 1.0 and very small ones are included, because the float format must neither
    // clip nor round.
    const std::vector<float> left = {0.0f, 1.5f, -3.25e-7f, 0.1f};
    const std::vector<float> right = {-1.0f, 2.0f, 1e-30f, -0.3f};
    const std::string path = ScratchPath("float.wav");
    std::string error;
    ASSERT_TRUE(vsthost::WriteWav(path, left, right, 96000, vsthost::WavSampleFormat::Float32, error))
        << error;

    WavFile wav;
    ASSERT_TRUE(ReadWav(path, wav));
    std::remove(path.c_str());
    EXPECT_EQ(wav.fileSize - 8, wav.riffSize);
    // Format tag 3 is IEEE float; PCM, as in the test above, is 1.
    EXPECT_EQ(3, wav.formatTag);
    EXPECT_EQ(2, wav.channels);
    EXPECT_EQ(96000u, wav.sampleRate);
    EXPECT_EQ(96000u * 8, wav.byteRate);
    EXPECT_EQ(8, wav.blockAlign);
    EXPECT_EQ(32, wav.bitsPerSample);
    EXPECT_TRUE(wav.hasFact);
    // The fact chunk counts frames, not samples of both channels, so 4 here and not 8.
    EXPECT_EQ(left.size(), wav.factFrames);
    ASSERT_EQ(left.size() * 8, wav.data.size());
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        float l = 0;
        float r = 0;
        const std::uint32_t lBits = ReadLittle(wav.data, i * 8, 4);
        const std::uint32_t rBits = ReadLittle(wav.data, i * 8 + 4, 4);
        // The bits are copied into a float unchanged, so the comparison can ask for exact equality
        // instead of a tolerance.
        std::memcpy(&l, &lBits, 4);
        std::memcpy(&r, &rBits, 4);
        EXPECT_EQ(left[i], l);
        EXPECT_EQ(right[i], r);
    }
}

TEST(WavWriterTest, ReportsWhatItCannotWrite)
{
    struct Case
    {
        const char* what;
        std::string path;
        // The left channel has 4 samples in each case, so 3 is the one unequal length.
        std::size_t rightLength;
        int sampleRate;
    };
    // /dev/full can be opened but fails writes as a full disk would, so it tests the error on
    // writing, while the missing directory tests the one on opening.
    const Case cases[] = {
        {"unequal channels", ScratchPath("unequal.wav"), 3, 44100},
        {"zero sample rate", ScratchPath("zero-rate.wav"), 4, 0},
        {"directory missing", "/nonexistent-dir/out.wav", 4, 44100},
        {"full device", "/dev/full", 4, 44100},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(vsthost::WriteWav(c.path, std::vector<float>(4), std::vector<float>(c.rightLength),
                                       c.sampleRate, vsthost::WavSampleFormat::Pcm16, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// ---- The vsthost command -------------------------------------------------------------------------------

using testsupport::CommandResult;
using testsupport::RunVstHost;

constexpr const char* kCommandPlugin = "/usr/lib/vst/Kars-vst.so";

TEST(VstHostCommandTest, InfoPrintsWhatAHostSees)
{
    if (access(kCommandPlugin, R_OK) != 0)
        GTEST_SKIP() << kCommandPlugin << " is missing: install Debian's dpf-plugins-vst package";
    const CommandResult result = RunVstHost(std::string("info ") + kCommandPlugin);
    EXPECT_EQ(0, result.exitCode) << result.output;
    // Compares the label, its padding and the value together, so a change in the column layout of
    // the output fails here too.
    EXPECT_NE(std::string::npos, result.output.find("Effect name:      Kars")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("isSynth")) << result.output;
}

TEST(VstHostCommandTest, RenderWritesTheRequestedFile)
{
    if (access(kCommandPlugin, R_OK) != 0)
        GTEST_SKIP() << kCommandPlugin << " is missing: install Debian's dpf-plugins-vst package";
    const std::string path = ScratchPath("render.wav");
    // The settings differ from the sine test's 512-frame blocks on purpose of the check below:
    // rate, length and sample format must each show up in the file.
    const CommandResult result = RunVstHost(std::string("render ") + kCommandPlugin + " '" + path +
                                            "' --rate 48000 --block 100 --seconds 0.5 --float --notes 60,64");
    EXPECT_EQ(0, result.exitCode) << result.output;
    EXPECT_NE(std::string::npos, result.output.find(path)) << result.output;
    WavFile wav;
    ASSERT_TRUE(ReadWav(path, wav));
    std::remove(path.c_str());
    EXPECT_EQ(3, wav.formatTag);
    EXPECT_EQ(48000u, wav.sampleRate);
    // Half a second at 48000 is 24000 frames of two 4-byte samples, 192000 bytes; a block size of
    // 100 must not change that.
    EXPECT_EQ(24000u * 8, wav.data.size());
}

TEST(VstHostCommandTest, BadRequestsFailWithAMessage)
{
    struct Case
    {
        std::string arguments;
        // The table expects 2 when the command line itself is wrong and 1 when it is well formed
        // but a named file cannot be used.
        int exitCode;
        const char* expectedInOutput;
    };
    const Case cases[] = {
        {"", 2, "usage:"},
        {"play x.so", 2, "unknown command"},
        {"info", 2, "usage:"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --rate 12x", 2, "--rate"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --notes 60,200", 2, "--notes"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --seconds", 2, "needs a value"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --repeat 1", 2, "--repeat"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --program -3", 2, "--program"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --loud 1", 2, "unknown option"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --chunk", 2, "needs a value"},
        {"render /usr/lib/vst/Kars-vst.so out.wav --chunk /nonexistent/x.chunk", 1, "cannot read the chunk"},
        {"info /nonexistent/plugin.so", 1, "cannot load"},
    };
    for (const Case& c : cases)
    {
        const CommandResult result = RunVstHost(c.arguments);
        EXPECT_EQ(c.exitCode, result.exitCode) << c.arguments << "\n" << result.output;
        // The message is checked as well as the code, because several different mistakes share
        // exit code 2.
        EXPECT_NE(std::string::npos, result.output.find(c.expectedInOutput)) << c.arguments << "\n"
                                                                             << result.output;
    }
}

} // namespace
