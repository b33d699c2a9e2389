// The environment's construction and teardown log, and its host calls: parameters by host index, programs,
// chunks, calls towards the host, the clipboard, suspend/resume listeners and the program lock.

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CZipChunk.h"
#include "platform/vst/AEffEditor.h"
#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
// One call from the instance to its host. The value and pointer arguments are dropped, so tests
// can compare just the opcode, the index and the float.
struct HostCall
{
    vst::int32 opcode;
    vst::int32 index;
    float opt;
};
// Global because the host callback is a plain function pointer and has no room for a fixture's
// state. The list grows until someone clears it, and SetUp does that before it builds the
// environment.
std::vector<HostCall> g_hostCalls;

// Calls are appended in the order they arrive. The version query is answered with 2400 and every
// other opcode with 0, so no other request to this host is granted.
vst::intptr RecordingHost(vst::AEffect*, vst::int32 opcode, vst::int32 index, vst::intptr, void*, float opt)
{
    g_hostCalls.push_back({opcode, index, opt});
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A final newline adds no empty entry, and a last line without one is still returned: "a\nb\n" and
// "a\nb" both give two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The lines of the golden list that the log holds, in log order, against the golden list itself: lines marked
// optional belong to services other parts of the engine add, and are checked for their place only.
void ExpectGoldenOrder(const std::string& log, const std::vector<std::pair<const char*, bool>>& golden)
{
    // The set serves only as a filter on the log. Order and repetition are judged later, on the
    // two vectors.
    std::set<std::string> goldenLines;
    for (const auto& entry : golden)
        goldenLines.insert(entry.first);
    const std::vector<std::string> lines = Lines(log);
    const std::set<std::string> present(lines.begin(), lines.end());
    std::vector<std::string> actual;
    for (const std::string& line : lines)
    {
        // Log lines outside the golden list are ignored, so new messages elsewhere don't break the
        // comparison. Repeats are kept: a golden line logged twice lands twice in actual and makes
        // it unequal to expected.
        if (goldenLines.count(line) != 0)
            actual.push_back(line);
    }
    std::vector<std::string> expected;
    for (const auto& [line, optional] : golden)
    {
        // An optional line is expected just when the log holds it, and then at its place in the
        // list. If "CNoise ok" is missing, it is dropped here; if it is logged after
        // "CAEEnv::CAEEnv() 3", both vectors hold it in different places and the test fails.
        if (!optional || present.count(line) != 0)
            expected.push_back(line);
    }
    EXPECT_EQ(actual, expected);
}

// Gives each test a fresh environment with a recording host, one container with fourteen
// automatable parameters and one parameter the host can't address. The raw pointers are for
// lookups while the environment lives.
class EnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the environment exists, so calls made during its construction stay in the
        // list and count for HostCallCount.
        g_hostCalls.clear();
        CPlugInDescriptor descriptor = MakeVirmolDescriptor();
        env = std::make_unique<testsupport::CTestEnv>(&RecordingHost, descriptor);
        // The container's id 40 comes back as "cont 40" in the log lines that the parameter test
        // looks for.
        module = new TestContainer(env.get(), 40, g_layoutAllParameters, "Module");
        // Created in id order, so host index and parameter id agree from 0 to 13. The tests below
        // use the same number for both.
        for (int id = 0; id < 14; ++id)
            new CParameter(module, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, id,
                           "Parameter " + std::to_string(id), 0.0f);
        // One parameter gets its own formatter, so the display cases can tell "50%" from the plain
        // "0.000" of the others.
        module->FindParameter(1)->SetFormatter(FormatPercent);
        // Without the automatable flag the parameter gets no host index. It lives in the container
        // but is absent from the host's count of 14.
        hidden = new CParameter(module, PAR_STORE_PROGRAM, 0, 50, "Hidden", 0.0f);
    }

    // Counts since the last clear; unless a test clears the list itself, that includes the calls
    // made during construction.
    int HostCallCount(vst::int32 opcode) const
    {
        int count = 0;
        for (const HostCall& call : g_hostCalls)
            count += call.opcode == opcode ? 1 : 0;
        return count;
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    TestContainer* module = nullptr;
    CParameter* hidden = nullptr;
};
} // namespace

