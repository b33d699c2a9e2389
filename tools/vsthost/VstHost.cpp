/*
 * Loads a VST 2.4 plug-in from a shared library, drives it as a host would and records what it
 * asks of the host. PluginLibrary finds the entry function; HostedPlugin::Create calls it, ties
 * the returned record to the host and sends the opening sequence. Render then cuts a request into
 * blocks, sends each block's notes ahead of its audio and moves the musical time forward. Calls
 * from the plug-in arrive at the static HostCallback, which finds the right host, logs the call
 * under a mutex and answers it. The library must stay loaded for as long as a host made from it is
 * open.
 */
#include "tools/vsthost/VstHost.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <new>
#include <sstream>
#include <utility>

namespace vsthost
{

namespace
{

// Capabilities a host is asked about while a plug-in is scanned.
constexpr const char* kPluginCapabilities[] = {
    "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
    "receiveVstTimeInfo", "offline",          "midiProgramNames", "bypass"};
// What this host says yes to when the plug-in asks audioMasterCanDo.
constexpr const char* kHostCapabilities[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                             "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow"};

constexpr const char* kHostVendor = "Virmol Test Host";
constexpr const char* kHostProduct = "vsthost";

// Large enough for any string opcode a sane plug-in answers; zeroed so an unterminated answer still ends.
constexpr std::size_t kStringBufferSize = 256;

// Audio-master calls worth keeping with their arguments (the rest are only counted and listed by opcode).
bool IsLoggedCall(vst::int32 opcode)
{
    switch (opcode)
    {
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
    case vst::audioMasterUpdateDisplay:
    case vst::audioMasterWantMidi:
    case vst::audioMasterIdle:
    case vst::audioMasterSizeWindow:
        return true;
    default:
        return false;
    }
}

// The callback has only the AEffect pointer to find its host by. During the entry the plug-in has not yet
// handed us its record (and may pass null or a record whose resvd1 is still garbage), so the host being
// created is published per thread. Afterwards resvd1 holds the host, checked against the live hosts so a
// plug-in that scribbles on the field cannot send us through a wild pointer.
thread_local HostedPlugin* t_pCreating = nullptr;

// A function-local static is built on first use, so a host created during static initialisation
// still finds a working mutex.
std::mutex& LiveHostsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<const HostedPlugin*>& LiveHosts()
{
    // Read or change this list only while holding LiveHostsMutex().
    static std::vector<const HostedPlugin*> hosts;
    return hosts;
}

void AddLiveHost(const HostedPlugin* host)
{
    std::lock_guard<std::mutex> lock(LiveHostsMutex());
    LiveHosts().push_back(host);
}

void RemoveLiveHost(const HostedPlugin* host)
{
    std::lock_guard<std::mutex> lock(LiveHostsMutex());
    auto& hosts = LiveHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
}

// Compares addresses as numbers and never dereferences the candidate, which may be any bit pattern
// a plug-in left in its record.
bool IsLiveHost(vst::intptr candidate)
{
    std::lock_guard<std::mutex> lock(LiveHostsMutex());
    for (const HostedPlugin* host : LiveHosts())
    {
        if (reinterpret_cast<vst::intptr>(host) == candidate)
            return true;
    }
    return false;
}

// Publishes the host being created for the callbacks made from inside the entry; restores the previous one
// so a plug-in that hosts another plug-in in its entry still works.
class CreationScope
{
public:
    explicit CreationScope(HostedPlugin* host) : m_pPrevious(t_pCreating) { t_pCreating = host; }
    // Runs on every way out of the scope, so the thread's pointer is not left on a finished
    // creation even if the entry throws.
    ~CreationScope() { t_pCreating = m_pPrevious; }
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

private:
    HostedPlugin* m_pPrevious;
};

// Writes the whole vendor-string length, because strncpy pads a short text with zeros; the
// caller's buffer must be that large. The last byte is set by hand since strncpy leaves a text
// that fills the limit unterminated.
vst::intptr CopyHostString(void* ptr, const char* text)
{
    if (ptr == nullptr)
        return 0;
    char* out = static_cast<char*>(ptr);
    std::strncpy(out, text, vst::kVstMaxVendorStrLen - 1);
    out[vst::kVstMaxVendorStrLen - 1] = '\0';
    return 1;
}

vst::intptr AnswerCanDo(const void* ptr)
{
    // Capability names must match exactly, including case. A null or unknown name gets 0.
    if (ptr == nullptr)
        return 0;
    const char* asked = static_cast<const char*>(ptr);
    for (const char* capability : kHostCapabilities)
    {
        if (std::strcmp(asked, capability) == 0)
            return 1;
    }
    return 0;
}

// Reads the id from its highest byte down, so 0x56737450 becomes "VstP". Bytes outside printable
// ASCII turn into dots, which keeps the result at four characters.
std::string FourCharText(vst::int32 id)
{
    std::string text;
    const auto bits = static_cast<std::uint32_t>(id);
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<unsigned char>((bits >> shift) & 0xffu);
        text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
    }
    return text;
}

bool IsMidiDataByte(int value)
{
    return value >= 0 && value <= 127;
}

// Overwrites the samples in place without resizing, so the channel pointers taken in
// PrepareBuffers stay valid.
void Zero(std::vector<std::vector<float>>& buffers)
{
    for (auto& buffer : buffers)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
}

} // namespace

