/*
 * Checks the effect and editor base classes from the host's side, through the function pointers in
 * the AEffect record. A test calls the dispatcher with an opcode; the recording effect or editor
 * writes the operation it was asked for, with its arguments, into a call log, and the test
 * compares log and answer. Calls in the other direction end in a fake host callback that writes to
 * the same log, so the order between both sides shows too. The callback has no pointer of its own
 * to a test, so it reaches the log through a global that the fixture sets and resets.
 */
#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using vst::int32;
using vst::intptr;

namespace
{

// Eight programs make 0 to 7 the valid range, which the range test relies on. It differs from
// kNumParams so that swapped constructor arguments would show.
constexpr int32 kNumPrograms = 8;
constexpr int32 kNumParams = 12;

using CallLog = std::vector<std::string>;

// "name(a,b)" with floats in their shortest form, so expectations read like the call.
template <typename... Args> std::string Call(const char* name, const Args&... args)
{
    std::ostringstream out;
    out << name << '(';
    // Empty before the first argument and a comma from then on. Call("setPanLaw", 1, 0.5f) gives
    // "setPanLaw(1,0.5)", a bool prints as 1 or 0, and a call without arguments still gets its
    // brackets.
    const char* separator = "";
    ((out << separator << args, separator = ","), ...);
    out << ')';
    return out.str();
}

// Fake audio-master callback: appends "host(opcode,index,value,opt)" to the log the current test installs.
struct FakeHost
{
    // Null means that host calls are answered but not logged. This is the state while a fixture is
    // being built, as SetUp runs after the members' constructors.
    CallLog* pLog = nullptr;
    // The one answer given to all opcodes until a test changes it. It is pointer-sized because
    // some host answers are addresses.
    intptr answer = 0;
    vst::AEffect* pLastEffect = nullptr;
};
// Global because the callback is a plain function whose only context is the effect's record. It
// must not keep pointing at a log that has been destroyed.
FakeHost g_host;

// The ptr argument is left out of the log, as an address would differ from run to run and could
// not be written into an expectation.
intptr FakeHostCallback(vst::AEffect* effect, int32 opcode, int32 index, intptr value, void* /*ptr*/,
                        float opt)
{
    g_host.pLastEffect = effect;
    if (g_host.pLog != nullptr)
        g_host.pLog->push_back(Call("host", opcode, index, value, opt));
    return g_host.answer;
}

// Nothing overridden but what the base leaves abstract: shows the base classes' own answers.
class PlainEffect : public AudioEffectX
{
public:
    explicit PlainEffect(vst::audioMasterCallback host = nullptr)
        : AudioEffectX(host, kNumPrograms, kNumParams)
    {
    }
    void processReplacing(float**, float**, int32) override {}
};

// Every operation the host can reach records its call (with the arguments that matter) and answers a value
// of its own, so a test sees which operation an opcode reached and that its answer came back.
class RecordingEffect : public AudioEffectX
{
public:
    RecordingEffect(vst::audioMasterCallback host, CallLog& log)
        : AudioEffectX(host, kNumPrograms, kNumParams), m_log(log)
    {
    }
    // Logged in the derived destructor, so it comes before anything the base destructor does, such
    // as deleting the editor. The log has to outlive the effect.
    ~RecordingEffect() override { m_log.push_back("destroyed"); }

    // The pointer of the latest logged operation, or null if that operation takes none. It is kept
    // apart from the log text so that tests can compare addresses.
    void* m_pLastPtr = nullptr;
    // The speaker arrangement operations take two pointers: the first is kept here, the second in
    // m_pLastPtr.
    void* m_pLastPtr2 = nullptr;
    // Settable because resume() acts on this answer; -1 is the refusal that most tests leave in
    // place.
    int32 m_canDoAnswer = -1;

