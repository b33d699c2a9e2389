// The built plug-in as a host sees it: exports, identity, start-up and shut-down, logs, and hostile input.

#include "tests/plugin/PluginTestSupport.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <regex>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <map>
#include <set>

using virmoltest::PluginTest;
using virmoltest::ReadFile;

namespace
{
// Defined dynamic symbols with nm's type letter (T: code, B/D/R: data).
std::map<std::string, char> DefinedDynamicSymbols(const std::string& path)
{
    std::map<std::string, char> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    // If the pipe cannot be opened the map stays empty, and the export test then fails on its
    // three missing names instead of passing unnoticed.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[512];
    // A line longer than 511 characters arrives in pieces. The first piece still carries address,
    // type and the start of the name, so a mangled name keeps its _Z prefix; the rest has no
    // blanks, fails the three-field read below and is dropped.
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names[name] = type.empty() ? '?' : type[0];
    }
    pclose(pipe);
    return names;
}
// The logs name the instance number in hexadecimal.
std::string HexId(int number)
{
    char text[16];
    // %x expects an unsigned value, hence the cast. Number 10 becomes "a", and 16 characters leave
    // room for the eight digits of a 32-bit value and the terminator.
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(number));
    return text;
}
} // namespace

// Hosts see three C entry points; every other function the plug-in exports is the engine's C++ (mangled
// names), and its other data are the engine's globals, for the editor library bound to it.
TEST(VirmolExports, OnlyTheThreeCEntryPointsBesideTheEnginesClasses)
{
    std::set<std::string> cSymbols;
    for (const auto& [name, type] : DefinedDynamicSymbols(VIRMOL_PLUGIN_PATH))
        if (name.rfind("_Z", 0) != 0 && (type == 'T' || type == 'W' || type == 'i'))
            cSymbols.insert(name);
    const std::set<std::string> expected = {"VSTPluginMain", "main", "orvelKade_SetWxApp"};
    // Comparing whole sets fails on an additional C function as well as on a missing one.
    EXPECT_EQ(cSymbols, expected);
}

TEST_F(PluginTest, MainIsVstPluginMainAndSetWxAppStoresTheFlag)
{
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so the test looks at the
    // copy the fixture opened and never at a second one. The handle still adds a reference, which
    // the dlclose at the end gives back.
    void* handle = dlopen(VIRMOL_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dlsym(handle, "main"), dlsym(handle, "VSTPluginMain"));
    auto setWxApp = reinterpret_cast<bool (*)(int)>(dlsym(handle, "orvelKade_SetWxApp"));
    ASSERT_NE(setWxApp, nullptr);
    // The answer follows the argument: 5 gives true, 0 gives false. Passing 0 last means a later
    // test in the same process does not inherit the 5.
    EXPECT_TRUE(setWxApp(5));
    EXPECT_FALSE(setWxApp(0));
    dlclose(handle);
}

TEST_F(PluginTest, IdentityAsAHostScansIt)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    const vst::AEffect* effect = plugin->Effect();
    EXPECT_EQ(effect->magic, vst::kEffectMagic);
    EXPECT_EQ(plugin->Dispatch(vst::effIdentify), vst::kEffectIdentify);
    EXPECT_EQ(effect->version, 1);

    const vsthost::PluginInfo info = plugin->Describe();
    EXPECT_EQ(info.effectName, "Virmol");
    EXPECT_EQ(info.product, "Virmol");
    EXPECT_EQ(info.vendor, "Orvel Kade");
    EXPECT_EQ(info.vendorVersion, 1000);
    // The number and the text are the same four bytes, highest first: 4D is 'M', 7E is '~', 6D is
    // 'm', 73 is 's'.
    EXPECT_EQ(info.uniqueId, 0x4D7E6D73);
    EXPECT_EQ(info.uniqueIdText, "M~ms");
    EXPECT_EQ(info.vstVersion, 2400);
    // The flags are compared as a whole, so an additional flag fails here just like a lost one.
    EXPECT_EQ(info.flags, vst::effFlagsHasEditor | vst::effFlagsCanReplacing | vst::effFlagsProgramChunks |
                              vst::effFlagsIsSynth);
    EXPECT_EQ(info.numPrograms, 32);
    EXPECT_EQ(info.numParams, 92);
    EXPECT_EQ(info.numInputs, 0);
    EXPECT_EQ(info.numOutputs, 2);
    EXPECT_EQ(info.category, vst::kPlugCategSynth);
    EXPECT_EQ(plugin->Dispatch(vst::effGetNumMidiInputChannels), 16);
    EXPECT_EQ(plugin->Dispatch(vst::effGetNumMidiOutputChannels), 0);

    for (const vsthost::CanDoAnswer& answer : info.canDo)
    {
        const bool receives =
            answer.capability == "receiveVstEvents" || answer.capability == "receiveVstMidiEvent";
        // A capability that is not one of the two MIDI ones must get the explicit no, -1, and not
        // 0, which in VST 2 means "don't know".
        EXPECT_EQ(answer.answer, receives ? 1 : -1) << answer.capability;
    }
    // The capital R differs from the accepted "receiveVstMidiEvent", so this holds the comparison
    // to exact case.
    char other[] = "ReceiveVstMidiEvent";
    EXPECT_EQ(plugin->Dispatch(vst::effCanDo, 0, 0, other), -1);
    char empty[] = "";
    EXPECT_EQ(plugin->Dispatch(vst::effCanDo, 0, 0, empty), -1);
}

