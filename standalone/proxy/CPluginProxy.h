#pragma once
// The standalone program's host side of its one engine instance: builds the engine compiled into the program
// through the plug-in's own factory, answers its host calls (only audioMasterVersion and audioMasterGetTime),
// collects the MIDI inputs' messages (at most 5000 between two blocks) and hands them to the engine before
// each block, renders blocks for the audio thread, opens the editor in the program's frame and keeps the
// program state in "Virmol Solo.fxb" in the user data directory (CHostStateFile) plus the setting "Active
// Program": read at start, written at exit and, while it runs, a quiet second after each change
// (CHostSaveSchedule, driven by the editor's ticks while its frame is open, else by the program's timer).
//
// Threads: AddMidiEvent on the MIDI inputs' threads (a JACK process thread among them); SetSampleRate,
// FlushMidiEvents and Process on the audio thread. The messages travel through a lock-free queue, so that
// neither side ever waits for the other. Everything else on the main thread.

#include "engine/core/events/vmEventListener.h"
#include "engine/core/services/vmMpscQueue.h"
#include "platform/vst/VstAbi.h"
#include "standalone/host/CHostAudioSource.h"
#include "standalone/host/CHostMidiTarget.h"
#include "standalone/proxy/CHostSaveSchedule.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CHostPluginFrame;
class CHostSystemMenu;
class CHostStateFile;
class CPlugIn;
class CProgramFileIO;
class wxWindow;

class CPluginProxy : public vmEventListener, public CHostAudioSource, public CHostMidiTarget
{
public:
    static constexpr int kEventCapacity = 5000;
    static constexpr const char* kInstanceName = "Virmol Solo";

    // withEditor: the program runs the toolkit's GUI and the engine gets its editor (tests without a display
    // leave it out).
    CPluginProxy(int instanceNumber, bool withEditor);
    ~CPluginProxy() override;
    CPluginProxy(const CPluginProxy&) = delete;
    CPluginProxy& operator=(const CPluginProxy&) = delete;

    static vst::intptr HostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                    vst::intptr value, void* ptr, float option);
    // <user data directory>/Virmol Solo.fxb
    static std::string StateFilePath();

    bool HasEffect() const { return m_pEffect != nullptr; }
    vst::AEffect* GetEffect() const { return m_pEffect; }
    CPlugIn* GetPlugIn() const { return m_pPlugIn; }
    const std::string& GetName() const { return m_name; }

    void AddMidiEvent(const HostMidiRecord& record) override;
    void FlushMidiEvents() override;
    void SetSampleRate(double rateHz) override;
    long Process(long frames, float* const*& outputs) override;
    // The messages waiting for the next block (packed as received), for tests while no block renders.
    std::vector<std::uint32_t> PendingMidiData() const;

    void SetProgram(int program);
    int GetProgram() const;
    void SetProgramName(const std::string& name);
    std::string GetProgramName() const;
    bool LoadProgramFile(bool isPreset, const std::string& path);
    bool SaveProgramFile(bool isPreset, const std::string& path);
    void SaveActiveProgram();
    void RestoreActiveProgram();

    // The bank into the state file now; false when it could not be written (the user was told).
    bool SaveState();
    // Called at the editor's or the program's timer ticks: writes the bank once its change mark has rested
    // for a second.
    void SaveStateWhenQuiet(CHostSaveSchedule::Clock::time_point now);

    // The state file's bank (the factory bank when there is none or it is damaged) and its active program,
    // then the editor.
    void RestoreStateAndOpenEditor();
    void CloseEditorAndSaveState();
    // The System menu of the frames OpenEditor builds from now on (null: a menu without commands).
    void SetSystemMenu(CHostSystemMenu* menu) { m_pSystemMenu = menu; }
    void OpenEditor(wxWindow* parent);
    void CloseEditor();
    CHostPluginFrame* GetFrame() const { return m_pFrame; }

    // Event 21 from the frame: the user (or a signal) closes it.
    int OnEvent(int event, int value, void* sender) override;

private:
    // A VstEvents record with room for kEventCapacity pointers, each to its own event.
    struct BlockEvents
    {
        vst::int32 numEvents = 0;
        vst::intptr reserved = 0;
        std::array<vst::VstEvent*, kEventCapacity> pointers{};
        std::array<vst::VstMidiEvent, kEventCapacity> events{};

        // No events; every record a fresh MIDI event whose only field written later is its data.
        void Reset()
        {
            numEvents = 0;
            for (size_t i = 0; i < events.size(); ++i)
            {
                events[i] = vst::VstMidiEvent{};
                events[i].type = vst::kVstMidiType;
                events[i].byteSize = 24; // as hosts of the format announce it, whatever the record's size
                pointers[i] = reinterpret_cast<vst::VstEvent*>(&events[i]);
            }
        }
    };
    // The packed messages from the inputs to the next block.
    using MidiQueue = vmMpscQueue<std::uint32_t, kEventCapacity>;

    vst::intptr Dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                         float option = 0.0f) const;
    void AllocateAudioBuffers(long frames);
    void AllocateEventBuffers();
    bool ProgramsAreChunks() const;
    void ShowParameterProgramsUnsupported() const;
    // False when there is no state file or its bank cannot be read (the file was set aside). A bank read
    // but not in full keeps a copy of the file.
    bool RestoreState();
    // The engine's incompatible-program warning as one text, taken so that the editor does not show it again
    // after the state file's box; empty when there is none.
    std::string TakeIncompatibleWarning() const;
    CHostSaveSchedule::Mark ChangeMark() const;

    int m_instanceNumber;
    std::string m_name = kInstanceName;
    CPlugIn* m_pPlugIn = nullptr;
    vst::AEffect* m_pEffect = nullptr;
    std::vector<std::vector<float>> m_inputs;
    std::vector<std::vector<float>> m_outputs;
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
    long m_blockSize = 0;
    std::unique_ptr<CProgramFileIO> m_pProgramFile;
    std::unique_ptr<CHostStateFile> m_pStateFile;
    CHostSaveSchedule m_saveSchedule;
    // Display updates the engine asked for (any thread): a bank read from a file or the clipboard shows here.
    std::atomic<unsigned> m_displayUpdates{0};
    std::unique_ptr<MidiQueue> m_pMidiQueue;
    std::unique_ptr<BlockEvents> m_pBlockEvents; // the audio thread's
    CHostSystemMenu* m_pSystemMenu = nullptr;
    CHostPluginFrame* m_pFrame = nullptr;
};