    void open() override { Log("open"); }
    void close() override { Log("close"); }
    void suspend() override { Log("suspend"); }
    void resume() override
    {
        Log("resume");
        // The base has to run as well: its resume is what asks the host for MIDI, and one test
        // checks just that request.
        AudioEffectX::resume();
    }
    void setSampleRate(float rate) override { Log(Call("setSampleRate", rate)); }
    void setBlockSize(int32 size) override { Log(Call("setBlockSize", size)); }
    void process(float**, float**, int32 frames) override { Log(Call("process", frames)); }
    void processReplacing(float**, float**, int32 frames) override { Log(Call("processReplacing", frames)); }
    void processDoubleReplacing(double**, double**, int32 frames) override
    {
        Log(Call("processDoubleReplacing", frames));
    }
    void setParameter(int32 index, float value) override { Log(Call("setParameter", index, value)); }
    float getParameter(int32 index) override
    {
        Log(Call("getParameter", index));
        return 0.75f;
    }
    // The comma operator logs first and then yields the answer, which keeps these overrides to one
    // line. The value 7 differs from the base's 0, so an answer that did not come from this
    // override would show.
    int32 getProgram() override { return Log("getProgram"), 7; }
    void setProgram(int32 program) override { Log(Call("setProgram", program)); }
    void setProgramName(char* name) override { Log("setProgramName", name); }
    void getProgramName(char* name) override { Log("getProgramName", name); }
    void getParameterLabel(int32 index, char* text) override { Log(Call("getParameterLabel", index), text); }
    void getParameterDisplay(int32 index, char* text) override
    {
        Log(Call("getParameterDisplay", index), text);
    }
    void getParameterName(int32 index, char* text) override { Log(Call("getParameterName", index), text); }
    int32 getChunk(void** data, bool isPreset) override { return Log(Call("getChunk", isPreset), data), 123; }
    int32 setChunk(void* data, int32 size, bool isPreset) override
    {
        return Log(Call("setChunk", size, isPreset), data), 77;
    }
    int32 processEvents(vst::VstEvents* events) override { return Log("processEvents", events), 11; }
    bool canParameterBeAutomated(int32 index) override
    {
        return Log(Call("canParameterBeAutomated", index)), true;
    }
    bool string2parameter(int32 index, char* text) override
    {
        return Log(Call("string2parameter", index), text), true;
    }
    bool getProgramNameIndexed(int32 category, int32 index, char* text) override
    {
        return Log(Call("getProgramNameIndexed", category, index), text), true;
    }
    bool getInputProperties(int32 index, vst::VstPinProperties* p) override
    {
        return Log(Call("getInputProperties", index), p), true;
    }
    bool getOutputProperties(int32 index, vst::VstPinProperties* p) override
    {
        return Log(Call("getOutputProperties", index), p), true;
    }
    vst::VstPlugCategory getPlugCategory() override { return Log("getPlugCategory"), vst::kPlugCategEffect; }
    bool offlineNotify(vst::VstAudioFile* files, int32 count, bool start) override
    {
        return Log(Call("offlineNotify", count, start), files), true;
    }
    bool offlinePrepare(vst::VstOfflineTask* tasks, int32 count) override
    {
        return Log(Call("offlinePrepare", count), tasks), true;
    }
    bool offlineRun(vst::VstOfflineTask* tasks, int32 count) override
    {
        return Log(Call("offlineRun", count), tasks), true;
    }
    bool processVariableIo(vst::VstVariableIo* io) override { return Log("processVariableIo", io), true; }
    bool setSpeakerArrangement(vst::VstSpeakerArrangement* in, vst::VstSpeakerArrangement* out) override
    {
        m_pLastPtr2 = in;
        return Log("setSpeakerArrangement", out), true;
    }
    bool getSpeakerArrangement(vst::VstSpeakerArrangement** in, vst::VstSpeakerArrangement** out) override
    {
        m_pLastPtr2 = in;
        return Log("getSpeakerArrangement", out), true;
    }
    bool setBypass(bool onOff) override { return Log(Call("setBypass", onOff)), true; }
    bool getEffectName(char* text) override { return Log("getEffectName", text), true; }
    bool getVendorString(char* text) override { return Log("getVendorString", text), true; }
    bool getProductString(char* text) override { return Log("getProductString", text), true; }
    int32 getVendorVersion() override { return Log("getVendorVersion"), 4321; }
    intptr vendorSpecific(int32 index, intptr value, void* ptr, float opt) override
    {
        return Log(Call("vendorSpecific", index, value, opt), ptr), 99;
    }
    // Logs the question itself, so text must be a terminated string here, unlike in the other
    // overrides, which only keep the address.
    int32 canDo(char* text) override { return Log(Call("canDo", text), text), m_canDoAnswer; }
    int32 getGetTailSize() override { return Log("getGetTailSize"), 256; }
    bool getParameterProperties(int32 index, vst::VstParameterProperties* p) override
    {
        return Log(Call("getParameterProperties", index), p), true;
    }
    // Logs the call but passes on the base's own answer, so the route table checks the real
    // version number, 2400.
    int32 getVstVersion() override { return Log("getVstVersion"), AudioEffectX::getVstVersion(); }
    int32 getMidiProgramName(int32 channel, vst::MidiProgramName* name) override
    {
        return Log(Call("getMidiProgramName", channel), name), 5;
    }
    int32 getCurrentMidiProgram(int32 channel, vst::MidiProgramName* name) override
    {
        return Log(Call("getCurrentMidiProgram", channel), name), 6;
    }
    int32 getMidiProgramCategory(int32 channel, vst::MidiProgramCategory* category) override
    {
        return Log(Call("getMidiProgramCategory", channel), category), 7;
    }
    bool hasMidiProgramsChanged(int32 channel) override
    {
        return Log(Call("hasMidiProgramsChanged", channel)), true;
    }
    bool getMidiKeyName(int32 channel, vst::MidiKeyName* name) override
    {
        return Log(Call("getMidiKeyName", channel), name), true;
    }
    bool beginSetProgram() override { return Log("beginSetProgram"), true; }
    bool endSetProgram() override { return Log("endSetProgram"), true; }
    int32 getNextShellPlugin(char* name) override { return Log("getNextShellPlugin", name), 42; }
    int32 startProcess() override { return Log("startProcess"), 3; }
    int32 stopProcess() override { return Log("stopProcess"), 4; }
    int32 setTotalSampleToProcess(int32 value) override
    {
        return Log(Call("setTotalSampleToProcess", value)), value;
    }
    bool setPanLaw(int32 type, float value) override { return Log(Call("setPanLaw", type, value)), true; }
    int32 beginLoadBank(vst::VstPatchChunkInfo* info) override { return Log("beginLoadBank", info), 8; }
    int32 beginLoadProgram(vst::VstPatchChunkInfo* info) override { return Log("beginLoadProgram", info), 9; }
    bool setProcessPrecision(int32 precision) override
    {
        return Log(Call("setProcessPrecision", precision)), true;
    }
    int32 getNumMidiInputChannels() override { return Log("getNumMidiInputChannels"), 16; }
    int32 getNumMidiOutputChannels() override { return Log("getNumMidiOutputChannels"), 2; }

private:
    // Stores ptr on every call, null included, so an operation without a pointer wipes the one
    // left by an earlier call. Overrides that build their text with Call need no other
    // bookkeeping.
    void Log(const std::string& call, void* ptr = nullptr)
    {
        m_log.push_back(call);
        m_pLastPtr = ptr;
    }

    // A reference to the test's log, which may be shared with an editor and the fake host; sharing
    // is what makes the order of their entries comparable.
    CallLog& m_log;
};

class RecordingEditor : public AEffEditor
{
public:
    RecordingEditor(AudioEffect* effect, CallLog& log) : AEffEditor(effect), m_log(log) {}
    ~RecordingEditor() override { m_log.push_back("editor destroyed"); }

    // The host receives this member's address rather than a copy, so a test can compare pointers.
    // It stays valid as long as the editor does.
    vst::ERect m_rect{1, 2, 300, 400};
    vst::VstKeyCode m_lastKey{};

    bool getRect(vst::ERect** rect) override
    {
        m_log.push_back("getRect");
        *rect = &m_rect;
        return true;
    }
    bool open(void* parent) override
    {
        m_log.push_back("open");
        // The base stores the parent window, which SystemWindow() then shows. Its own answer is
        // dropped, since the base answers false and this editor does open.
        AEffEditor::open(parent);
        return true;
    }
    void close() override { m_log.push_back("close"); }
    void idle() override { m_log.push_back("idle"); }
    bool onKeyDown(vst::VstKeyCode& key) override
    {
        // Copies the key, because the dispatcher's key code need not outlive the call. The comma
        // chain then logs and yields true.
        return m_lastKey = key, m_log.push_back("onKeyDown"), true;
    }
    bool onKeyUp(vst::VstKeyCode& key) override { return m_lastKey = key, m_log.push_back("onKeyUp"), true; }
    bool setKnobMode(int32 mode) override { return m_log.push_back(Call("setKnobMode", mode)), true; }