TEST_F(PluginTest, OutputPinsAreTwoStereoPins)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    for (int pin = 0; pin < 2; ++pin)
    {
        // A zeroed record for each pin keeps the answer for pin 0 from passing as the answer for
        // pin 1.
        vst::VstPinProperties properties{};
        ASSERT_EQ(plugin->Dispatch(vst::effGetOutputProperties, pin, 0, &properties), 1);
        EXPECT_STREQ(properties.label, "Vmol");
        EXPECT_EQ(properties.flags, vst::kVstPinIsActive | vst::kVstPinIsStereo);
    }
    vst::VstPinProperties properties{};
    // Two outputs make 0 and 1 the valid pins; 2 and -1 are the nearest indices outside on either
    // side.
    EXPECT_EQ(plugin->Dispatch(vst::effGetOutputProperties, 2, 0, &properties), 0);
    EXPECT_EQ(plugin->Dispatch(vst::effGetOutputProperties, -1, 0, &properties), 0);
}

TEST_F(PluginTest, HostVersionZeroIsRefusedAndEveryOtherAnswerAccepted)
{
    struct Case
    {
        vst::intptr versionAnswer;
        bool created;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {2300, true}, {2400, true}};
    for (const Case& c : cases)
    {
        vsthost::HostOptions options;
        options.versionAnswer = c.versionAnswer;
        std::string error;
        // Create is called directly because a null result is the expected outcome for version 0.
        // The remaining rows show that the plug-in asks for no minimum: even 1 is enough.
        auto plugin = vsthost::HostedPlugin::Create(*m_library, options, error);
        EXPECT_EQ(plugin != nullptr, c.created) << "host version " << c.versionAnswer;
    }
}

TEST_F(PluginTest, DispatcherBeforeOpenAndWithoutClose)
{
    // Hosts ask for the category before effOpen and may drop an instance without effClose.
    vst::AEffect* effect =
        m_library->Entry()([](vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*,
                              float) -> vst::intptr { return opcode == 1 ? 2400 : 0; });
    ASSERT_NE(effect, nullptr);
    // The dispatcher is called on the raw record because the order matters here: no effOpen has
    // been sent yet, and the category must already be answered. The host callback above answers
    // opcode 1, the version request, and returns 0 for the rest.
    EXPECT_EQ(effect->dispatcher(effect, vst::effGetPlugCategory, 0, 0, nullptr, 0), vst::kPlugCategSynth);
    EXPECT_EQ(effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0), 1);
    effect = m_library->Entry()([](vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*,
                                   float) -> vst::intptr { return opcode == 1 ? 2300 : 0; });
    ASSERT_NE(effect, nullptr); // deliberately never closed
#if defined(__SANITIZE_ADDRESS__)
    // The host dropped it: what stays allocated is this test's doing, not a leak of the plug-in's.
    __lsan_ignore_object(effect->object);
#endif
}

TEST_F(PluginTest, OpcodesOutsideTheTableAnswerZero)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    char buffer[256] = {};
    // Index, value, buffer and float are all non-zero, so a 0 cannot come from empty arguments.
    // The list mixes gaps between known opcodes with numbers past both ends of the table,
    // including the extremes of the 32-bit range.
    for (vst::int32 opcode : {9, 16, 20, 28, 30, 43, 46, 53, 57, 80, 81, 200, 4096, INT_MAX, -1, INT_MIN})
        EXPECT_EQ(plugin->Dispatch(opcode, 1, 1, buffer, 1.0f), 0) << "opcode " << opcode;
}