// Two instances overlap so that their numbers can be compared, but just the first one logs. Its
// file is judged after both are destroyed, because half of the golden list is written by the
// destructor.
TEST(CAEEnvLifecycle, ConstructionAndTeardownLogTheGoldenOrder)
{
    // Both numbers are kept outside the block: the log path is built from the first after its
    // instance is gone.
    int number = -1;
    int next = -1;
    {
        auto env = MakeInstance();
        number = env->GetInstanceNumber();
        auto second = MakeInstance(false);
        next = second->GetInstanceNumber();
    }
    EXPECT_EQ(next, number + 1);
    // Teardown is not the reverse of construction: vmPrimeNumbers is the first service created and
    // also the first deleted, while the scheduler goes after the MIDI listener. Reordering either
    // side in the environment means changing this list too.
    const std::vector<std::pair<const char*, bool>> golden = {
        {"CAEEnv::CAEEnv()", false},
        {"-> VST::canProcessReplacing()", false},
        {"-> VST::setUniqueID() = 1300131187", false},
        {"-> VST::isSynth() = 1", false},
        {"-> VST::setNumInputs() = 0", false},
        {"-> VST::programsAreChunks() = 1", false},
        {"-> VST::setNumOutputs() = 2", false},
        {"CAEEnv::CAEEnv() 1", false},
        {"-> VST::setSampleRate(44100)", false},
        {"CAEEnv::CAEEnv() 2", false},
        {"CAEEnv::CAEEnv() vmPrimeNumbers ok", false},
        {"CAEEnv::CAEEnv() vmCpuDetector ok", false},
        {"CAEEnv::CAEEnv() CParamContainerMgr ok", false},
        {"CAEEnv::CAEEnv() CProgramMgr ok", false},
        {"CAEEnv::CAEEnv() CScheduler ok", false},
        {"CAEEnv::CAEEnv() CSynchronizer ok", true},
        {"CAEEnv::CAEEnv() CMidiEventListener ok", false},
        {"CAEEnv::CAEEnv() CConversionTableMgr ok", true},
        {"CAEEnv::CAEEnv() CSignalFlowMgr ok", true},
        {"CAEEnv::CAEEnv() CModulationSourceStateMgr ok", true},
        {"CAEEnv::CAEEnv() CNoise ok", true},
        {"CAEEnv::CAEEnv() vmPwmCoeffTable ok", true},
        {"CAEEnv::CAEEnv() vmSquarePhaseDistortionCoeffTable ok", true},
        {"CAEEnv::CAEEnv() vmBandlimitedImpulseTableMgr ok", true},
        {"CAEEnv::CAEEnv() 3", false},
        {"CParamContainerMgr::AddParamContainer('Virmol')", false},
        {"CAEEnv::CAEEnv() 4", false},
        {"<- VST::suspend()", false},
        {"CAEEnv::CAEEnv() ok", false},
        {"CAEEnv::~CAEEnv()", false},
        {"CAEEnv::~CAEEnv() 0 automatable parameters", false},
        {"CAEEnv::~CAEEnv() 1", false},
        {"CAEEnv::~CAEEnv() delete m_pPrimeNumbers ok", false},
        {"CAEEnv::~CAEEnv() delete m_pCpuDetector ok", false},
        {"CParamContainerMgr::~CParamContainerMgr() don't delete 0 <Virmol ID(0-0-1)>:  (0 params)", false},
        {"CAEEnv::~CAEEnv() delete m_pParamContainerMgr ok", false},
        {"CAEEnv::~CAEEnv() delete m_pProgramMgr ok", false},
        {"CAEEnv::~CAEEnv() delete m_pMidi ok", false},
        {"CAEEnv::~CAEEnv() delete m_pSync ok", true},
        {"CAEEnv::~CAEEnv() delete m_pSched ok", false},
        {"CAEEnv::~CAEEnv() delete m_pNoiseGenerator ok", true},
        {"CAEEnv::~CAEEnv() delete m_pSignalFlowMgr ok", true},
        {"CAEEnv::~CAEEnv() delete m_pModulationSourceStateMgr ok", true},
        {"CAEEnv::~CAEEnv() delete m_pVcfCoeffTableMgr ok", true},
        {"CAEEnv::~CAEEnv() delete m_pProgramChunk ok", false},
        {"CAEEnv::~CAEEnv() delete m_pConversionTableMgr ok", true},
        {"CAEEnv::~CAEEnv() delete m_pPwmCoeffTable ok", true},
        {"CAEEnv::~CAEEnv() delete m_pSquarePhaseDistortionCoeffTable ok", true},
        {"CAEEnv::~CAEEnv() delete m_pBandlimitedImpulseTableMgr ok", true},
        {"CAEEnv::~CAEEnv() ok", false},
    };
    ExpectGoldenOrder(ReadText(LogPath(number)), golden);
    // A third instance after the others are gone still gets a new number.
    EXPECT_EQ(MakeInstance(false)->GetInstanceNumber(), next + 1);
}

