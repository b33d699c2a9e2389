#pragma once
// The editor process's end of the link, over the mirror: the instance of that process which renders nothing
// and whose editor the user sees. It is the mirror's sink (CEditorMirrorSink), so it learns every value, text
// and module stream the editor stores, the programs it selects, the chunks it loads, its notes, MIDI requests
// and record button, and sends them at the next flush; it applies the plug-in's records to the mirror without
// reporting them back.
//
// Echoes: each slot remembers the sequence of the record that last carried its value to the plug-in, and so
// do the program selection, the program name, the chunk loads, each slot's MIDI request and the recorder. A
// record of the plug-in whose ack is older than that is skipped: the editor's newer edit is on its way, and
// the plug-in's next poll confirms it. So a dragged control never jumps back to a value it already left. The
// plug-in's records other than Values carry the ack of the Values record its poll sent first.
//
// It takes the plug-in's whole state (FullState) as what both ends hold, and keeps the host's time from it
// and from HostTime records for the mirror's time questions; a host tempo in them becomes the mirror's
// synchronizer's, since the mirror renders no block that could ask the host. The plug-in's message boxes
// (UiMessage) show through the mirror's user interface, as the editor's own do.
// The editor's module data loads reach the plug-in as the values, texts and streams they stored (the
// ModuleLoad kind stays reserved: those already carry every change a load makes).
// Threads: the mirror's only thread.

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/instance/link/CParameterSlotTable.h"
#include "engine/instance/link/EditorLinkFormat.h"
#include "engine/instance/link/EditorLinkFullState.h"

#include <cstdint>
#include <string>
#include <vector>

class CAEEnv;
class CEditorLinkWriter;
struct EditorLinkRecord;

class CMirrorLinkEnd : public CEditorMirrorSink
{
public:
    // Becomes the mirror's sink until it goes.
    explicit CMirrorLinkEnd(CAEEnv& mirror);
    ~CMirrorLinkEnd() override;
    CMirrorLinkEnd(const CMirrorLinkEnd&) = delete;
    CMirrorLinkEnd& operator=(const CMirrorLinkEnd&) = delete;

    const editorlink::EngineIdentity& GetIdentity() const { return m_identity; }
    // Takes the mirror as it is now as what the plug-in has (after the plug-in's full state was applied), so
    // that nothing of it goes back: forgets what was stored and selected while it was applied.
    void TakeSnapshot();
    void OnRecord(const EditorLinkRecord& record);
    // The host's time as the plug-in last sent it (FullState, HostTime).
    const editorlink::HostTime& GetHostTime() const { return m_hostTime; }
    // Writes the editor's edits since the last flush: its requests in the order it made them, then one Values
    // record, then the texts and module streams stored.
    void Flush(CEditorLinkWriter& writer);
    // The plug-in's recorder runs, as its last state said (or as the editor's last request asked).
    bool IsPlugInRecording() const override { return m_plugInRecording; }

    // CEditorMirrorSink
    void OnValueStored(const CParameter& parameter, bool markDirty) override;
    void OnEditorValue(const CParameter&) override {}
    void OnMidiRequest(const CParameter& parameter, CModuleEnv::EMidiRequest request) override;
    void OnProgramSelected(int program) override;
    void OnChunkLoaded(const std::vector<std::uint8_t>& chunk, bool isPreset) override;
    void OnModuleDataLoaded(const CProgram&) override {}
    void OnNote(bool on, int note, int velocity) override;
    void OnRecorderToggle() override;

private:
    // An edit other than a value, text or stream, kept in order until the flush.
    struct Request
    {
        editorlink::EKind kind;
        std::int32_t a = 0; // program, slot, or the note's on flag
        std::int32_t b = 0; // MIDI request, note, "is a preset", or "start"
        std::int32_t c = 0; // velocity
        std::string bytes;  // chunk or path
    };

    void ForgetStores();
    bool IsEcho(std::uint32_t sentIn) const { return sentIn > m_ack; }
    void ApplyHostTempo();
    void ApplyProgram(const EditorLinkRecord& record);
    void ApplyBank(const EditorLinkRecord& record);
    void ApplyProgramName(const EditorLinkRecord& record);
    void ApplyMidiState(const EditorLinkRecord& record);
    void ApplyText(const EditorLinkRecord& record);
    void WriteRequest(CEditorLinkWriter& writer, const Request& request);

    CAEEnv& m_mirror;
    CParameterSlotTable m_slots;
    editorlink::EngineIdentity m_identity;
    // Per slot: stored since the last flush, with the flags to send, and the sequence that last carried it.
    std::vector<bool> m_marked;
    std::vector<std::uint8_t> m_flags;
    std::vector<std::uint32_t> m_sentIn;
    std::vector<std::uint32_t> m_midiSentIn;
    std::vector<Request> m_requests;
    std::uint32_t m_programSentIn = 0;
    std::uint32_t m_nameSentIn = 0;
    std::uint32_t m_chunkSentIn = 0;
    std::uint32_t m_recorderSentIn = 0;
    // The current program's name as the plug-in has it, or as the editor last sent it.
    std::string m_knownName;
    bool m_plugInRecording = false;
    // The plug-in's ack in the last Values record.
    std::uint32_t m_ack = 0;
    // While the plug-in's records are applied: the stores and selections they cause are not the editor's.
    bool m_applyingRemote = false;
    editorlink::HostTime m_hostTime;
};