// Process CPU time rather than the thread's: a plug-in that renders on helper threads is charged for them.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// ---- PluginLibrary ------------------------------------------------------------------------------------

PluginLibrary::PluginLibrary(void* handle, vst::PluginEntryProc entry, std::string entryName,
                             std::string path)
    : m_pHandle(handle), m_entry(entry), m_entryName(std::move(entryName)), m_path(std::move(path))
{
}

PluginLibrary::~PluginLibrary()
{
    // Unloading takes the plug-in's code with it, so every HostedPlugin created from this library
    // has to be closed first; effClose would otherwise jump into unmapped memory.
    dlclose(m_pHandle);
}

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string& error)
{
    // Clears any older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW resolves all symbols here, so a missing dependency is reported as a load error
    // instead of ending the process at a later call. RTLD_LOCAL keeps the plug-in's symbols from
    // satisfying lookups of libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    // Newer plug-ins export VSTPluginMain; older ones (and some current Linux builds) only main.
    for (const char* name : {"VSTPluginMain", "main"})
    {
        dlerror();
        void* symbol = dlsym(handle, name);
        if (symbol != nullptr)
        {
            auto entry = reinterpret_cast<vst::PluginEntryProc>(symbol);
            // The handle now belongs to the returned object, whose destructor closes it. If
            // neither name is found no object exists, and the handle is closed by hand below.
            return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, entry, name, path));
        }
    }
    dlclose(handle);
    error = path + " exports neither VSTPluginMain nor main: not a VST 2.4 plug-in";
    return nullptr;
}

// ---- HostedPlugin: creation and life cycle ------------------------------------------------------------

HostedPlugin::HostedPlugin(const HostOptions& options) : m_options(options)
{
    // The musical position starts with a running transport at 120 quarter notes per minute in 4/4.
    // The flags tell the plug-in which fields of the record it may read.
    m_timeInfo.sampleRate = options.sampleRate;
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.flags = vst::kVstTransportPlaying | vst::kVstPpqPosValid | vst::kVstTempoValid |
                       vst::kVstBarsValid | vst::kVstTimeSigValid;
    // A plug-in that asks for the time every block would otherwise grow the log in the audio call.
    m_opcodes.reserve(4096);
    AddLiveHost(this);
}

HostedPlugin::~HostedPlugin()
{
    // Closing comes before unregistering: callbacks the plug-in makes during the suspend and close
    // calls must still find this host through resvd1.
    Close();
    RemoveLiveHost(this);
}

std::unique_ptr<HostedPlugin> HostedPlugin::Create(PluginLibrary& library, const HostOptions& options,
                                                   std::string& error)
{
    return Create(library.Entry(), options, error);
}