    // Gives tests a view of the base's protected member.
    void* SystemWindow() const { return m_pSystemWindow; }

private:
    CallLog& m_log;
};

class AudioEffectTest : public ::testing::Test
{
protected:
    // Resets the answer to 0 and the last effect to null along with setting the log, so nothing
    // carries over from an earlier test.
    void SetUp() override { g_host = FakeHost{&m_log}; }
    // Runs before the members are destroyed, so the global lets go of m_log while the log still
    // exists.
    void TearDown() override { g_host = FakeHost{}; }

    // What the host does: every call goes through the function stored in the record.
    intptr Dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        vst::AEffect* record = m_effect.getAeffect();
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }

    // Declared before m_effect, and therefore destroyed after it: the destructors of the effect
    // and of an editor it owns still write to this log.
    CallLog m_log;
    RecordingEffect m_effect{&FakeHostCallback, m_log};
    // Stands for whatever structure or text an opcode expects. The strictest alignment lets it
    // pass as any of those types, and its text is what the canDo row finds.
    alignas(std::max_align_t) char m_buffer[256] = "text";
};

TEST_F(AudioEffectTest, ConstructorFillsTheRecordAHostReads)
{
    // A plain effect without a host, so the values come from the base constructor alone. The
    // record is held by reference and is part of the effect, so it is read before the effect goes.
    PlainEffect effect;
    const vst::AEffect& e = *effect.getAeffect();
    EXPECT_EQ(e.magic, vst::FourCharCode('V', 's', 't', 'P'));
    EXPECT_NE(e.dispatcher, nullptr);
    EXPECT_NE(e.process, nullptr);
    EXPECT_NE(e.setParameter, nullptr);
    EXPECT_NE(e.getParameter, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.processDoubleReplacing, nullptr);
    EXPECT_EQ(e.numPrograms, kNumPrograms);
    EXPECT_EQ(e.numParams, kNumParams);
    EXPECT_EQ(e.numInputs, 1);
    EXPECT_EQ(e.numOutputs, 2);
    // An exact comparison: replacing output is announced from the start, and no other capability
    // is until its setter has been called.
    EXPECT_EQ(e.flags, vst::effFlagsCanReplacing);
    EXPECT_EQ(e.resvd1, 0);
    EXPECT_EQ(e.resvd2, 0);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_FLOAT_EQ(e.ioRatio, 1.0f);
    // The record stores the address of the AudioEffect part. The cast makes the comparison use
    // that same base type, whatever the layout of the derived class.
    EXPECT_EQ(e.object, static_cast<AudioEffect*>(&effect));
    EXPECT_EQ(e.user, nullptr);
    EXPECT_EQ(e.uniqueID, vst::FourCharCode('N', 'o', 'E', 'f'));
    EXPECT_EQ(e.version, 1);
    for (char c : e.future)
        EXPECT_EQ(c, 0);

    EXPECT_EQ(effect.getEditor(), nullptr);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    EXPECT_EQ(effect.getProgram(), 0);
}

TEST_F(AudioEffectTest, PlainStoresLandInTheirRecordFields)
{
    PlainEffect effect;
    effect.setUniqueID(0x4D7E6D73);
    // Zero must replace the default of 1 rather than be taken as "not set".
    effect.setNumInputs(0);
    effect.setNumOutputs(6);
    effect.setInitialDelay(64);
    effect.setRealtimeQualities(3);
    effect.setOfflineQualities(4);
    effect.setBlockSizeAndSampleRate(256, 96000.0f);
    const vst::AEffect& e = *effect.getAeffect();
    EXPECT_EQ(e.uniqueID, 0x4D7E6D73);
    EXPECT_EQ(e.numInputs, 0);
    EXPECT_EQ(e.numOutputs, 6);
    EXPECT_EQ(e.initialDelay, 64);
    EXPECT_EQ(e.realQualities, 3);
    EXPECT_EQ(e.offQualities, 4);
    // None of the setters above may touch the version, which keeps the constructor's 1.
    EXPECT_EQ(e.version, 1);
    // Block size and sample rate are checked through the effect's getters, while the other values
    // are read from the record the host sees.
    EXPECT_EQ(effect.getBlockSize(), 256);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 96000.0f);
}

TEST_F(AudioEffectTest, FlagSettersSetAndClearOnlyTheirBit)
{
    struct Case
    {
        // A pointer to an AudioEffect member converts to this type by itself, so setters of both
        // classes fit in one table.
        void (AudioEffectX::*setter)(bool);
        // Written as plain numbers in the table, not as the header's constants, since a host knows
        // the numbers: a constant changed by mistake then fails here.
        int32 bit;
    };
    const Case cases[] = {
        {&AudioEffect::canProcessReplacing, 0x10},
        {&AudioEffect::canDoubleReplacing, 0x1000},
        {&AudioEffect::programsAreChunks, 0x20},
        {&AudioEffect::hasVu, 4},
        {&AudioEffect::hasClip, 2},
        {&AudioEffect::canMono, 8},
        {&AudioEffectX::isSynth, 0x100},
        {&AudioEffectX::noTail, 0x200},
        {&AudioEffectX::wantAsyncOperation, 0x400},
        {&AudioEffectX::hasExternalBuffer, 0x800},
    };
    PlainEffect effect;
    // A reference into the record, so the test can preset all the bits and see the setter's effect
    // at once.
    int32& flags = effect.getAeffect()->flags;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bit);
        // Starting from zero shows that the setter adds its bit and no other. Starting from all
        // ones, below, shows that clearing leaves the rest alone: for 0x10 the result must be
        // ~0x10.
        flags = 0;
        (effect.*c.setter)(true);
        EXPECT_EQ(flags, c.bit);
        flags = ~0;
        (effect.*c.setter)(false);
        EXPECT_EQ(flags, ~c.bit);
    }
}

