#pragma once
// The environment of one synthesizer instance: its VST 2.4 effect object and the owner of the services every
// engine object reaches through it (log, locks, sample-rate record, scheduler, note table, DSP tables).
// CPlugIn derives from it and adds the modules.
//
// Threads: host calls arrive on the host's threads (processReplacing and processEvents on the audio thread,
// the others mostly on the GUI thread). The audio thread holds the program lock for a whole block; writers
// that must not overlap a block take it too. What would keep a block waiting long never takes it while
// blocks run: host automation and the editor's changes are handed to the block through lock-free slots, and
// program loads, module data read in the editor and sample-rate changes hold the audio thread's gate (the
// sound fades out, blocks write silence) first. The editor never takes the program lock while blocks run: it
// draws what the engine publishes (atomics, value lists swapped whole, curves rendered under the rebuild
// lock). The log
// may be written from any thread: lines go to a queue that a writer thread empties, so no thread that renders
// or answers the host touches a file.

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/CSuspendResumeListener.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/services/CNoteTable.h"
#include "engine/core/services/vmCompiler.h"
#include "engine/core/services/vmListWalker.h"
#include "engine/core/services/vmRandomGenerator.h"
#include "engine/instance/CAudioThreadGate.h"
#include "engine/instance/CEditorParameterChanges.h"
#include "engine/instance/CHostParameterChanges.h"
#include "engine/instance/CLogWriter.h"
#include "engine/instance/CParameterAutomationLog.h"
#include "engine/instance/CParameterReadLog.h"
#include "engine/instance/CPlugInDescriptor.h"
#include "platform/os/FileClaim.h"
#include "platform/vst/AudioEffectX.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CConversionTable;
class CConversionTableMgr;
class CNoise;
class AEffEditor;
class CParamContainerMgr;
class CParameter;
class CProgram;
class CProgramMgr;
class CMidiEventListener;
class CModulationSourceStateMgr;
class CScheduler;
class CSignalFlowMgr;
class CSynchronizer;
class vmUiServices;
class vmBandlimitedImpulseTableMgr;
class vmCpuDetector;
class vmPrimeNumbers;
class vmPwmCoeffTable;
class vmSquarePhaseDistortionCoeffTable;
class CVcfCoeffTableMgr;

// The environment is also the root parameter container (id 1), and what its modules see of it (CModuleEnv).
class CAEEnv : public AudioEffectX, public CParamContainer, public CModuleEnv
{
public:
    static constexpr int kMaxOutputPins = 8;
    static constexpr const char* kVendorString = "Orvel Kade";
    static constexpr vst::int32 kVendorVersion = 1000;
    static constexpr int kRootContainerId = 1;
    // Version of the programs the program manager creates.
    static constexpr int kProgramVersion = 300;
    // Parameter and program texts for the host are cut to this size, terminator included (the vendor and
    // product strings to the format's 64 bytes).
    static constexpr std::size_t kHostTextSize = 24;