std::unique_ptr<HostedPlugin> HostedPlugin::Create(vst::PluginEntryProc entry, const HostOptions& options,
                                                   std::string& error)
{
    if (entry == nullptr)
    {
        error = "no entry function";
        return nullptr;
    }
    // Owned from the start, so each failure return below destroys the host. Its Close() then does
    // nothing, because m_open is set only once the record has been accepted.
    std::unique_ptr<HostedPlugin> host(new HostedPlugin(options));
    vst::AEffect* effect = nullptr;
    {
        // Lives only as long as the entry call; later callbacks are placed through resvd1.
        CreationScope scope(host.get());
        effect = entry(&HostedPlugin::HostCallback);
    }
    if (effect == nullptr)
    {
        error = "the plug-in's entry returned no effect (host version answered: " +
                std::to_string(options.versionAnswer) + ")";
        return nullptr;
    }
    if (effect->magic != vst::kEffectMagic)
    {
        // Not a record we can trust, so not even effClose is sent to it.
        std::ostringstream text;
        text << "the plug-in's record has magic 0x" << std::hex << static_cast<std::uint32_t>(effect->magic)
             << " instead of 'VstP'";
        error = text.str();
        return nullptr;
    }
    // These three assignments must come before the first Dispatch, which sends nothing while
    // m_open is false. A plug-in that calls back from effOpen is then already found by its record.
    effect->resvd1 = reinterpret_cast<vst::intptr>(host.get());
    host->m_pEffect = effect;
    host->m_open = true;

    // The plug-in learns its sample rate and block size after opening but before it is resumed, so
    // it can allocate for them while suspended.
    host->Dispatch(vst::effOpen);
    host->SetSampleRate(options.sampleRate);
    host->SetBlockSize(options.blockSize);
    if (options.startOnCreate)
        host->Start();
    return host;
}

void HostedPlugin::Start()
{
    Dispatch(vst::effMainsChanged, 0, 1);
    // On a closed plug-in Dispatch sends nothing, and m_running stays false.
    m_running = m_open;
}

void HostedPlugin::Stop()
{
    Dispatch(vst::effMainsChanged, 0, 0);
    m_running = false;
}

void HostedPlugin::SetSampleRate(double sampleRate)
{
    // The rate is held twice: m_options answers audioMasterGetSampleRate and m_timeInfo answers
    // audioMasterGetTime. Both change before the dispatch, so a plug-in that asks back from inside
    // the call sees the new value.
    m_options.sampleRate = sampleRate;
    m_timeInfo.sampleRate = sampleRate;
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
}

void HostedPlugin::SetBlockSize(int blockSize)
{
    // This is also the largest block Render accepts.
    m_options.blockSize = blockSize;
    Dispatch(vst::effSetBlockSize, 0, blockSize);
}

void HostedPlugin::Close()
{
    // Makes a second call harmless; the destructor calls Close() again after an explicit one.
    if (!m_open)
        return;
    // Hosts suspend before they close; some plug-ins release their processing state only then.
    if (m_running)
        Stop();
    // m_open has to stay true up to here, or Dispatch would drop effClose. After it the plug-in
    // may have freed its record, so the pointer is cleared.
    Dispatch(vst::effClose);
    m_open = false;
    m_pEffect = nullptr;
}

// ---- HostedPlugin: calls into the plug-in -------------------------------------------------------------

vst::intptr HostedPlugin::Dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                   float opt)
{
    // m_open is tested first because m_pEffect is null whenever the plug-in is closed. The 0
    // returned here looks the same as a plug-in's own answer of 0.
    if (!m_open || m_pEffect->dispatcher == nullptr)
        return 0;
    return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, opt);
}

std::string HostedPlugin::GetString(vst::int32 opcode, vst::int32 index)
{
    char buffer[kStringBufferSize] = {};
    Dispatch(opcode, index, 0, buffer);
    // Covers an answer that filled the whole buffer. A plug-in that ignores the opcode, or is
    // closed, yields an empty string.
    buffer[kStringBufferSize - 1] = '\0';
    return buffer;
}

void HostedPlugin::SetParameter(vst::int32 index, float value)
{
    if (m_open && m_pEffect->setParameter != nullptr)
        m_pEffect->setParameter(m_pEffect, index, value);
}