TEST_F(AudioEffectTest, SetEditorFollowsTheEditorFlagAndTheDestructorDeletesTheEditor)
{
    // Lives outside the inner block, because the editor writes its last entry while the effect is
    // being destroyed at the block's end.
    CallLog log;
    {
        PlainEffect effect;
        // Allocated with new because the effect that holds an editor at its destruction deletes
        // it.
        auto* editor = new RecordingEditor(&effect, log);
        effect.setEditor(editor);
        EXPECT_EQ(effect.getEditor(), editor);
        EXPECT_EQ(effect.getAeffect()->flags, vst::effFlagsCanReplacing | vst::effFlagsHasEditor);
        EXPECT_EQ(editor->getEffect(), &effect);

        effect.setEditor(nullptr);
        EXPECT_EQ(effect.getAeffect()->flags, vst::effFlagsCanReplacing);
        EXPECT_TRUE(log.empty()); // taking the editor away does not delete it
        // Between the two calls the editor belongs to the test. Handing it back makes the effect
        // its owner again, so it is deleted exactly once.
        effect.setEditor(editor);
    }
    EXPECT_EQ(log, CallLog{"editor destroyed"});
}

// One row per opcode of the dispatcher table that reaches an effect operation.
struct RouteCase
{
    int32 opcode;
    // The meaning of index and value depends on the opcode. For effGetProgramNameIndexed the
    // category comes from value and the index from index, so 3 and 2 arrive as (2,3).
    int32 index;
    intptr value;
    float opt;
    bool usesPtr; // the operation receives the host's ptr
    // The full log text expected. For effSetChunk the index becomes a flag, so 2 is logged as 1,
    // and the value 64 becomes the size.
    const char* call;
    // What the dispatcher must return: the override's own number, 1 for a true answer, or 0 where
    // the operation returns nothing.
    intptr result;
};

// The arguments differ within a row where an operation takes several, so a swap shows in the log.
// effMainsChanged appears only with 0, as a resume logs more than one entry and has its own tests.
// A new opcode that reaches an effect operation needs a row here, which the null pointer test then
// uses too.
const RouteCase kRoutes[] = {
    {vst::effOpen, 0, 0, 0, false, "open", 0},
    {vst::effSetProgram, 0, 3, 0, false, "setProgram(3)", 0},
    {vst::effGetProgram, 0, 0, 0, false, "getProgram", 7},
    {vst::effSetProgramName, 0, 0, 0, true, "setProgramName", 0},
    {vst::effGetProgramName, 0, 0, 0, true, "getProgramName", 0},
    {vst::effGetParamLabel, 5, 0, 0, true, "getParameterLabel(5)", 0},
    {vst::effGetParamDisplay, 6, 0, 0, true, "getParameterDisplay(6)", 0},
    {vst::effGetParamName, 7, 0, 0, true, "getParameterName(7)", 0},
    {vst::effSetSampleRate, 0, 0, 48000.0f, false, "setSampleRate(48000)", 0},
    {vst::effSetBlockSize, 0, 512, 0, false, "setBlockSize(512)", 0},
    {vst::effMainsChanged, 0, 0, 0, false, "suspend", 0},
    {vst::effGetChunk, 1, 0, 0, true, "getChunk(1)", 123},
    {vst::effGetChunk, 0, 0, 0, true, "getChunk(0)", 123},
    {vst::effSetChunk, 2, 64, 0, true, "setChunk(64,1)", 77},
    {vst::effProcessEvents, 0, 0, 0, true, "processEvents", 11},
    {vst::effCanBeAutomated, 4, 0, 0, false, "canParameterBeAutomated(4)", 1},
    {vst::effString2Parameter, 4, 0, 0, true, "string2parameter(4)", 1},
    {vst::effGetProgramNameIndexed, 3, 2, 0, true, "getProgramNameIndexed(2,3)", 1},
    {vst::effGetInputProperties, 1, 0, 0, true, "getInputProperties(1)", 1},
    {vst::effGetOutputProperties, 1, 0, 0, true, "getOutputProperties(1)", 1},
    {vst::effGetPlugCategory, 0, 0, 0, false, "getPlugCategory", vst::kPlugCategEffect},
    {vst::effOfflineNotify, 1, 5, 0, true, "offlineNotify(5,1)", 1},
    {vst::effOfflinePrepare, 0, 5, 0, true, "offlinePrepare(5)", 1},
    {vst::effOfflineRun, 0, 5, 0, true, "offlineRun(5)", 1},
    {vst::effProcessVarIo, 0, 0, 0, true, "processVariableIo", 1},
    {vst::effSetBypass, 0, 1, 0, false, "setBypass(1)", 1},
    {vst::effSetBypass, 0, 0, 0, false, "setBypass(0)", 1},
    {vst::effGetEffectName, 0, 0, 0, true, "getEffectName", 1},
    {vst::effGetVendorString, 0, 0, 0, true, "getVendorString", 1},
    {vst::effGetProductString, 0, 0, 0, true, "getProductString", 1},
    {vst::effGetVendorVersion, 0, 0, 0, false, "getVendorVersion", 4321},
    {vst::effVendorSpecific, 2, 3, 0.5f, true, "vendorSpecific(2,3,0.5)", 99},
    {vst::effCanDo, 0, 0, 0, true, "canDo(text)", -1},
    {vst::effGetTailSize, 0, 0, 0, false, "getGetTailSize", 256},
    {vst::effGetParameterProperties, 9, 0, 0, true, "getParameterProperties(9)", 1},
    {vst::effGetVstVersion, 0, 0, 0, false, "getVstVersion", 2400},
    {vst::effGetMidiProgramName, 2, 0, 0, true, "getMidiProgramName(2)", 5},
    {vst::effGetCurrentMidiProgram, 2, 0, 0, true, "getCurrentMidiProgram(2)", 6},
    {vst::effGetMidiProgramCategory, 2, 0, 0, true, "getMidiProgramCategory(2)", 7},
    {vst::effHasMidiProgramsChanged, 2, 0, 0, false, "hasMidiProgramsChanged(2)", 1},
    {vst::effGetMidiKeyName, 2, 0, 0, true, "getMidiKeyName(2)", 1},
    {vst::effBeginSetProgram, 0, 0, 0, false, "beginSetProgram", 1},
    {vst::effEndSetProgram, 0, 0, 0, false, "endSetProgram", 1},
    {vst::effShellGetNextPlugin, 0, 0, 0, true, "getNextShellPlugin", 42},
    {vst::effStartProcess, 0, 0, 0, false, "startProcess", 3},
    {vst::effStopProcess, 0, 0, 0, false, "stopProcess", 4},
    {vst::effSetTotalSampleToProcess, 0, 1000, 0, false, "setTotalSampleToProcess(1000)", 1000},
    {vst::effSetPanLaw, 0, 1, 0.5f, false, "setPanLaw(1,0.5)", 1},
    {vst::effBeginLoadBank, 0, 0, 0, true, "beginLoadBank", 8},
    {vst::effBeginLoadProgram, 0, 0, 0, true, "beginLoadProgram", 9},
    {vst::effSetProcessPrecision, 0, 1, 0, false, "setProcessPrecision(1)", 1},
    {vst::effGetNumMidiInputChannels, 0, 0, 0, false, "getNumMidiInputChannels", 16},
    {vst::effGetNumMidiOutputChannels, 0, 0, 0, false, "getNumMidiOutputChannels", 2},
};