TEST_F(EnvTest, ParameterCallsAnswerByHostIndexAndRefuseOthersQuietly)
{
    // Fifteen parameters were created; the hidden one is not counted.
    EXPECT_EQ(env->GetParamContainerMgr()->GetAutomatableCount(), 14);
    // No block is rendered in this test, so the value has to be in force when setParameter
    // returns. 0.5 has an exact binary form, which allows the plain equality checks.
    env->setParameter(1, 0.5f);
    EXPECT_EQ(module->FindParameter(1)->GetValue(), 0.5f);
    EXPECT_EQ(env->getParameter(1), 0.5f);
    EXPECT_EQ(env->GetParameterId(13), 13);
    // The text is fetched before the case loop, so the lines searched for here stem from the calls
    // just above.
    const std::string log = CurrentLog(*env);
    EXPECT_NE(log.find("<- VST::setParameter(1, 0.500000)\n"), std::string::npos);
    EXPECT_NE(
        log.find("CParamContainerMgr::setParameter(index 1, cont 40, para 1) value 0.500000 (0.500000)\n"),
        std::string::npos);
    EXPECT_NE(
        log.find("CParamContainerMgr::getParameter(index 1, cont 40, para 1) value 0.500000 (0.500000)\n"),
        std::string::npos);

    struct Case
    {
        vst::int32 index;
        const char* name;
        // The label is a note name padded to four characters, then the index. Twelve indices make
        // an octave: 0 is "  C2", 12 would be C3, and 13 is one semitone further, " C#3".
        const char* label;
        const char* display; // null: the buffer is left as it was
    };
    // The descriptor announces 92: the indices from 14 to 91 are reserved and name nothing.
    const Case cases[] = {
        {0, "Parameter 0", "  C2 0", "0.000"},
        {1, "Parameter 1", " C#2 1", "50%"},
        {13, "Parameter 13", " C#3 13", "0.000"},
        {14, "", "", ""},
        {91, "", "", ""},
        {92, "index overflow", "", nullptr},
        {-1, "index overflow", "", nullptr},
        {INT_MAX, "index overflow", "", nullptr},
        {INT_MIN, "index overflow", "", nullptr},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        // The buffer is refilled before each query, so an answer without its own terminator can't
        // pass on the one left by the previous call.
        std::memset(buffer, 'x', sizeof(buffer));
        env->getParameterName(c.index, buffer);
        EXPECT_STREQ(buffer, c.name) << c.index;
        std::memset(buffer, 'x', sizeof(buffer));
        env->getParameterLabel(c.index, buffer);
        EXPECT_STREQ(buffer, c.label) << c.index;
        EXPECT_EQ(buffer[30], 'x'); // nothing written beyond the answer's bound
        // A terminated text instead of the fill, because for an index out of range the buffer is
        // compared as it stands and the comparison needs an end.
        std::strcpy(buffer, "unchanged");
        env->getParameterDisplay(c.index, buffer);
        // Reserved and overflowing indices differ here: 14 writes an empty text over "unchanged",
        // while 92 leaves it in place.
        EXPECT_STREQ(buffer, c.display != nullptr ? c.display : "unchanged") << c.index;
        // Covers the reserved indices as well as those out of range. Writing to them is dropped,
        // reading gives 0, and the id is -1.
        if (c.index < 0 || c.index >= 14)
        {
            env->setParameter(c.index, 1.0f);
            EXPECT_EQ(env->getParameter(c.index), 0.0f);
            EXPECT_EQ(env->GetParameterId(c.index), -1);
        }
    }
    // No parameter was set to 1.0 on purpose, so finding it would mean that a refused index such
    // as -1 or INT_MIN had reached a real parameter.
    for (int id = 0; id < 14; ++id)
        EXPECT_NE(module->FindParameter(id)->GetValue(), 1.0f);

    // Names are cut to 23 characters.
    module->FindParameter(2)->SetValue(0.0f);
    // Its id is 99, but its host index depends on what was registered before, so the index is
    // asked for below and not assumed.
    auto* longName = new CParameter(module, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 99,
                                    "A parameter name far longer than a host shows", 0.0f);
    char name[64];
    env->getParameterName(longName->GetAutomatableIndex(), name);
    // Cutting at 23 leaves "A parameter name far lo"; with the terminator the answer takes 24
    // bytes.
    EXPECT_EQ(std::string(name), std::string("A parameter name far longer").substr(0, 23));
}