float HostedPlugin::GetParameter(vst::int32 index)
{
    // A closed plug-in or one without this function reads as 0, which cannot be told from a
    // parameter that is at 0.
    if (m_open && m_pEffect->getParameter != nullptr)
        return m_pEffect->getParameter(m_pEffect, index);
    return 0.0f;
}

// Takes numbers straight from the plug-in's record and asks for names and capabilities through the
// dispatcher. It is a snapshot, so later changes in the plug-in do not show in it.
PluginInfo HostedPlugin::Describe()
{
    PluginInfo info;
    // A closed plug-in yields a default-constructed record.
    if (!m_open)
        return info;
    const vst::AEffect& effect = *m_pEffect;
    info.effectName = GetString(vst::effGetEffectName);
    info.vendor = GetString(vst::effGetVendorString);
    info.product = GetString(vst::effGetProductString);
    info.vendorVersion = Dispatch(vst::effGetVendorVersion);
    info.uniqueId = effect.uniqueID;
    info.uniqueIdText = FourCharText(effect.uniqueID);
    info.version = effect.version;
    info.vstVersion = Dispatch(vst::effGetVstVersion);
    info.flags = effect.flags;
    info.flagNames = FlagNames(effect.flags);
    info.numPrograms = effect.numPrograms;
    info.numParams = effect.numParams;
    info.numInputs = effect.numInputs;
    info.numOutputs = effect.numOutputs;
    info.initialDelay = effect.initialDelay;
    info.category = Dispatch(vst::effGetPlugCategory);
    // A negative count runs neither this loop nor the next. Program names are asked for by index,
    // so no program has to be selected to read them.
    for (int i = 0; i < info.numParams; ++i)
        info.paramNames.push_back(GetString(vst::effGetParamName, i));
    for (int i = 0; i < info.numPrograms; ++i)
        info.programNames.push_back(GetString(vst::effGetProgramNameIndexed, i));
    for (const char* capability : kPluginCapabilities)
    {
        std::string asked = capability; // the dispatcher takes a non-const pointer
        // The answer is stored as it came, so a negative one stays distinct from 0.
        info.canDo.push_back({capability, Dispatch(vst::effCanDo, 0, 0, asked.data())});
    }
    return info;
}

// ---- HostedPlugin: audio --------------------------------------------------------------------------------

vst::intptr HostedPlugin::SendMidi(const std::vector<MidiMessage>& messages)
{
    // Sized once before any address is taken, so the events do not move while the block points at
    // them. Events and block are members, which keeps them alive after this call and through the
    // ProcessBlock that follows, until the next SendMidi.
    m_midiEvents.assign(messages.size(), vst::VstMidiEvent{});
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        vst::VstMidiEvent& event = m_midiEvents[i];
        event.type = vst::kVstMidiType;
        event.byteSize = sizeof(vst::VstMidiEvent);
        event.deltaFrames = messages[i].deltaFrames;
        event.midiData[0] = static_cast<char>(messages[i].status);
        event.midiData[1] = static_cast<char>(messages[i].data1);
        event.midiData[2] = static_cast<char>(messages[i].data2);
    }
    // VstEvents declares two pointers; a host passes as many as it has, so the record is laid out by hand.
    const std::size_t slots = std::max<std::size_t>(messages.size(), 2);
    // At least two slots are counted even for fewer messages, so that the VstEvents built in the
    // block fits inside it.
    const std::size_t bytes = offsetof(vst::VstEvents, events) + slots * sizeof(vst::VstEvent*);
    // Rounds up to whole pointer-sized units, which also aligns the block for the pointers in it:
    // with 8-byte units, 40 bytes take 5 units and 41 take 6.
    m_eventBlock.assign((bytes + sizeof(vst::intptr) - 1) / sizeof(vst::intptr), 0);
    auto* events = new (m_eventBlock.data()) vst::VstEvents{};
    events->numEvents = static_cast<vst::int32>(messages.size());
    auto** pointers = reinterpret_cast<vst::VstEvent**>(reinterpret_cast<unsigned char*>(events) +
                                                        offsetof(vst::VstEvents, events));
    // The plug-in sees each entry as a plain VstEvent and uses its type field to recognise a MIDI
    // event.
    for (std::size_t i = 0; i < messages.size(); ++i)
        pointers[i] = reinterpret_cast<vst::VstEvent*>(&m_midiEvents[i]);
    return Dispatch(vst::effProcessEvents, 0, 0, events);
}