TEST_F(AudioEffectTest, DispatcherRoutesEachOpcodeToItsOperation)
{
    for (const RouteCase& c : kRoutes)
    {
        SCOPED_TRACE(c.opcode);
        m_log.clear();
        // Cleared so that a pointer left by the previous row cannot satisfy this one.
        m_effect.m_pLastPtr = nullptr;
        // The buffer is passed for all rows, including those whose operation takes no pointer;
        // there the last check expects null, which shows that ptr was not passed on.
        EXPECT_EQ(Dispatch(c.opcode, c.index, c.value, m_buffer, c.opt), c.result);
        // Compares the whole log, so a second call made besides the right one fails as well.
        EXPECT_EQ(m_log, CallLog{c.call});
        EXPECT_EQ(m_effect.m_pLastPtr, c.usesPtr ? m_buffer : nullptr);
    }
}

TEST_F(AudioEffectTest, NullPtrIsNeverHandedToAnOperationThatReadsOrWritesIt)
{
    for (const RouteCase& c : kRoutes)
    {
        // The pointer of effVendorSpecific has a meaning known only to the vendor, so null is not
        // the dispatcher's to refuse and the row is left out.
        if (!c.usesPtr || c.opcode == vst::effVendorSpecific)
            continue;
        SCOPED_TRACE(c.opcode);
        m_log.clear();
        // The answer must be 0 even where the operation would have given something else, such as
        // 123 for getChunk or -1 for canDo.
        EXPECT_EQ(Dispatch(c.opcode, c.index, c.value, nullptr, c.opt), 0);
        EXPECT_TRUE(m_log.empty());
    }
}