TEST_F(PluginTest, HostileArgumentsAreAnsweredWithoutACrash)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    // Null pointers where hosts normally pass buffers.
    for (vst::int32 opcode : {vst::effGetProgramName,
                              vst::effGetParamLabel,
                              vst::effGetParamDisplay,
                              vst::effGetParamName,
                              vst::effEditGetRect,
                              vst::effEditOpen,
                              vst::effGetChunk,
                              vst::effSetChunk,
                              vst::effProcessEvents,
                              vst::effString2Parameter,
                              vst::effGetProgramNameIndexed,
                              vst::effGetInputProperties,
                              vst::effGetOutputProperties,
                              vst::effGetEffectName,
                              vst::effGetVendorString,
                              vst::effGetProductString,
                              vst::effCanDo,
                              vst::effGetParameterProperties,
                              vst::effGetMidiProgramName,
                              vst::effGetMidiKeyName,
                              vst::effSetProgramName})
        plugin->Dispatch(opcode, 0, 0, nullptr, 0.0f);
    // Negative and out-of-range indices and values.
    char text[256] = {};
    // With 32 programs, 32 is the first number past the bank. The refused calls must leave the
    // instance on program 0, where it started, as the next check reads back.
    for (vst::intptr value : {vst::intptr{-1}, vst::intptr{32}, vst::intptr{INT_MAX}, vst::intptr{1} << 40})
        EXPECT_EQ(plugin->Dispatch(vst::effSetProgram, 0, value), 0);
    EXPECT_EQ(plugin->Dispatch(vst::effGetProgram), 0);
    for (vst::int32 index : {-1, 92, INT_MAX, INT_MIN})
    {
        // The last parameter is 91, so 92 is one past the end. A value written to a refused index
        // must not come back from the read; the text calls after it have to return, but their
        // texts are not compared.
        plugin->SetParameter(index, 0.5f);
        EXPECT_EQ(plugin->GetParameter(index), 0.0f);
        plugin->Dispatch(vst::effGetParamName, index, 0, text);
        plugin->Dispatch(vst::effGetParamDisplay, index, 0, text);
        plugin->Dispatch(vst::effGetProgramNameIndexed, index, 0, text);
    }
    // Processing with nothing to write into.
    vst::AEffect* effect = plugin->Effect();
    // A positive frame count with null output pointers comes first; the later calls pass real
    // buffers with zero and negative counts, which must not be taken as a huge unsigned length.
    effect->processReplacing(effect, nullptr, nullptr, 64);
    float left[8] = {}, right[8] = {};
    float* outputs[2] = {left, right};
    effect->processReplacing(effect, nullptr, outputs, 0);
    effect->processReplacing(effect, nullptr, outputs, -5);
    // A sample rate no audio interface has must be refused, not hang the next block.
    for (float rate : {0.0f, -44100.0f, NAN, INFINITY})
        plugin->Dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
    // Eight frames fill the buffers exactly. No note was ever sent, so the block has to be silent
    // as well as finish.
    effect->processReplacing(effect, nullptr, outputs, 8);
    for (float sample : left)
        EXPECT_EQ(sample, 0.0f);
}

TEST_F(PluginTest, RendersTheFirstProgramAtEverySupportedRate)
{
    for (double rate : {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 22050.0})
    {
        vsthost::HostOptions options;
        options.sampleRate = rate;
        options.blockSize = 512;
        auto plugin = CreateInstance(options);
        ASSERT_NE(plugin, nullptr);
        std::vector<float> left, right;
        // 2000 frames in blocks of 333 make six full blocks and a last one of 2 frames, so short
        // and odd sizes below the announced 512 are covered. The note-off at frame 700 falls
        // inside the third block, 34 frames after its start at 666.
        ASSERT_TRUE(plugin->Render({{0, 60, 100, true}, {700, 60, 0, false}}, 2000, 333, left, right))
            << plugin->LastError();
        ASSERT_EQ(left.size(), 2000u);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            // Each sample is checked before the peak takes it in: a NaN loses every comparison, so
            // std::max would pass over it and the peak would still look normal.
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << rate << " frame " << i;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        // The lower bound fails a rate that renders silence, the upper one a level that runs away.
        EXPECT_GT(peak, 0.05f) << rate;
        EXPECT_LT(peak, 1.5f) << rate;
    }
}