bool HostedPlugin::ProcessBlock(float** inputs, float** outputs, int frames)
{
    if (!m_open)
        return false;
    // processReplacing overwrites the outputs while the older process adds to them, so callers
    // should hand in zeroed outputs to get the same result from either.
    if (m_pEffect->processReplacing != nullptr)
        m_pEffect->processReplacing(m_pEffect, inputs, outputs, frames);
    else if (m_pEffect->process != nullptr)
        m_pEffect->process(m_pEffect, inputs, outputs, frames);
    else
        return false;
    return true;
}

void HostedPlugin::PrepareBuffers(int frames)
{
    // At least two silent inputs: some plug-ins touch inputs[0] and [1] whatever numInputs says.
    const auto inputs = static_cast<std::size_t>(std::max(m_pEffect->numInputs, 2));
    // A negative count is raised to 0 before the conversion, where it would become a huge size.
    const auto outputs = static_cast<std::size_t>(std::max(m_pEffect->numOutputs, 0));
    m_inputs.assign(inputs, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    m_outputs.assign(outputs, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    // Resizing the channels may have moved their samples, so the pointer tables are rebuilt each
    // time. They hold only until the buffers are next resized.
    m_inputPointers.clear();
    m_outputPointers.clear();
    for (auto& buffer : m_inputs)
        m_inputPointers.push_back(buffer.data());
    for (auto& buffer : m_outputs)
        m_outputPointers.push_back(buffer.data());
}

void HostedPlugin::AdvanceTime(int frames)
{
    vst::VstTimeInfo& time = m_timeInfo;
    // With the transport stopped the position stands still.
    if ((time.flags & vst::kVstTransportPlaying) == 0)
        return;
    time.samplePos += frames;
    // The sample position has already moved; without a positive rate and tempo only the musical
    // position stays where it was.
    if (time.sampleRate <= 0 || time.tempo <= 0)
        return;
    // Frames become seconds, then quarter notes: 22050 frames at 44100 Hz and 120 per minute last
    // 0.5 s, which is 1 quarter.
    time.ppqPos += frames / time.sampleRate * time.tempo / 60.0;
    if (time.timeSigNumerator > 0 && time.timeSigDenominator > 0)
    {
        // A bar of 6/8 is 4 * 6 / 8 = 3 quarters long. At position 7.5 two full bars have passed,
        // so the current one started at 6.
        const double quartersPerBar = 4.0 * time.timeSigNumerator / time.timeSigDenominator;
        time.barStartPos = std::floor(time.ppqPos / quartersPerBar) * quartersPerBar;
    }
}

// Returns false so that a caller can store the reason and leave in a single return statement.
bool HostedPlugin::Fail(const std::string& why)
{
    m_lastError = why;
    return false;
}

bool HostedPlugin::CheckRenderRequest(const std::vector<NoteEvent>& notes, int totalFrames, int blockSize)
{
    // This test comes first because the output check further down reads m_pEffect, which is null
    // once closed.
    if (!m_open)
        return Fail("the plug-in is closed");
    if (!m_running)
        return Fail("the plug-in is suspended: call Start() first");
    // A plug-in may size its buffers by the announced block size; a longer block would overrun them.
    if (blockSize <= 0 || blockSize > m_options.blockSize)
        return Fail("block size " + std::to_string(blockSize) + " is outside 1.." +
                    std::to_string(m_options.blockSize) + " (the size announced to the plug-in)");
    if (totalFrames < 0)
        return Fail("negative frame count");
    if (m_pEffect->numOutputs <= 0)
        return Fail("the plug-in has no outputs");
    for (const NoteEvent& note : notes)
    {
        // MIDI data bytes have seven bits; a larger value would reach the plug-in with the status
        // bit set. A frame at or past the end of the render is accepted and simply never sent.
        if (note.frame < 0 || !IsMidiDataByte(note.note) || !IsMidiDataByte(note.velocity))
            return Fail("note event out of range (frame " + std::to_string(note.frame) + ", note " +
                        std::to_string(note.note) + ", velocity " + std::to_string(note.velocity) + ")");
    }
    return true;
}

bool HostedPlugin::Render(const std::vector<NoteEvent>& notes, int totalFrames, int blockSize,
                          std::vector<float>& left, std::vector<float>& right)
{
    if (!CheckRenderRequest(notes, totalFrames, blockSize))
        return false;

    std::vector<NoteEvent> sorted = notes;
    // A stable sort keeps the caller's order for events on the same frame. That matters when a
    // note is released and struck again at once: swapped, the release would end the new note.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    std::vector<MidiMessage> messages;
    messages.reserve(sorted.size());
    // The buffers are made once at full block size; a shorter last block uses only their front
    // part.
    PrepareBuffers(blockSize);
    left.assign(static_cast<std::size_t>(totalFrames), 0.0f);
    right.assign(static_cast<std::size_t>(totalFrames), 0.0f);
    const bool mono = m_pEffect->numOutputs == 1;
    m_renderCpuSeconds = 0.0;

    std::size_t next = 0;
    for (int start = 0; start < totalFrames; start += blockSize)
    {
        // The last block may be shorter: 1000 frames in blocks of 256 end with one of 232.
        const int frames = std::min(blockSize, totalFrames - start);
        messages.clear();
        // next runs on across blocks, so each note is sent once. The block's end is exclusive:
        // with blocks of 256, a note at frame 255 goes into the first block at offset 255 and one
        // at 256 into the second at offset 0.
        for (; next < sorted.size() && sorted[next].frame < start + frames; ++next)
        {
            const NoteEvent& note = sorted[next];
            // 0x90 is note-on and 0x80 note-off, both on the first MIDI channel. The frame is made
            // relative to the start of the block.
            messages.push_back({note.frame - start, static_cast<unsigned char>(note.on ? 0x90 : 0x80),
                                static_cast<unsigned char>(note.note),
                                static_cast<unsigned char>(note.velocity)});
        }
        // Zeroed every block: an accumulating plug-in adds to the outputs, and a plug-in may write its
        // inputs.
        Zero(m_inputs);
        Zero(m_outputs);
        // The clock covers only the calls into the plug-in, leaving out the zeroing before and the
        // copying after.
        const double callsStarted = ProcessCpuSeconds();
        // Events must arrive before the block they belong to is processed, as their offsets refer
        // to that block.
        if (!messages.empty())
            SendMidi(messages);
        const bool processed = ProcessBlock(m_inputPointers.data(), m_outputPointers.data(), frames);
        m_renderCpuSeconds += ProcessCpuSeconds() - callsStarted;
        if (!processed)
            return Fail("the plug-in has no process function");
        const std::vector<float>& outLeft = m_outputs[0];
        // A mono plug-in fills both sides from its one output. Outputs beyond the second are
        // rendered but not copied.
        const std::vector<float>& outRight = mono ? m_outputs[0] : m_outputs[1];
        std::copy_n(outLeft.begin(), frames, left.begin() + start);
        std::copy_n(outRight.begin(), frames, right.begin() + start);
        // Done after the block, so a plug-in asking for the time while it processes gets the
        // position of the block's first frame. The position is not reset between renders, so a
        // second one continues where the first stopped.
        AdvanceTime(frames);
    }
    return true;
}

// ---- HostedPlugin: the audio-master callback ------------------------------------------------------------

HostedPlugin* HostedPlugin::FindHost(vst::AEffect* effect)
{
    if (effect != nullptr && IsLiveHost(effect->resvd1))
        return reinterpret_cast<HostedPlugin*>(effect->resvd1);
    // Null unless this thread is inside a plug-in's entry.
    return t_pCreating;
}

vst::intptr HostedPlugin::HostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                       vst::intptr value, void* ptr, float opt)
{
    HostedPlugin* host = FindHost(effect);
    if (host != nullptr)
        return host->Answer(opcode, index, value, ptr, opt);
    // A call we cannot place (another thread before the entry returned): say which version we speak, no more.
    return opcode == vst::audioMasterVersion ? HostOptions{}.versionAnswer : 0;
}

void HostedPlugin::Record(vst::int32 opcode, vst::int32 index, vst::intptr value, float opt)
{
    // A plug-in may call back from several threads, and the log readers take the same mutex.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_opcodes.push_back(opcode);
    // The range check keeps an unknown or negative opcode out of the table. Such a call is still
    // in m_opcodes, where CallCount looks for it.
    if (opcode >= 0 && static_cast<std::size_t>(opcode) < m_opcodeCounts.size())
        ++m_opcodeCounts[static_cast<std::size_t>(opcode)];
    if (opcode == vst::audioMasterAutomate)
        m_automation.push_back({index, opt});
    if (IsLoggedCall(opcode))
        m_calls.push_back({opcode, index, value, opt});
}

vst::intptr HostedPlugin::Answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr, float opt)
{
    // Logged before it is answered, so requests this host turns down with 0 appear in the logs
    // too.
    Record(opcode, index, value, opt);
    switch (opcode)
    {
    case vst::audioMasterVersion:
        return m_options.versionAnswer;
    case vst::audioMasterGetTime:
        // Hands out the host's own record, not a copy, so the plug-in must not rely on it staying
        // the same after AdvanceTime.
        return m_timeInfoAvailable ? reinterpret_cast<vst::intptr>(&m_timeInfo) : 0;
    case vst::audioMasterGetSampleRate:
        // The answer is an integer, so a fractional rate loses its fraction here; the time record
        // keeps it.
        return static_cast<vst::intptr>(m_options.sampleRate);
    case vst::audioMasterGetBlockSize:
        return m_options.blockSize;
    case vst::audioMasterGetVendorString:
        return CopyHostString(ptr, kHostVendor);
    case vst::audioMasterGetProductString:
        return CopyHostString(ptr, kHostProduct);
    case vst::audioMasterCanDo:
        return AnswerCanDo(ptr);
    // Handled in the sense that the host took note: a window size request is granted since we claim
    // "sizeWindow" (there is no window to resize).
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
    case vst::audioMasterUpdateDisplay:
    case vst::audioMasterWantMidi:
    case vst::audioMasterIdle:
    case vst::audioMasterSizeWindow:
        return 1;
    default: // includes audioMasterAutomate and audioMasterCurrentId (no shell plug-ins here)
        return 0;
    }
}