    // The root container: id 1, named after the product, with a layout that registers every parameter.
    CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor);
    CAEEnv(vst::audioMasterCallback hostCallback, const CPlugInDescriptor& descriptor, int rootId,
           const std::string& rootName, const CLayoutRow* pRootLayout);
    ~CAEEnv() override;

    // Host calls carrying the instance's behaviour; each is logged.
    void suspend() override;
    void resume() override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(vst::int32 blockSize) override;
    bool beginSetProgram() override;
    bool endSetProgram() override;
    vst::int32 getNumMidiInputChannels() override;
    vst::int32 getNumMidiOutputChannels() override;
    bool getOutputProperties(vst::int32 index, vst::VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    vst::int32 getVendorVersion() override;
    vst::int32 canDo(char* text) override;
    vst::int32 processEvents(vst::VstEvents* events) override;

    // Parameters by host index (the automatable parameters in registration order). The indices between
    // the last automatable parameter and the count the descriptor announces are reserved: they name nothing
    // (empty name and display, value 0, a set is ignored). Indices beyond are refused quietly.
    void setParameter(vst::int32 index, float value) override;
    float getParameter(vst::int32 index) override;
    void getParameterLabel(vst::int32 index, char* label) override;
    void getParameterDisplay(vst::int32 index, char* text) override;
    void getParameterName(vst::int32 index, char* text) override;

    // Programs and chunks, through the program manager.
    void setProgram(vst::int32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(vst::int32 category, vst::int32 index, char* text) override;
    vst::int32 getChunk(void** data, bool isPreset = false) override;
    // Reads the chunk through ReadChunk and answers 0, as hosts expect.
    vst::int32 setChunk(void* data, vst::int32 byteSize, bool isPreset = false) override;
    // setChunk for a caller that needs to know the outcome (the standalone program's state file): false when
    // the chunk held no readable bank or preset, and nothing changed.
    virtual bool ReadChunk(const void* data, vst::int32 byteSize, bool isPreset);
    // How many chunks (a host's, or the editor's files and clipboard) were read since the instance was made,
    // so that a watcher on another thread sees the bank change (any thread).
    unsigned GetChunkReadCount() const { return m_chunkReads.load(std::memory_order_acquire); }
    // The sample rate in force (any thread).
    float GetSampleRateInForce() const { return m_sampleRate.load(); }

    // Parameter id of the index-th automatable parameter; -1 out of range.
    virtual int GetParameterId(vst::int32 index);
    // No opcode reaches it; answers false.
    virtual bool copyProgram(vst::int32 destination);

    // Calls towards the host, for the editor.
    void SetEditor(AEffEditor* pEditor);
    // Keeps an object that modules point at but that is no container (the plug-in's keyboard and random
    // sources) until the container manager has deleted the modules; then it goes, before the other
    // services. Called at teardown.
    void KeepUntilModulesAreGone(std::shared_ptr<void> object) override;
    // Deletes the editor now: first thing at teardown, while every module and parameter its controls refer
    // to still exists.
    void DeleteEditor();
    bool IsEditorOpen() override;
    bool HasEditor() override { return getEditor() != nullptr; }
    void BeginEdit(vst::int32 index);
    void EndEdit(vst::int32 index);
    // A parameter without host index is set as the editor sets it (SetParameterFromEditor); the others
    // through the host's automation.
    void SetParameterAutomated(CParameter* pParameter, float normalised);
    // The changes the editor makes to parameters (option menus, buttons, resets, gauges the host does not
    // see, MIDI learn). While blocks render they are handed to the next block, which applies them under the
    // program lock it holds already; otherwise (no block yet, suspended, or on the thread that renders) at
    // once. So the editor never takes the program lock while blocks run, and the parameters' stores and
    // listeners stay the audio thread's. Editor's thread.
    void SetParameterFromEditor(CParameter* pParameter, float value) override;
    // The same for an editor that says whether its edit marks the program changed (an editor process).
    void SetParameterFromEditor(CParameter* pParameter, float value, bool markDirty);
    void RequestMidiFromEditor(CParameter* pParameter, EMidiRequest request) override;
    // The default value, without a controller.
    void ResetParameterFromEditor(CParameter* pParameter) override;
    // The value the editor set last that no block has applied yet; false when none waits.
    bool PeekParameterFromEditor(const CParameter* pParameter, float& value) const override;
    void UpdateDisplay();

    // A change of a program parameter marks the current program changed; global settings do not.
    void SetProgramDirty(const CParameter* pParameter) override;
    // Reads the factory bank (a whole bank chunk or file) and selects program 0.
    void SetDefaultProgramBank(const void* pData, long long size);
    // Last step of the plug-in's construction: the global settings of the last session, when there are any.
    void FinishConstruction();
    // First step of the plug-in's destruction: the global settings for the next session.
    void SaveGlobalSettings();
    // Writes the values of data the editor read for a module (a data file, the clipboard) into its
    // parameters, as a program load does: the sound fades out and no block renders meanwhile, and the values
    // apply under the program lock, so that no block waits for the editor's thread. Editor's thread.
    void ApplyModuleData(CProgram& data) override;
    // The preset or bank as an fxp or fxb file, through the save and open dialogs.
    void WriteProgramChunkToFile(bool isPreset);
    void ReadProgramChunkFromFile(bool isPreset);

    // Chunks on the clipboard, in the formats "OrvelKade::<product>::Preset)" and
    // "OrvelKade::<product>::Bank".
    void CopyProgramChunkToClipboard(bool isPreset);
    void PasteProgramChunkFromClipboard(bool isPreset);
    std::string GetChunkClipboardFormat(bool isPreset) const;

    // Message boxes, clipboard and file dialogs; headless (logging) until the editor sets its own, which
    // stays owned by the editor and must be reset to null before it goes.
    vmUiServices& GetUi() override;
    void SetUiServices(vmUiServices* pUi) { m_pUi.store(pUi, std::memory_order_release); }

    // Set only in an instance that mirrors another for an editor of its own process, before its editor opens;
    // the sink stays owned by the caller, which resets it to null before it goes. Editor's thread.
    CEditorMirrorSink* GetMirrorSink() const override { return m_pMirrorSink; }
    void SetMirrorSink(CEditorMirrorSink* pSink) { m_pMirrorSink = pSink; }
    bool RendersAudio() const override { return m_pDescriptor->m_rendersAudio; }

    CParamContainer* GetRootContainer() override { return this; }
    CParamContainerMgr* GetParamContainerMgr() override { return m_pParamContainerMgr.get(); }
    CProgramMgr* GetProgramMgr() override { return m_pProgramMgr.get(); }

    // Log (two files per instance in the user data directory; see OpenLogFiles). Never waits: the line is
    // queued for the writer thread. flush asks the writer to start at once (ignored inside a real-time call).
    void Log(const char* text, bool flush = false) override;
    void LogV(bool flush, const char* format, va_list args) override;
    using CModuleEnv::LogF;
    void VstLog(const char* text);
    void VstLogF(const char* format, ...) VM_PRINTF_FORMAT(2, 3);
    // Returns once every line logged before the call is in the files. Not for the audio thread.
    void FlushLog();
    unsigned long GetDroppedLogLines() const { return m_logWriter.GetDroppedCount(); }

    // Marks the calling thread as inside a host call that may come on the audio thread (processReplacing,
    // processEvents, setParameter, getParameter): its log lines then wake no other thread.
    class RealTimeCall
    {
    public:
        RealTimeCall();
        ~RealTimeCall();
        RealTimeCall(const RealTimeCall&) = delete;
        RealTimeCall& operator=(const RealTimeCall&) = delete;
        static bool IsActive();
    };

    void AddOutputPin(const char* label, vst::int32 flags);
    void AddSuspendResumeListener(CSuspendResumeListener* listener) override;
    void RemoveSuspendResumeListener(CSuspendResumeListener* listener) override;

    // Start of an audio block, on the audio thread with the program lock held: the host's and the editor's
    // parameter changes since the last block, then the events queued for this one.
    void PrepareBlock(int frames);
    // Applies the parameter changes host threads and the editor handed over; takes the program lock (held
    // already inside a block).
    void ApplyHandedOverChanges();

    // The audio thread's gate: a block asks it what it may do, holders keep blocks away from the engine.
    CAudioThreadGate& GetAudioThreadGate() { return m_audioThreadGate; }
    // The edges of the blocks, for the threads that rebuild tables blocks read.
    const vmBlockClock& GetBlockClock() const override { return m_audioThreadGate.GetBlockClock(); }
    // Holds the gate for its lifetime (the old sound fades out first), and once held, under the program lock,
    // applies what host threads handed over and lets the instance drop the output it still holds of the old
    // sound. For changes that rebuild what blocks read: programs, banks, the sample rate.
    class EngineHold
    {
    public:
        explicit EngineHold(CAEEnv& env);
        ~EngineHold();
        EngineHold(const EngineHold&) = delete;
        EngineHold& operator=(const EngineHold&) = delete;

    private:
        CAEEnv& m_env;
    };

    const CPlugInDescriptor& GetDescriptor() const { return *m_pDescriptor; }
    const std::string& GetProductName() const override { return m_pDescriptor->m_productString; }
    vst::int32 GetVersion() const { return m_pDescriptor->m_version; }
    const vst::AEffect& GetEffectRecord() override { return *getAeffect(); }
    const vst::VstTimeInfo* GetHostTimeInfo(vst::int32 filter) override { return getTimeInfo(filter); }
    int GetInstanceNumber() const { return m_instanceNumber; }
    CSampleRateInfo& GetSampleRateInfo() override { return m_sampleRateInfo; }
    const CNoteTable& GetNoteTable() const override { return m_noteTable; }
    CScheduler* GetScheduler() override { return m_pSched.get(); }
    CMidiEventListener* GetMidi() override { return m_pMidi.get(); }
    CSynchronizer* GetSync() override { return m_pSync.get(); }
    CSignalFlowMgr* GetSignalFlowMgr() override { return m_pSignalFlowMgr.get(); }
    CModulationSourceStateMgr* GetModulationSourceStateMgr() override
    {
        return m_pModulationSourceStateMgr.get();
    }
    vmPrimeNumbers* GetPrimeNumbers() override { return m_pPrimeNumbers.get(); }
    vmCpuDetector* GetCpuDetector() override { return m_pCpuDetector.get(); }
    vmRandomGenerator& GetRandom() override { return m_random; }
    // DSP tables shared by the oscillators; the rate-dependent ones follow the sample-rate record.
    const CConversionTable* GetConversionTable(int index) const override;
    CNoise* GetNoise() override { return m_pNoiseGenerator.get(); }
    const vmPwmCoeffTable* GetPwmCoeffTable() const override { return m_pPwmCoeffTable.get(); }
    const vmSquarePhaseDistortionCoeffTable* GetSquarePhaseDistortionCoeffTable() const override
    {
        return m_pSquarePhaseDistortionCoeffTable.get();
    }
    // The filters' Butterworth tables, built when the first filter channel asks for them (host thread, while
    // the instance is built).
    CVcfCoeffTableMgr* GetVcfCoeffTableMgr() override;
    const vmBandlimitedImpulseTableMgr* GetBandlimitedImpulseTableMgr() const override
    {
        return m_pBandlimitedImpulseTableMgr.get();
    }

    // Recursive: a controller change inside a block may trigger a reset that takes it again.
    wxCriticalSection& GetProgramLock() override { return m_programLock; }
    // Held by the rebuilds of the tables that parameter changes invalidate (shaper curves, custom waves), by
    // sample-rate changes and by the editor's curve renders, which read those tables and the ones that follow
    // the rate: a curve is drawn without the program lock, so that no block ever waits for the editor. The
    // audio thread never takes it; taken before the program lock by whoever takes both.
    std::mutex& GetRebuildLock() override { return m_rebuildLock; }
    bool IsLoading() const { return m_loading.load(std::memory_order_acquire); }
    void SetLoading(bool loading) override { m_loading.store(loading, std::memory_order_release); }
    // For tests: runs on the audio thread between the block's first look at the loading flag and its taking
    // the program lock. Set while no block runs.
    void SetBlockLockHook(std::function<void()> hook) { m_blockLockHook = std::move(hook); }
    void RunBlockLockHook()
    {
        if (m_blockLockHook)
            m_blockLockHook();
    }

    // Number the next instance created in this process will try first (it takes a later one when another
    // live instance, in this process or another, holds that number's log files).
    static int PeekNextInstanceNumber();

private:
    // Rendered output still held for the host, of a sound about to change or ended by a suspend; CPlugIn
    // drops it. Under the program lock, the gate held or the host's blocks suspended.
    virtual void DropHeldOutput() {}
    // The host's block length in milliseconds (at most the block size the host announced).
    float GetHostBlockMs() const;
    void ApplySampleRate(float sampleRate);
    // Applies a host parameter change on the calling thread, under the program lock.
    void ApplyHostParameter(CParameter* parameter, float normalised);
    // Whether a change made on the calling thread goes to the next block rather than at once.
    bool HandsOverToBlocks() const;
    static void ApplyMidiRequest(CParameter& parameter, EMidiRequest request);
    // The line that ends a run of host automation (see CParameterAutomationLog); any thread.
    void LogAutomationRunEnd(int index, unsigned long unloggedSets, float lastNormalised);
    void EndAllAutomationRuns();
    void OpenLogFiles();
    void CloseLogFiles();
    // Numbers the instance and opens its two files under that number.
    void ClaimLogFiles();
    FileClaim OpenLogFile(const std::string& directory, const char* nameFormat, int number,
                          std::FILE*& pFile);
    void WriteLogHeader(std::FILE* file);
    void WriteLogFooter(std::FILE* file);
    void DeclareToHost();
    void BuildServices();
    void DeleteServices();
    // Suspend or Resume of every listener, in registration order; a listener may unregister (itself or
    // another) from inside its call.
    void NotifySuspendResumeListeners(bool resume);
    // The automatable parameter a host index names; null out of range (checked on the full width).
    CParameter* HostParameter(long long index) const;
    // An index the descriptor announces that no automatable parameter fills.
    bool IsReservedHostIndex(long long index) const;
    // The chunk getChunk hands out, built into the caller's buffer (the editor's own uses keep the buffer
    // the host was last given intact); its size, 0 when there is none.
    vst::int32 BuildChunk(std::vector<std::uint8_t>& chunk, bool isPreset);
    // A chunk as setChunk takes it; false when it held no readable bank or preset (nothing changed).
    bool ApplyChunk(const void* data, vst::int32 byteSize, bool isPreset);
    std::atomic<unsigned> m_chunkReads{0};
    // The editor's read and paste: a chunk that does not fit changes nothing and tells the user.
    void ApplyChunkOrSaySo(const std::vector<std::uint8_t>& chunk, bool isPreset);

    std::unique_ptr<CPlugInDescriptor> m_pDescriptor;
    // The rate in force, for setSampleRate's comparison on any thread while a block reads the rate record.
    std::atomic<float> m_sampleRate{CSampleRateInfo::kDefaultSampleRate};
    CAudioThreadGate m_audioThreadGate;
    CHostParameterChanges m_hostParameterChanges;
    // Made once every parameter is registered (FinishConstruction); null before.
    std::unique_ptr<CEditorParameterChanges> m_pEditorChanges;
    CEditorMirrorSink* m_pMirrorSink = nullptr;
    CParameterReadLog m_parameterReadLog;
    CParameterAutomationLog m_parameterAutomationLog;
    // Frames rendered so far: the clock of the automation log. Written by the audio thread at a block's
    // start.
    std::atomic<std::uint64_t> m_renderedFrames{0};
    std::FILE* m_pLogFile = nullptr;
    std::FILE* m_pVstLogFile = nullptr;
    CLogWriter m_logWriter;
    std::string m_pinLabels[kMaxOutputPins];
    vst::int32 m_pinFlags[kMaxOutputPins] = {};
    int m_pinCount = 0;
    int m_instanceNumber = 0;
    wxCriticalSection m_programLock;
    std::mutex m_rebuildLock;
    std::atomic<bool> m_loading{false};
    std::function<void()> m_blockLockHook;
    CSampleRateInfo m_sampleRateInfo;
    std::unique_ptr<vmPrimeNumbers> m_pPrimeNumbers;
    std::unique_ptr<vmCpuDetector> m_pCpuDetector;
    std::unique_ptr<CParamContainerMgr> m_pParamContainerMgr;
    std::unique_ptr<CProgramMgr> m_pProgramMgr;
    // The last chunk handed to each host thread by getChunk; it stays valid until that thread's next
    // getChunk (hosts may save from two threads at once). The threads seen last come first; beyond
    // kMaxChunkThreads the longest unheard-from thread loses its chunk.
    static constexpr std::size_t kMaxChunkThreads = 8;
    struct ThreadChunk
    {
        std::thread::id thread;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<ThreadChunk> m_programChunks;
    // getChunk from two host threads at once: one must not take the other's marker away mid-call.
    std::mutex m_chunkLock;
    // Made with the instance: the recorder's writer thread may ask for it while the editor's thread does.
    std::unique_ptr<vmUiServices> m_pHeadlessUi;
    // The editor sets and clears its services on its thread while the recorder's writer may read them.
    std::atomic<vmUiServices*> m_pUi{nullptr};
    std::unique_ptr<CMidiEventListener> m_pMidi;
    std::unique_ptr<CSynchronizer> m_pSync;
    std::unique_ptr<CScheduler> m_pSched;
    std::unique_ptr<CConversionTableMgr> m_pConversionTableMgr;
    std::unique_ptr<CNoise> m_pNoiseGenerator;
    std::unique_ptr<vmPwmCoeffTable> m_pPwmCoeffTable;
    std::unique_ptr<vmSquarePhaseDistortionCoeffTable> m_pSquarePhaseDistortionCoeffTable;
    std::unique_ptr<vmBandlimitedImpulseTableMgr> m_pBandlimitedImpulseTableMgr;
    std::unique_ptr<CVcfCoeffTableMgr> m_pVcfCoeffTableMgr;
    CNoteTable m_noteTable;
    std::unique_ptr<CSignalFlowMgr> m_pSignalFlowMgr;
    std::unique_ptr<CModulationSourceStateMgr> m_pModulationSourceStateMgr;
    vmRandomGenerator m_random;
    std::vector<CSuspendResumeListener*> m_suspendResumeListeners;
    vmListWalker m_suspendResumeWalker;
    std::vector<std::shared_ptr<void>> m_keptUntilModulesGone;
};