TEST_F(PluginTest, ReloadingTheLibraryKeepsWorking)
{
    // Hosts unload and reload plug-ins while scanning; the toolkit must not be started a second time.
    for (int round = 0; round < 3; ++round)
    {
        // The old library is let go before the new Open; opening first would keep it loaded and no
        // reload would happen. The plug-in of the previous round is already destroyed by then,
        // since it is local to the loop body, so none of its code is called after the unload.
        m_library.reset();
        std::string error;
        m_library = vsthost::PluginLibrary::Open(VIRMOL_PLUGIN_PATH, error);
        ASSERT_NE(m_library, nullptr) << error;
        auto plugin = CreateInstance();
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->GetString(vst::effGetEffectName), "Virmol");
    }
}

TEST_F(PluginTest, EachInstanceWritesNumberedLogsWithHeaderAndFooter)
{
    // Both instances are alive together, so they cannot share a number or a file.
    auto first = CreateInstance();
    auto second = CreateInstance();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (auto* plugin : {first.get(), second.get()})
        EXPECT_EQ(plugin->GetString(vst::effGetEffectName), "Virmol");
    // The footer is written when an instance ends, so both must be closed before their files are
    // read.
    first->Close();
    second->Close();

    // Instance numbers count per process; under ctest each test is a process of its own and starts at 0.
    std::set<int> numbers;
    for (const auto& entry : std::filesystem::directory_iterator(DataDirectory()))
    {
        int number = -1;
        // The set keeps each number once, however many files of an instance match, so its size
        // below counts instances.
        if (std::sscanf(entry.path().filename().c_str(), "Virmol_%d_Log.txt", &number) == 1)
            numbers.insert(number);
    }
    ASSERT_EQ(numbers.size(), 2u);
    // A std::set is ordered: begin holds the lowest number and rbegin the highest, and the two
    // must be consecutive.
    const int firstNumber = *numbers.begin();
    EXPECT_EQ(*numbers.rbegin(), firstNumber + 1);

    for (int number : numbers)
    {
        for (const char* kind : {"Log", "Vst"})
        {
            const std::string name = "Virmol_" + std::to_string(number) + "_" + kind + ".txt";
            const std::string text = ReadFile(DataDirectory() / name);
            // File names carry the number in decimal but the header in hexadecimal, so instance 10
            // would be Virmol_10 with id=a. The last two header fields vary from run to run and
            // are matched by shape alone.
            const std::regex header("^\n\nNEW LOG \\(id=" + HexId(number) +
                                    ", 32 programs, 92 parameters, [^,]+, [^)]+\\)\n");
            EXPECT_TRUE(std::regex_search(text, header)) << name << ":\n" << text;
            const std::regex footer("END LOG \\(id=" + HexId(number) + ", [^,]+, [^)]+\\)\n\n$");
            EXPECT_TRUE(std::regex_search(text, footer)) << name;
            // Host traffic appears in both files; progress lines only in the log.
            EXPECT_NE(text.find("<- VST::getEffectName() = 'Virmol'"), std::string::npos) << name;
            // 1300131187 is the unique ID 0x4D7E6D73 in decimal.
            EXPECT_NE(text.find("-> VST::setUniqueID() = 1300131187"), std::string::npos) << name;
            // Two booleans are compared, so one line checks both directions: the progress line
            // must be present in the Log file and absent from the Vst file.
            EXPECT_EQ(text.find("CAEEnv::CAEEnv() ok") != std::string::npos, std::string(kind) == "Log")
                << name;
        }
    }
}

TEST_F(PluginTest, CloseAnswersOneAndEndsTheInstance)
{
    // The record is made through the raw entry point so that no wrapper touches or closes it again
    // after effClose.
    vst::AEffect* effect =
        m_library->Entry()([](vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*,
                              float) -> vst::intptr { return opcode == 1 ? 2400 : 0; });
    ASSERT_NE(effect, nullptr);
    // The record is gone after effClose, so only the instance's log can tell that it was destroyed.
    EXPECT_EQ(effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0), 1);
    int closedLogs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataDirectory()))
    {
        if (entry.path().filename().string().find("_Log.txt") == std::string::npos)
            continue;
        const std::string text = ReadFile(entry.path());
        // Both marks are required: the first shows that the destructor ran through, the second
        // that the log itself was ended.
        if (text.find("CAEEnv::~CAEEnv() ok") != std::string::npos &&
            text.find("END LOG") != std::string::npos)
            ++closedLogs;
    }
    // Exactly one finished log is expected, so the data directory must hold no finished log of
    // another instance when this test starts.
    EXPECT_EQ(closedLogs, 1);
}