std::vector<AutomationRecord> HostedPlugin::AutomationLog() const
{
    // The copy is made under the lock, so the caller can go through it while the plug-in keeps
    // logging. The other two log readers work the same way.
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_automation;
}

std::vector<HostCall> HostedPlugin::CallLog() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_calls;
}

std::vector<vst::int32> HostedPlugin::OpcodeLog() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_opcodes;
}

int HostedPlugin::CallCount(vst::int32 opcode) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (opcode >= 0 && static_cast<std::size_t>(opcode) < m_opcodeCounts.size())
        return m_opcodeCounts[static_cast<std::size_t>(opcode)];
    // An opcode outside the counter table is counted by searching the full log, which takes longer
    // as the log grows.
    return static_cast<int>(std::count(m_opcodes.begin(), m_opcodes.end(), opcode));
}

void HostedPlugin::ClearLogs()
{
    // The lists and counters are emptied under one lock, so CallCount and OpcodeLog cannot
    // disagree. Clearing keeps the vectors' capacity, so the room reserved in the constructor is
    // still there.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_automation.clear();
    m_calls.clear();
    m_opcodes.clear();
    m_opcodeCounts.fill(0);
}

// ---- Describing ------------------------------------------------------------------------------------------

std::vector<std::string> FlagNames(vst::int32 flags)
{
    static const std::pair<vst::int32, const char*> kNames[] = {
        {vst::effFlagsHasEditor, "hasEditor"},
        {vst::effFlagsHasClip, "hasClip"},
        {vst::effFlagsHasVu, "hasVu"},
        {vst::effFlagsCanMono, "canMono"},
        {vst::effFlagsCanReplacing, "canReplacing"},
        {vst::effFlagsProgramChunks, "programChunks"},
        {vst::effFlagsIsSynth, "isSynth"},
        {vst::effFlagsNoSoundInStop, "noSoundInStop"},
        {vst::effFlagsExtIsAsync, "extIsAsync"},
        {vst::effFlagsExtHasBuffer, "extHasBuffer"},
        {vst::effFlagsCanDoubleReplacing, "canDoubleReplacing"},
    };
    std::vector<std::string> names;
    // Unsigned, so that the top bit can be tested and masked like the others.
    auto rest = static_cast<std::uint32_t>(flags);
    for (const auto& entry : kNames)
    {
        const auto bit = static_cast<std::uint32_t>(entry.first);
        if ((rest & bit) != 0)
        {
            names.emplace_back(entry.second);
            // Named bits are taken out, which leaves the second loop only those the table does not
            // know. A leftover 0x100000 is reported as "bit20".
            rest &= ~bit;
        }
    }
    for (int bit = 0; bit < 32; ++bit)
    {
        if ((rest & (1u << bit)) != 0)
            names.push_back("bit" + std::to_string(bit));
    }
    return names;
}