TEST_F(AudioEffectTest, SpeakerArrangementOpcodesTakeValueAsAPointer)
{
    alignas(std::max_align_t) char input[32] = {};
    // This opcode pair has two pointers to carry but only one ptr argument, so the input side
    // travels as an integer of pointer size.
    const intptr value = reinterpret_cast<intptr>(input);

    for (int32 opcode : {vst::effSetSpeakerArrangement, vst::effGetSpeakerArrangement})
    {
        SCOPED_TRACE(opcode);
        m_log.clear();
        // First with both pointers present, then with either one missing. A single null is enough
        // for the answer 0 and for no call at all.
        EXPECT_EQ(Dispatch(opcode, 0, value, m_buffer), 1);
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_EQ(m_effect.m_pLastPtr2, input);
        EXPECT_EQ(m_effect.m_pLastPtr, m_buffer);

        m_log.clear();
        EXPECT_EQ(Dispatch(opcode, 0, 0, m_buffer), 0);
        EXPECT_EQ(Dispatch(opcode, 0, value, nullptr), 0);
        EXPECT_TRUE(m_log.empty());
    }

    // The base's getSpeakerArrangement clears both of the host's pointers.
    PlainEffect plain;
    // Both start non-null, so finding null afterwards proves that the base wrote to them. The
    // address serves only as a marker and is not read through.
    vst::VstSpeakerArrangement* in = reinterpret_cast<vst::VstSpeakerArrangement*>(input);
    vst::VstSpeakerArrangement* out = in;
    vst::AEffect* record = plain.getAeffect();
    // The base answers 0 although it has written both pointers, so a host must not read 0 as
    // "nothing changed".
    EXPECT_EQ(
        record->dispatcher(record, vst::effGetSpeakerArrangement, 0, reinterpret_cast<intptr>(&in), &out, 0),
        0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST_F(AudioEffectTest, UnlistedOpcodesAnswerZeroAndCallNothing)
{
    // Gaps inside the range of opcodes, values beyond it, and both ends of int32. The negative
    // ones matter where an opcode is used as an index, since a check of the upper bound alone
    // would let them through.
    const int32 opcodes[] = {9,
                             16,
                             17,
                             18,
                             20,
                             21,
                             28,
                             30,
                             31,
                             32,
                             36,
                             37,
                             43,
                             46,
                             53,
                             54,
                             55,
                             57,
                             80,
                             81,
                             1000,
                             -1,
                             std::numeric_limits<int32>::min(),
                             std::numeric_limits<int32>::max()};
    // With an editor present, an opcode that strayed to the editor would be logged too. Without
    // one, its answer of 0 would look like an unlisted opcode's.
    RecordingEditor* editor = new RecordingEditor(&m_effect, m_log);
    m_effect.setEditor(editor);
    for (int32 opcode : opcodes)
    {
        SCOPED_TRACE(opcode);
        m_log.clear();
        // Index, value, pointer and opt are all non-zero, so the 0 cannot come from a refused
        // argument.
        EXPECT_EQ(Dispatch(opcode, 1, 1, m_buffer, 1.0f), 0);
        EXPECT_TRUE(m_log.empty());
    }
}

TEST_F(AudioEffectTest, ValuesTheOperationCannotTakeAreNotTruncatedIntoRange)
{
    constexpr intptr kMax = std::numeric_limits<intptr>::max();
    constexpr intptr kMin = std::numeric_limits<intptr>::min();
    constexpr int32 kInt32Max = std::numeric_limits<int32>::max();
    // 64-bit values whose low 32 bits look valid: truncation would let them through.
    const intptr wideThree = static_cast<intptr>(0x100000003LL);
    // The same from the negative side: -0xFFFFFFFF is 0xFFFFFFFF00000001 in two's complement, so
    // its low half reads as 1.
    const intptr wideOne = static_cast<intptr>(-0xFFFFFFFFLL);

    struct Case
    {
        int32 opcode;
        intptr value;
        const char* call; // empty: nothing may be called
    };
    // Programs are bounded by the effect's own count, so 7 passes and 8 does not. Block and chunk
    // sizes are bounded by int32: 2147483647 arrives unchanged. That size may exceed the 256-byte
    // buffer because the recording effect keeps the pointer and does not read the data.
    const Case cases[] = {
        {vst::effSetProgram, 0, "setProgram(0)"},
        {vst::effSetProgram, kNumPrograms - 1, "setProgram(7)"},
        {vst::effSetProgram, kNumPrograms, ""},
        {vst::effSetProgram, -1, ""},
        {vst::effSetProgram, kMax, ""},
        {vst::effSetProgram, kMin, ""},
        {vst::effSetProgram, wideThree, ""},
        {vst::effSetProgram, wideOne, ""},
        {vst::effSetBlockSize, kInt32Max, "setBlockSize(2147483647)"},
        {vst::effSetBlockSize, wideThree, ""},
        {vst::effSetBlockSize, kMin, ""},
        {vst::effSetChunk, kInt32Max, "setChunk(2147483647,0)"},
        {vst::effSetChunk, -1, ""},
        {vst::effSetChunk, wideThree, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.opcode << " value " << c.value);
        m_log.clear();
        // The answer is compared only for refused values; accepted ones answer by operation, 77
        // for setChunk and 0 for the other two.
        const intptr result = Dispatch(c.opcode, 0, c.value, m_buffer);
        if (c.call[0] == '\0')
        {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(m_log.empty());
        }
        else
        {
            EXPECT_EQ(m_log, CallLog{c.call});
        }
    }
}

TEST_F(AudioEffectTest, MainsChangedSuspendsOnZeroAndResumesOtherwise)
{
    m_effect.isSynth(true); // resume then asks no canDo question
    const struct
    {
        intptr value;
        const char* call;
    } cases[] = {
        {0, "suspend"}, {1, "resume"}, {-1, "resume"}, {static_cast<intptr>(0x100000000LL), "resume"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        m_log.clear();
        EXPECT_EQ(Dispatch(vst::effMainsChanged, 0, c.value), 0);
        ASSERT_FALSE(m_log.empty());
        // Only the first entry is compared, since a resume is followed by the request to the host
        // for MIDI.
        EXPECT_EQ(m_log.front(), c.call);
    }
}

TEST_F(AudioEffectTest, ResumeAsksTheHostForMidiOnlyForASynthOrAMidiReceiver)
{
    // Index 0, value 1, opt 0. It is built with the same Call as the fake host's entry, so the two
    // texts cannot differ in format.
    const std::string wantMidi = Call("host", vst::audioMasterWantMidi, 0, 1, 0);
    const struct
    {
        bool synth;
        int32 canDoAnswer;
        // The order counts: the effect's own entry, then the question if one is asked, then the
        // request to the host. A synth skips the question, and of the other answers tried only 1
        // leads to a request; 0 and -1 do not.
        CallLog expected;
    } cases[] = {
        {true, -1, {"resume", wantMidi}},
        {false, 1, {"resume", "canDo(receiveVstMidiEvent)", wantMidi}},
        {false, 0, {"resume", "canDo(receiveVstMidiEvent)"}},
        {false, -1, {"resume", "canDo(receiveVstMidiEvent)"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "synth " << c.synth << " canDo " << c.canDoAnswer);
        // Set in both directions for each row, because the flag stays in the shared effect's
        // record from one row to the next.
        m_effect.isSynth(c.synth);
        m_effect.m_canDoAnswer = c.canDoAnswer;
        m_log.clear();
        m_effect.resume();
        EXPECT_EQ(m_log, c.expected);
    }
    // The host tells effects apart by their record, so the callback must be given this effect's
    // own.
    EXPECT_EQ(g_host.pLastEffect, m_effect.getAeffect());
}

TEST_F(AudioEffectTest, BaseOperationsGiveTheirDefaultAnswers)
{
    PlainEffect effect;
    vst::AEffect* record = effect.getAeffect();
    alignas(std::max_align_t) char buffer[256];
    const auto dispatch = [&](int32 opcode, intptr value = 0)
    {
        // Refilled before each call, so an empty string found afterwards was written by that call.
        // With a zeroed buffer, an operation that wrote nothing would pass.
        std::memset(buffer, 'x', sizeof(buffer));
        return record->dispatcher(record, opcode, 0, value, buffer, 0.0f);
    };
    // Walks the numbers rather than a list, so gaps and editor opcodes are covered too; having
    // neither an operation nor an editor, they answer 0. A changed default has to be entered in
    // the exceptions below.
    for (int32 opcode = 0; opcode <= vst::effGetNumMidiOutputChannels; ++opcode)
    {
        if (opcode == vst::effClose || opcode == vst::effSetSpeakerArrangement ||
            opcode == vst::effGetSpeakerArrangement)
            continue; // close deletes the instance; the arrangements take value as a pointer (own test)
        intptr expected = 0;
        if (opcode == vst::effIdentify)
            expected = vst::FourCharCode('N', 'v', 'E', 'f');
        else if (opcode == vst::effCanBeAutomated)
            expected = 1;
        else if (opcode == vst::effGetCurrentMidiProgram)
            expected = -1;
        else if (opcode == vst::effGetVstVersion)
            expected = 2400;
        SCOPED_TRACE(opcode);
        EXPECT_EQ(dispatch(opcode), expected);
    }

    // The base hands the value back. The loop above could not show this, since it passes 0 and
    // expects 0.
    EXPECT_EQ(dispatch(vst::effSetTotalSampleToProcess, 4096), 4096);
    for (int32 opcode :
         {vst::effGetProgramName, vst::effGetParamLabel, vst::effGetParamDisplay, vst::effGetParamName})
    {
        SCOPED_TRACE(opcode);
        dispatch(opcode);
        // The host shows these texts, so an effect that does not supply one must still leave a
        // terminated, empty string.
        EXPECT_EQ(buffer[0], '\0');
    }
    EXPECT_FLOAT_EQ(record->getParameter(record, 0), 0.0f);

    // The category follows the synth flag in both directions, so it is worked out when asked and
    // not fixed at the first answer.
    effect.isSynth(true);
    EXPECT_EQ(dispatch(vst::effGetPlugCategory), vst::kPlugCategSynth);
    effect.isSynth(false);
    EXPECT_EQ(dispatch(vst::effGetPlugCategory), vst::kPlugCategUnknown);
}

TEST_F(AudioEffectTest, RecordFunctionsReachTheirOperations)
{
    vst::AEffect* record = m_effect.getAeffect();
    record->setParameter(record, 3, 0.25f);
    EXPECT_FLOAT_EQ(record->getParameter(record, 4), 0.75f);
    // Null buffers will do, because the recording effect ignores them. The three frame counts
    // differ, so a record field wired to the wrong process function shows in the log.
    record->processReplacing(record, nullptr, nullptr, 64);
    record->processDoubleReplacing(record, nullptr, nullptr, 32);
    record->process(record, nullptr, nullptr, 16);
    EXPECT_EQ(m_log, (CallLog{"setParameter(3,0.25)", "getParameter(4)", "processReplacing(64)",
                              "processDoubleReplacing(32)", "process(16)"}));
}

TEST_F(AudioEffectTest, CloseCallsCloseThenDeletesTheInstanceAndAnswersOne)
{
    CallLog log;
    // Created with new because effClose deletes the instance; an effect on the stack would be
    // destroyed twice. The log is a local declared outside it, so it can be read afterwards.
    auto* effect = new RecordingEffect(&FakeHostCallback, log);
    effect->setEditor(new RecordingEditor(effect, log));
    vst::AEffect* record = effect->getAeffect();
    // After this call both effect and record are gone and must not be used.
    EXPECT_EQ(record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f), 1);
    // The derived destructor runs before the base's, and the base's deletes the editor. An editor
    // destructor must therefore not count on the derived part of its effect.
    EXPECT_EQ(log, (CallLog{"close", "destroyed", "editor destroyed"}));
}

TEST_F(AudioEffectTest, EditorOpcodesWithoutAnEditorAnswerZero)
{
    const int32 opcodes[] = {vst::effEditGetRect, vst::effEditOpen,  vst::effEditClose,      vst::effEditIdle,
                             vst::effEditKeyDown, vst::effEditKeyUp, vst::effSetEditKnobMode};
    for (int32 opcode : opcodes)
    {
        SCOPED_TRACE(opcode);
        // The arguments are all usable, so the missing editor is the only reason left for the 0.
        EXPECT_EQ(Dispatch(opcode, 'a', 1, m_buffer, 1.0f), 0);
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(AudioEffectTest, EditorOpcodesReachTheEditor)
{
    auto* editor = new RecordingEditor(&m_effect, m_log);
    m_effect.setEditor(editor);

    // The host passes the address of its own pointer, and the editor fills it in. Null at first,
    // it shows whether that happened.
    vst::ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &editor->m_rect);
    EXPECT_EQ(Dispatch(vst::effEditOpen, 0, 0, m_buffer), 1);
    EXPECT_EQ(editor->SystemWindow(), m_buffer);
    // Idle and close return nothing, so the dispatcher answers 0 although both calls reach the
    // editor; the log below is the proof that they did.
    EXPECT_EQ(Dispatch(vst::effEditIdle), 0);
    EXPECT_EQ(Dispatch(vst::effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(Dispatch(vst::effEditClose), 0);
    EXPECT_EQ(m_log, (CallLog{"getRect", "open", "idle", "setKnobMode(2)", "close"}));

    // Neither a rectangle nor an editor without a parent window can be handed out through a null ptr.
    m_log.clear();
    EXPECT_EQ(Dispatch(vst::effEditGetRect, 0, 0, nullptr), 0);
    EXPECT_EQ(Dispatch(vst::effEditOpen, 0, 0, nullptr), 0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(AudioEffectTest, KeyOpcodesPackTheKeyCodeFromIndexValueAndOpt)
{
    auto* editor = new RecordingEditor(&m_effect, m_log);
    m_effect.setEditor(editor);
    // The key code is put together from three arguments: the character from index, the virtual key
    // from value and the modifiers from opt.
    const struct
    {
        int32 opcode;
        intptr value;
        float opt;
        unsigned char virt;
        unsigned char modifier;
        const char* call;
    } cases[] = {
        {vst::effEditKeyDown, 0x1234, 5.0f, 0x34, 5, "onKeyDown"},
        {vst::effEditKeyUp, 7, 261.0f, 7, 5, "onKeyUp"}, // low byte of the modifiers
        {vst::effEditKeyDown, 0, -1.0f, 0, 0xFF, "onKeyDown"},
        {vst::effEditKeyDown, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, "onKeyDown"},
        {vst::effEditKeyUp, 0, 1e20f, 0, 0, "onKeyUp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.opt);
        m_log.clear();
        // ptr is null here and the call still succeeds: key opcodes do not use it, so a general
        // refusal of null pointers would break them.
        EXPECT_EQ(Dispatch(c.opcode, 'q', c.value, nullptr, c.opt), 1);
        EXPECT_EQ(m_log, CallLog{c.call});
        EXPECT_EQ(editor->m_lastKey.character, 'q');
        EXPECT_EQ(editor->m_lastKey.virt, c.virt);
        EXPECT_EQ(editor->m_lastKey.modifier, c.modifier);
    }
}

TEST_F(AudioEffectTest, EditorBaseAnswersNoEditor)
{
    // On the stack and not handed to setEditor, so the effect does not try to delete it.
    AEffEditor editor(&m_effect);
    vst::ERect rectStorage{};
    vst::ERect* rect = &rectStorage;
    EXPECT_FALSE(editor.getRect(&rect));
    // The pointer was preset to real storage, so null means that the base cleared it. A host that
    // ignores the false answer then finds no stale rectangle.
    EXPECT_EQ(rect, nullptr);
    EXPECT_FALSE(editor.open(m_buffer));
    EXPECT_TRUE(editor.isOpen()); // the parent is remembered all the same
    // Closing forgets the parent, which is all that isOpen() goes by here.
    editor.close();
    EXPECT_FALSE(editor.isOpen());
    vst::VstKeyCode key{};
    EXPECT_FALSE(editor.onKeyDown(key));
    EXPECT_FALSE(editor.onKeyUp(key));
    EXPECT_FALSE(editor.setKnobMode(1));
}

TEST_F(AudioEffectTest, HostWrappersCallTheHostWithTheirOpcode)
{
    // The answer is an integer of pointer size, so the address makes the round trip through it and
    // must come back unchanged.
    static vst::VstTimeInfo timeInfo{};
    g_host.answer = reinterpret_cast<intptr>(&timeInfo);
    EXPECT_EQ(m_effect.getTimeInfo(0x200), &timeInfo);
    g_host.answer = 1;
    EXPECT_TRUE(m_effect.updateDisplay());
    EXPECT_TRUE(m_effect.beginEdit(4));
    EXPECT_TRUE(m_effect.endEdit(4));
    m_effect.wantEvents(1);
    // Sets the parameter first and tells the host second, as the log order shows. The index
    // travels in index and the value in opt, so 3 and 0.25 appear in both entries.
    m_effect.setParameterAutomated(3, 0.25f);
    EXPECT_EQ(m_log, (CallLog{Call("host", vst::audioMasterGetTime, 0, 0x200, 0),
                              Call("host", vst::audioMasterUpdateDisplay, 0, 0, 0),
                              Call("host", vst::audioMasterBeginEdit, 4, 0, 0),
                              Call("host", vst::audioMasterEndEdit, 4, 0, 0),
                              Call("host", vst::audioMasterWantMidi, 0, 1, 0), "setParameter(3,0.25)",
                              Call("host", vst::audioMasterAutomate, 3, 0, 0.25)}));
    EXPECT_EQ(g_host.pLastEffect, m_effect.getAeffect());

    // With the answer 0 the wrappers report failure or null. The version is the exception, since
    // the fallback of 1 still tells a silent host from no host, which gives 0.
    g_host.answer = 0;
    EXPECT_FALSE(m_effect.updateDisplay());
    EXPECT_EQ(m_effect.getTimeInfo(0), nullptr);
    EXPECT_EQ(m_effect.getMasterVersion(), 1); // a host that does not know the question
    g_host.answer = 2400;
    EXPECT_EQ(m_effect.getMasterVersion(), 2400);
}

TEST_F(AudioEffectTest, HostWrappersWithoutAHostAnswerNothing)
{
    // Separate from m_log and declared before the effect, whose destructor still writes to it.
    CallLog log;
    RecordingEffect effect(nullptr, log);
    EXPECT_EQ(effect.getMasterVersion(), 0);
    EXPECT_EQ(effect.getTimeInfo(0xFFFF), nullptr);
    EXPECT_FALSE(effect.updateDisplay());
    EXPECT_FALSE(effect.beginEdit(1));
    EXPECT_FALSE(effect.endEdit(1));
    effect.wantEvents(1);
    effect.setParameterAutomated(2, 0.5f); // still sets the parameter
    EXPECT_EQ(log, CallLog{"setParameter(2,0.5)"});
    // The fake host is still installed with m_log, so an entry there would mean that the effect
    // had reached a callback it was not given.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(AudioEffectTest, RecordFunctionsTolerateANullRecordOrObject)
{
    // A copy, so m_effect's own record keeps its object. The function pointers stay usable, which
    // allows calls with a null record as well.
    vst::AEffect orphan = *m_effect.getAeffect();
    orphan.object = nullptr;
    // The cast gives both list elements the same type, which the braced list needs.
    for (vst::AEffect* record : {static_cast<vst::AEffect*>(nullptr), &orphan})
    {
        // effClose is among them because it deletes the object: with none to delete it must answer
        // 0, not the usual 1. effIdentify answers 0 as well, though its answer is a fixed number.
        for (int32 opcode : {vst::effOpen, vst::effClose, vst::effGetVstVersion, vst::effIdentify})
            EXPECT_EQ(orphan.dispatcher(record, opcode, 0, 0, m_buffer, 0.0f), 0);
        orphan.process(record, nullptr, nullptr, 64);
        orphan.processReplacing(record, nullptr, nullptr, 64);
        orphan.processDoubleReplacing(record, nullptr, nullptr, 64);
        orphan.setParameter(record, 0, 1.0f);
        // The recording effect would have answered 0.75, so 0 also shows that m_effect was not
        // reached.
        EXPECT_EQ(orphan.getParameter(record, 0), 0.0f);
    }
    EXPECT_TRUE(m_log.empty());
}

// An effect whose operations throw: the host, written in C, must see a plain answer instead.
class ThrowingEffect : public PlainEffect
{
public:
    // Takes a counter by reference, because the effect is gone by the time the test looks and
    // cannot be asked itself.
    explicit ThrowingEffect(int& destroyed) : m_destroyed(destroyed) {}
    ~ThrowingEffect() override { ++m_destroyed; }
    void open() override { throw std::runtime_error("open"); }
    void close() override { throw std::runtime_error("close"); }
    float getParameter(int32) override { throw std::runtime_error("getParameter"); }
    void processReplacing(float**, float**, int32) override { throw std::runtime_error("process"); }

private:
    int& m_destroyed;
};

TEST_F(AudioEffectTest, ExceptionsStopAtTheRecordFunctions)
{
    int destroyed = 0;
    // On the heap, since the close at the end deletes it.
    auto* effect = new ThrowingEffect(destroyed);
    vst::AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, vst::effOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(record->getParameter(record, 0), 0.0f);
    // Returns nothing, so the check is that the call comes back at all: an exception getting out
    // would fail the test.
    record->processReplacing(record, nullptr, nullptr, 64);
    // A close() that throws must not stop the deletion, or the host would leave the instance
    // behind. The answer stays 1, and the count shows that it was destroyed once.
    EXPECT_EQ(record->dispatcher(record, vst::effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
