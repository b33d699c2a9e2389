#pragma once
// A small VST 2.4 host for tests, benchmarks and the vsthost command-line tool. It loads any VST 2.4 shared
// object the way a Linux host does (dlopen, the entry with an audio-master callback, the usual start-up
// calls), answers the plug-in's callbacks from a fixed script and records them so tests can inspect what the
// plug-in asked for. Only the standard library and <dlfcn.h> are used, so it never shares a toolkit with the
// plug-in under test.

#include "platform/vst/VstAbi.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vsthost
{

// An opened plug-in shared object and its entry point. Owns the dlopen handle and closes it on destruction,
// so it must outlive every HostedPlugin created from it. Any thread; not shared between threads.
class PluginLibrary
{
public:
    // Loads the file with RTLD_NOW | RTLD_LOCAL and looks up "VSTPluginMain", then "main". Returns null and a
    // readable error when the file cannot be loaded or exports neither entry.
    static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    vst::PluginEntryProc Entry() const { return m_entry; }
    const std::string& EntryName() const { return m_entryName; }
    const std::string& Path() const { return m_path; }

private:
    PluginLibrary(void* handle, vst::PluginEntryProc entry, std::string entryName, std::string path);

    void* m_pHandle;
    vst::PluginEntryProc m_entry;
    std::string m_entryName;
    std::string m_path;
};

struct HostOptions
{
    vst::intptr versionAnswer = 2400; // answer to audioMasterVersion; 0 makes a plug-in refuse to start
    double sampleRate = 44100;        // Hz
    int blockSize = 512;              // frames; the most a Render block may hold
    bool startOnCreate = true; // Create ends with effMainsChanged(1); false leaves the plug-in suspended
};

// One audioMasterAutomate call: parameter index and normalised value.
struct AutomationRecord
{
    vst::int32 index;
    float value;
};

// One recorded audio-master call with its arguments (ptr is not kept: it is only valid during the call).
struct HostCall
{
    vst::int32 opcode;
    vst::int32 index;
    vst::intptr value;
    float opt;
};

struct CanDoAnswer
{
    std::string capability;
    vst::intptr answer;
};

// What a host learns about a plug-in when it scans it.
struct PluginInfo
{
    std::string effectName;
    std::string vendor;
    std::string product;
    vst::intptr vendorVersion = 0;
    vst::int32 uniqueId = 0;
    std::string uniqueIdText; // the id as four characters, '.' for unprintable bytes
    vst::int32 version = 0;   // AEffect::version
    vst::intptr vstVersion = 0;
    vst::int32 flags = 0;
    std::vector<std::string> flagNames;
    int numPrograms = 0;
    int numParams = 0;
    int numInputs = 0;
    int numOutputs = 0;
    int initialDelay = 0;
    vst::intptr category = 0;
    std::vector<std::string> paramNames;
    std::vector<std::string> programNames;
    std::vector<CanDoAnswer> canDo;
};

// A note for Render; frame counts from the start of the rendering.
struct NoteEvent
{
    int frame;
    int note;
    int velocity; // off events send it as release velocity
    bool on;
};

// A raw short MIDI message for SendMidi; deltaFrames is relative to the next processed block.
struct MidiMessage
{
    int deltaFrames;
    unsigned char status;
    unsigned char data1;
    unsigned char data2;
};

// One instance of a loaded plug-in plus the host state the plug-in sees through its callback. Owned by the
// test or tool that created it; calls go on the caller's thread, which plays host GUI and audio thread alike.
// The plug-in may call back from any thread: the logs are guarded by a mutex.
//
// Start-up follows common hosts: Create calls the entry, then effOpen, effSetSampleRate and effSetBlockSize,
// then effMainsChanged(1) unless HostOptions::startOnCreate is false. Stop()/Start() suspend and resume.
// Close() (or the destructor) suspends if needed and sends effClose once.
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> Create(PluginLibrary& library, const HostOptions& options,
                                                std::string& error);
    // Same with an entry function in this process (tests of the host itself use a fake plug-in).
    static std::unique_ptr<HostedPlugin> Create(vst::PluginEntryProc entry, const HostOptions& options,
                                                std::string& error);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // Null after Close(): the plug-in frees its record on effClose.
    vst::AEffect* Effect() const { return m_pEffect; }
    const HostOptions& Options() const { return m_options; }

    // Calls the plug-in's dispatcher; answers 0 without calling once the plug-in is closed.
    vst::intptr Dispatch(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0, void* ptr = nullptr,
                         float opt = 0);
    // Calls a string opcode with a zeroed 256-byte buffer. A plug-in writing past the format's limit shows
    // up as a longer string; it cannot write past our buffer unless it exceeds 256 bytes.
    std::string GetString(vst::int32 opcode, vst::int32 index = 0);
    void SetParameter(vst::int32 index, float value);
    float GetParameter(vst::int32 index);

    void Start(); // effMainsChanged(1)
    void Stop();  // effMainsChanged(0)
    bool IsRunning() const { return m_running; }
    // Tells the plug-in a new rate or block size (callers suspend first, as hosts do) and answers it from
    // now.
    void SetSampleRate(double sampleRate);
    void SetBlockSize(int blockSize);
    void Close();

    PluginInfo Describe();

    // Sends the messages through effProcessEvents. They stay valid until the next SendMidi, as the format
    // requires (a plug-in may read them during the following process call).
    vst::intptr SendMidi(const std::vector<MidiMessage>& messages);
    // Renders totalFrames in blocks of at most blockSize (which must not exceed the announced block size),
    // sending each note in the block it falls in. Inputs are silent. The first two outputs are collected;
    // a mono plug-in's output goes to both sides. Returns false with LastError() on a bad request.
    bool Render(const std::vector<NoteEvent>& notes, int totalFrames, int blockSize, std::vector<float>& left,
                std::vector<float>& right);
    // Process CPU seconds spent inside the plug-in's calls (events and processing) during the last Render:
    // the host's own buffer work is left out, so a fast plug-in is not charged for it.
    double RenderCpuSeconds() const { return m_renderCpuSeconds; }
    // One raw processReplacing call. A plug-in without one gets the accumulating process call, so callers
    // should hand in zeroed outputs. Returns false when the plug-in has neither or is closed.
    bool ProcessBlock(float** inputs, float** outputs, int frames);
    const std::string& LastError() const { return m_lastError; }

    // The record audioMasterGetTime answers with; Render advances its sample and musical positions.
    vst::VstTimeInfo& TimeInfo() { return m_timeInfo; }
    // false: audioMasterGetTime answers null, as a host without a transport does.
    void SetTimeInfoAvailable(bool available) { m_timeInfoAvailable = available; }

    std::vector<AutomationRecord> AutomationLog() const;
    // audioMasterBeginEdit, EndEdit, UpdateDisplay, WantMidi, Idle and SizeWindow, in call order.
    std::vector<HostCall> CallLog() const;
    // Every audio-master opcode the plug-in called, in call order, from inside the entry onwards.
    std::vector<vst::int32> OpcodeLog() const;
    int CallCount(vst::int32 opcode) const;
    void ClearLogs();

private:
    explicit HostedPlugin(const HostOptions& options);

    static vst::intptr HostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                    vst::intptr value, void* ptr, float opt);
    static HostedPlugin* FindHost(vst::AEffect* effect);
    vst::intptr Answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr, float opt);
    void Record(vst::int32 opcode, vst::int32 index, vst::intptr value, float opt);
    bool Fail(const std::string& why);
    bool CheckRenderRequest(const std::vector<NoteEvent>& notes, int totalFrames, int blockSize);
    void PrepareBuffers(int frames);
    void AdvanceTime(int frames);

    HostOptions m_options;
    vst::AEffect* m_pEffect = nullptr;
    bool m_open = false;
    bool m_running = false;
    std::string m_lastError;

    vst::VstTimeInfo m_timeInfo{};
    bool m_timeInfoAvailable = true;

    mutable std::mutex m_logMutex;
    std::vector<AutomationRecord> m_automation;
    std::vector<HostCall> m_calls;
    std::vector<vst::int32> m_opcodes;
    std::array<int, 64> m_opcodeCounts{}; // audio-master opcodes are small; larger ones count only in the log

    // Event storage handed to effProcessEvents: a VstEvents header followed by one pointer per event.
    std::vector<vst::VstMidiEvent> m_midiEvents;
    std::vector<vst::intptr> m_eventBlock;

    std::vector<std::vector<float>> m_inputs;
    std::vector<std::vector<float>> m_outputs;
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
    double m_renderCpuSeconds = 0.0;
};

std::string FormatInfo(const PluginInfo& info);
// Names of the effFlags bits set in flags; unknown bits as "bitN".
std::vector<std::string> FlagNames(vst::int32 flags);
const char* CategoryName(vst::intptr category);

// The CPU time the whole process has used so far, in seconds.
double ProcessCpuSeconds();

} // namespace vsthost