const char* CategoryName(vst::intptr category)
{
    // The position in the table is the category number, so 2 gives "synth"; an entry inserted in
    // the middle would shift the names after it.
    static const char* const kNames[] = {"unknown",     "effect",          "synth",   "analysis",
                                         "mastering",   "spacializer",     "room fx", "surround fx",
                                         "restoration", "offline process", "shell",   "generator"};
    if (category >= 0 && static_cast<std::size_t>(category) < std::size(kNames))
        return kNames[category];
    return "invalid";
}

std::string FormatInfo(const PluginInfo& info)
{
    std::ostringstream out;
    // setw affects only the next item written, so just the label is padded and the value follows
    // in column 19. The alignment does persist, which is why the lists below set their own.
    const auto line = [&out](const char* label) -> std::ostream&
    { return out << std::left << std::setw(18) << label; };
    line("Effect name:") << info.effectName << '\n';
    line("Vendor:") << info.vendor << '\n';
    line("Product:") << info.product << '\n';
    line("Vendor version:") << info.vendorVersion << '\n';
    line("Unique id:") << info.uniqueId << " ('" << info.uniqueIdText << "')\n";
    line("Record version:") << info.version << '\n';
    line("VST version:") << info.vstVersion << '\n';
    line("Category:") << info.category << " (" << CategoryName(info.category) << ")\n";
    // Hex output stays on until it is switched off; without std::dec the counts below would be
    // printed in hexadecimal.
    line("Flags:") << "0x" << std::hex << static_cast<std::uint32_t>(info.flags) << std::dec;
    for (const std::string& name : info.flagNames)
        out << ' ' << name;
    out << '\n';
    line("Programs:") << info.numPrograms << '\n';
    line("Parameters:") << info.numParams << '\n';
    line("Inputs:") << info.numInputs << '\n';
    line("Outputs:") << info.numOutputs << '\n';
    line("Initial delay:") << info.initialDelay << '\n';
    out << "Parameter names:\n";
    for (std::size_t i = 0; i < info.paramNames.size(); ++i)
        out << "  " << std::right << std::setw(4) << i << "  " << info.paramNames[i] << '\n';
    out << "Program names:\n";
    for (std::size_t i = 0; i < info.programNames.size(); ++i)
        out << "  " << std::right << std::setw(4) << i << "  " << info.programNames[i] << '\n';
    out << "Can do:\n";
    for (const CanDoAnswer& answer : info.canDo)
        out << "  " << std::left << std::setw(22) << answer.capability << answer.answer << '\n';
    return out.str();
}

} // namespace vsthost