// Follows one program through selection, renaming and lookup, with the refused indices beside the
// good ones. The name is read back both as the current program's and by its index, since both ways
// have to agree.
TEST_F(EnvTest, ProgramCallsGoThroughTheProgramManager)
{
    struct Case
    {
        vst::int32 index;
        bool found;
        const char* text;
    };
    // 31 is the last of the 32 programs and 32 the first index out of range. A default name is the
    // program's index as text. A refused index returns false and still writes a text, so the
    // buffer is defined either way.
    for (const Case& c : {Case{0, true, "0"}, Case{31, true, "31"}, Case{32, false, "index range error"},
                          Case{-1, false, "index range error"}, Case{INT_MIN, false, "index range error"}})
    {
        char text[64];
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(env->getProgramNameIndexed(0, c.index, text), c.found) << c.index;
        EXPECT_STREQ(text, c.text) << c.index;
    }
    env->setProgram(5);
    EXPECT_EQ(env->getProgram(), 5);
    env->setProgram(40); // the program manager refuses it: nothing changes
    EXPECT_EQ(env->getProgram(), 5);
    // Longer than a program name may be. The first 23 characters, "A lead sound with a lon", are
    // what later reads and the log line return.
    char name[] = "A lead sound with a long, long name";
    env->setProgramName(name);
    char text[64];
    env->getProgramName(text);
    EXPECT_STREQ(text, "A lead sound with a lon");
    env->getProgramNameIndexed(0, 5, text);
    EXPECT_STREQ(text, "A lead sound with a lon");
    // A null name empties the stored one; it doesn't leave the old name standing.
    env->setProgramName(nullptr);
    env->getProgramName(text);
    EXPECT_STREQ(text, "");
    // Copying is answered with false, though the call still leaves its line in the log.
    EXPECT_FALSE(env->copyProgram(3));
    // A lower bound, not an exact count, because the list also holds what the constructor sent.
    EXPECT_GE(HostCallCount(vst::audioMasterUpdateDisplay), 2);

    const std::string log = CurrentLog(*env);
    // Lines with "<-" are calls into the instance, lines with "->" go outward. Each text is
    // searched from the start of the log, so this loop checks presence and not order.
    for (const char* line :
         {"<- VST::setProgram(5)\n", "CProgramMgr::SetCurProgram(5) 1\n",
          "CProgramMgr::SetCurProgram(5) ok\n", "-> VST::updateDisplay()\n",
          "<- VST::getProgramNameIndexed(0, 32) = 'index range error', 0\n",
          "<- VST::getProgramNameIndexed(0, 31) = '31', 1\n",
          "<- VST::setProgramName('A lead sound with a lon')\n",
          "<- VST::getProgramName() = 'A lead sound with a lon'\n", "<- VST::copyProgram(3)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(EnvTest, ChunksCarryTheMarkerAndAreRefusedWithoutIt)
{
    // Without a factory bank the environment's bank is 32 default programs.
    void* data = nullptr;
    // The pointer leads to memory the instance owns. The caller reads it and doesn't free it.
    const vst::int32 size = env->getChunk(&data, false);
    // Four bytes of marker come first, so a chunk with any content is longer than that.
    ASSERT_GT(size, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "\xFE\xFF\xFF\xFF", 4), 0);
    EXPECT_TRUE(env->GetProgramMgr()->GetChunkHeader().empty()); // the marker is removed after the call
    // Taken before the bad loads below as the state they must leave untouched.
    const std::vector<std::uint8_t> bank = env->GetProgramMgr()->GetBankArchive();

    // The two buffers differ in the first byte alone, so a different outcome can be due to nothing
    // but the marker.
    std::uint8_t marked[8] = {0xFE, 0xFF, 0xFF, 0xFF, 'P', 'K', 5, 6};
    std::uint8_t unmarked[8] = {0xFD, 0xFF, 0xFF, 0xFF, 'P', 'K', 5, 6};
    EXPECT_EQ(env->setChunk(unmarked, sizeof(unmarked), true), 0);
    // The array has eight bytes, but the size passed is 2. The size decides, not what happens to
    // lie in memory behind it.
    EXPECT_EQ(env->setChunk(marked, 2, true), 0); // too short for a marker
    EXPECT_EQ(env->setChunk(nullptr, 8, true), 0);
    // Read before the marked buffer is sent, because that call logs "zipped archive" and would
    // spoil the check that the three refused calls never got so far.
    std::string log = CurrentLog(*env);
    EXPECT_EQ(log.find("zipped archive"), std::string::npos);
    // The return value is 0 here as well, so it can't tell this case from a refusal. The bank
    // comparison and the log lines below do.
    EXPECT_EQ(env->setChunk(marked, sizeof(marked), false), 0); // marked, but no archive behind it
    EXPECT_EQ(env->GetProgramMgr()->GetBankArchive(), bank);
    log = CurrentLog(*env);
    for (const std::string& line :
         {std::string("<- VST::getChunk(isPreset=0) start\n"),
          "<- VST::getChunk(size=" + std::to_string(size) + ", isPreset=0) end\n",
          std::string("<- VST::setChunk(isPreset=1) start\n"),
          std::string("CParamContainerMgr::setChunk(size=8, isPreset=0), zipped archive\n"),
          std::string("CProgramMgr::ReadZippedBuffer() no archive found, the bank stays as it is\n"),
          std::string("<- VST::setChunk(size=8, isPreset=0) end\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// Two host threads saving at once: the chunk each one was handed stays whole until its own next call.
TEST_F(EnvTest, ChunksHandedToTwoThreadsStayValidUntilEachThreadsNextCall)
{
    // Unpacks a chunk for comparison by content. The four marker bytes are skipped and entries are
    // read from index 0 until one is missing, so a preset of program 0 gives one entry and a full
    // bank 32. A chunk too short or unreadable gives an empty result.
    const auto programs = [](const void* data, vst::int32 size)
    {
        std::vector<std::vector<unsigned char>> contents;
        CZipChunk zip;
        if (size <= 4 || !zip.OpenForRead(static_cast<const unsigned char*>(data) + 4, size - 4))
            return contents;
        std::vector<unsigned char> content;
        for (int i = 0; i < 32 && zip.ReadEntry(CZipChunk::MakeEntryPattern(i), content); ++i)
            contents.push_back(content);
        return contents;
    };
    env->setProgram(0);
    void* data = nullptr;
    vst::int32 size = env->getChunk(&data, true);
    // Unpacked before the next getChunk, since a second call on the same thread ends the validity
    // of the first pointer.
    const auto preset = programs(data, size);
    size = env->getChunk(&data, false);
    const auto bank = programs(data, size);
    // Without these two checks, empty references would equal the empty result of a broken chunk
    // and the threads would report no mismatch.
    ASSERT_EQ(preset.size(), 1u);
    ASSERT_EQ(bank.size(), 32u);

    // Both threads may add to it, so it is atomic; the verdict is given on the test's thread after
    // the joins.
    std::atomic<int> mismatches{0};
    const auto host = [&](bool isPreset)
    {
        for (int call = 0; call < 200; ++call)
        {
            void* chunk = nullptr;
            const vst::int32 bytes = env->getChunk(&chunk, isPreset);
            std::this_thread::yield(); // the other thread's call may come now
            // The chunk is unpacked after the yield. Were the buffer shared, the other thread's
            // save could have replaced it by now, and a preset's one entry would be compared with
            // a bank's 32, or the reverse.
            if (programs(chunk, bytes) != (isPreset ? preset : bank))
                ++mismatches;
        }
    };
    std::thread first(host, true);
    std::thread second(host, false);
    first.join();
    second.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(EnvTest, CallsTowardsTheHost)
{
    auto* editor = new AEffEditor(env.get());
    env->SetEditor(editor);
    EXPECT_EQ(env->getEditor(), editor);
    // Attaching an editor doesn't open it; the state changes with open() below.
    EXPECT_FALSE(env->IsEditorOpen());
    int parent = 0;
    editor->open(&parent);
    EXPECT_TRUE(env->IsEditorOpen());

    // Drops the calls from construction and from opening the editor, so the exact count of three
    // below holds.
    g_hostCalls.clear();
    env->BeginEdit(3);
    // One call does two things: it sets the value through setParameter, as the "<-" line in the
    // log shows, and it tells the host to record the automation.
    env->SetParameterAutomated(module->FindParameter(3), 0.25f);
    env->EndEdit(3);
    env->SetParameterAutomated(hidden, 0.75f); // no host index: set directly, the host is not told
    EXPECT_EQ(hidden->GetValue(), 0.75f);
    EXPECT_EQ(module->FindParameter(3)->GetValue(), 0.25f);
    // Three calls for five statements' worth of work: the hidden parameter added none. It is an
    // assertion that stops the test because the entries are indexed next.
    ASSERT_EQ(g_hostCalls.size(), 3u);
    EXPECT_EQ(g_hostCalls[0].opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(g_hostCalls[1].opcode, vst::audioMasterAutomate);
    EXPECT_EQ(g_hostCalls[1].index, 3);
    EXPECT_EQ(g_hostCalls[1].opt, 0.25f);
    EXPECT_EQ(g_hostCalls[2].opcode, vst::audioMasterEndEdit);

    const std::string log = CurrentLog(*env);
    for (const char* line :
         {"-> VST::setEditor(", "-> VST::beginEdit(3)\n", "-> VST::setParameterAutomated(3, 0.250000)\n",
          "<- VST::setParameter(3, 0.250000)\n", "-> VST::endEdit(3)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // A parameter without a host index has -1 there. Had the hidden one been sent to the host, the
    // log would show that index.
    EXPECT_EQ(log.find("setParameterAutomated(-1"), std::string::npos);
}

TEST_F(EnvTest, ClipboardWithoutChunkAndWithForeignData)
{
    // An unchecked cast: it holds while this environment runs with the headless services.
    auto& ui = static_cast<vmHeadlessUi&>(env->GetUi());
    EXPECT_EQ(env->GetChunkClipboardFormat(true), "OrvelKade::Virmol::Preset)");
    EXPECT_EQ(env->GetChunkClipboardFormat(false), "OrvelKade::Virmol::Bank");

    // No program was selected in this test, and the copy finds no chunk, so the clipboard stays
    // empty. The later test on chunk copies selects program 0 before it copies.
    env->CopyProgramChunkToClipboard(true);
    // Asks for a bank, finds no data in that format and shows the first message.
    env->PasteProgramChunkFromClipboard(false);
    EXPECT_EQ(ui.GetMessageCount(), 1);
    EXPECT_EQ(ui.GetLastMessage(), "Virmol Error: Invalid data format");

    // A bank on the clipboard reaches setChunk; one that holds no readable bank changes nothing and says so.
    ASSERT_TRUE(ui.SetClipboardData(env->GetChunkClipboardFormat(false), {0xFE, 0xFF, 0xFF, 0xFF, 1, 2}));
    // The six bytes are the marker and two more. They pass the marker check, which the "size=6"
    // line in the log proves, and fail when read as an archive.
    env->PasteProgramChunkFromClipboard(false);
    EXPECT_EQ(ui.GetMessageCount(), 2);
    EXPECT_EQ(ui.GetLastMessage(), "Virmol Error: Invalid data format");
    // No clipboard at all: only the log hears of it.
    ui.SetClipboardAvailable(false);
    // The count stays at 2, so a missing clipboard opens no message box.
    env->PasteProgramChunkFromClipboard(true);
    EXPECT_EQ(ui.GetMessageCount(), 2);

    const std::string log = CurrentLog(*env);
    for (const char* line : {"CAEEnv::CopyProgramChunkToClipboard(Preset)\n",
                             "CAEEnv::CopyProgramChunkToClipboard() no program chunk available\n",
                             "CAEEnv::PasteProgramChunkFromClipboard(Bank)\n",
                             "CParamContainerMgr::setChunk(size=6, isPreset=0), zipped archive\n",
                             "CAEEnv::PasteProgramChunkFromClipboard() clipboard not available\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(EnvTest, TheEditorsChunkCopiesLeaveTheHostsChunkIntact)
{
    // The host may still be reading the chunk it was given while the editor copies a preset to the
    // clipboard or saves one to a file.
    ASSERT_TRUE(env->GetProgramMgr()->SetCurProgram(0));
    void* data = nullptr;
    const vst::int32 size = env->getChunk(&data, false);
    ASSERT_GT(size, 4);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A copy of the chunk's bytes, while the pointer above keeps watching the memory handed to the
    // host. Comparing the two later shows whether that memory was written to.
    const std::vector<std::uint8_t> given(bytes, bytes + size);

    env->CopyProgramChunkToClipboard(true);
    env->WriteProgramChunkToFile(true); // the headless dialog is cancelled
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), given);

    auto& ui = static_cast<vmHeadlessUi&>(env->GetUi());
    std::vector<std::uint8_t> copied;
    ASSERT_EQ(ui.GetClipboardData(env->GetChunkClipboardFormat(true), copied),
              vmUiServices::ClipboardRead::kOk);
    EXPECT_EQ(std::memcmp(copied.data(), "\xFE\xFF\xFF\xFF", 4), 0);
    // The host was given a bank and the clipboard a preset. Different bytes confirm that the copy
    // has a chunk of its own.
    EXPECT_NE(copied, given);
    const std::string log = CurrentLog(*env);
    // The editor's copy runs through getChunk like a host's save, so a buffer shared between them
    // would have been overwritten.
    EXPECT_NE(log.find("<- VST::getChunk(isPreset=1) start\n"), std::string::npos);
}

TEST_F(EnvTest, AListenerLeavingDuringSuspendSkipsNoOther)
{
    // Counts its calls and can unregister itself from inside Suspend, while the environment is
    // still walking its list.
    struct Listener : CSuspendResumeListener
    {
        CAEEnv* env = nullptr;
        bool leave = false;
        int suspends = 0;
        int resumes = 0;
        void Suspend() override
        {
            ++suspends;
            if (leave)
                env->RemoveSuspendResumeListener(this);
        }
        void Resume() override { ++resumes; }
    };
    Listener leaving, staying;
    leaving.env = env.get();
    leaving.leave = true;
    // The one that leaves is registered first. When it drops out, the next entry moves up, and a
    // walk by position would step over it.
    env->AddSuspendResumeListener(&leaving);
    env->AddSuspendResumeListener(&staying);
    env->suspend();
    env->resume();
    EXPECT_EQ(leaving.suspends, 1);
    EXPECT_EQ(leaving.resumes, 0);
    EXPECT_EQ(staying.suspends, 1);
    EXPECT_EQ(staying.resumes, 1);
    // The listener is a local and dies before the fixture's environment, which must not be left
    // with a pointer to it.
    env->RemoveSuspendResumeListener(&staying);
}

TEST_F(EnvTest, TheAudioThreadReentersTheProgramLock)
{
    std::atomic<bool> done{false};
    // The nested locking runs on its own thread, so a deadlock blocks that thread and the test can
    // still report it.
    std::thread audio(
        [&]
        {
            float left[64] = {}, right[64] = {};
            // There are no inputs to pass, so the block gets null for them and just the two
            // outputs.
            float* outputs[2] = {left, right};
            wxCriticalSectionLocker outer(env->GetProgramLock()); // as a reset inside a block would take it
            env->processReplacing(nullptr, outputs, 64);          // the block takes it again
            wxCriticalSectionLocker inner(env->GetProgramLock());
            // Set while both locks are still held; they are released when the thread's function
            // ends.
            done = true;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Checked before the join, which on a deadlock would wait forever and hide the message.
    ASSERT_TRUE(done) << "the program lock deadlocked on re-entry";
    audio.join();
}

TEST_F(EnvTest, ANewSampleRateIsAppliedByTheCallAndLogged)
{
    // No block follows, so the rate has to be applied within the call itself.
    env->setSampleRate(48000.0f);
    EXPECT_EQ(env->GetSampleRateInfo().GetSampleRate(), 48000.0f);
    EXPECT_NE(CurrentLog(*env).find("CAEEnv::ApplySampleRate(48000)\n"), std::string::npos);
}

namespace
{
// Renders one block on the calling thread, which so stands for the host's audio thread.
void RenderBlock(CPlugIn& plugIn)
{
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    plugIn.processReplacing(nullptr, outputs, 64);
}

// The current program's host parameter as an instance reads the chunk back, as a host restores a session.
float ValueRestoredFrom(const std::vector<std::uint8_t>& chunk, bool isPreset, int program, int index)
{
    // A fresh instance, so the value can come from nowhere but the chunk or its own defaults.
    std::unique_ptr<CPlugIn> restored = testsupport::MakePlugIn();
    if (!isPreset)
    {
        // A bank replaces the programs, so it is loaded first and the saved program is chosen from
        // it afterwards.
        restored->setChunk(const_cast<std::uint8_t*>(chunk.data()), static_cast<vst::int32>(chunk.size()),
                           false);
        restored->setProgram(program);
    }
    else
    {
        // The reverse order for a preset: it goes into the current program, which therefore has to
        // be selected first.
        restored->setProgram(program);
        restored->setChunk(const_cast<std::uint8_t*>(chunk.data()), static_cast<vst::int32>(chunk.size()),
                           true);
    }
    return restored->getParameter(index);
}
} // namespace

// A host that automates a program's parameter and then saves its session (getChunk, bank or preset) saves
// the automated value, however it reached the parameter: at once, after an earlier save, after a program
// change, handed to a block that has not come yet, or on the audio thread between blocks. (A parameter of a
// part that is switched off, such as an LFO no modulation unit uses, is left out of presets and banks by
// design, and comes back at its default.)
TEST(CAEEnvHostChunks, TheHostsAutomatedValueIsInTheChunkItSavesNext)
{
    constexpr int kIndex = 0; // a program parameter of no part that switches off
    // 13/16, exact in binary, and different from the 0.25 that one case saves beforehand.
    constexpr float kValue = 0.8125f;
    struct Case
    {
        const char* what;
        std::function<void(CPlugIn&)> set;
    };
    const Case cases[] = {
        {"set while no block renders", [](CPlugIn& p) { p.setParameter(kIndex, kValue); }},
        {"set again after a save",
         [](CPlugIn& p)
         {
             // The first save holds 0.25. If a later save handed out that chunk again, the
             // restored value would be 0.25 and not 0.8125.
             p.setParameter(kIndex, 0.25f);
             void* data = nullptr;
             p.getChunk(&data, false);
             p.setParameter(kIndex, kValue);
         }},
        {"set after a program change",
         [](CPlugIn& p)
         {
             p.setProgram(2);
             p.setParameter(kIndex, kValue);
         }},
        {"handed to the next block",
         [](CPlugIn& p)
         {
             // Rendering here makes the test's thread the audio thread. The value then comes from
             // another thread with no block after it, so it is still waiting when the save begins.
             p.resume();
             RenderBlock(p);
             std::thread host([&] { p.setParameter(kIndex, kValue); });
             host.join();
         }},
        {"set on the audio thread between blocks",
         [](CPlugIn& p)
         {
             p.resume();
             RenderBlock(p);
             // Set by the same thread that renders, with one more block to follow before the save.
             p.setParameter(kIndex, kValue);
             RenderBlock(p);
         }},
    };
    for (const Case& c : cases)
    {
        for (const bool isPreset : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (isPreset ? ", preset" : ", bank"));
            std::unique_ptr<CPlugIn> plugIn = testsupport::MakePlugIn();
            c.set(*plugIn);
            // Asked of the instance because one case moves to program 2, and the restoring
            // instance has to look there.
            const int program = plugIn->GetProgramMgr()->GetCurProgram();
            std::vector<std::uint8_t> chunk;
            // The host's own thread saves.
            std::thread saver(
                [&]
                {
                    // The bytes are copied out on the thread that asked for them, before it ends,
                    // since a chunk belongs to the thread it was handed to.
                    void* data = nullptr;
                    const vst::int32 size = plugIn->getChunk(&data, isPreset);
                    if (size > 0)
                        chunk.assign(static_cast<std::uint8_t*>(data),
                                     static_cast<std::uint8_t*>(data) + size);
                });
            saver.join();
            ASSERT_FALSE(chunk.empty());
            // Compared with what the instance now reports, so rounding in the parameter itself
            // doesn't count against the chunk.
            EXPECT_FLOAT_EQ(ValueRestoredFrom(chunk, isPreset, program, kIndex),
                            plugIn->getParameter(kIndex));
            // Guards the check above: had the value been lost before the save, both sides could
            // agree on the default and still pass.
            EXPECT_NEAR(plugIn->getParameter(kIndex), kValue, 1e-3f);
        }
    }
}
