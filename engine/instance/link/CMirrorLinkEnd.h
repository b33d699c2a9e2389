#pragma once
// The editor process's end of the link, over the mirror: the instance of that process which renders nothing
// and whose editor the user sees. It is the mirror's sink (CEditorMirrorSink), so it learns every value the
// editor stores, and sends them at the next flush; it applies the plug-in's values to the mirror without
// reporting them back.
//
// Echoes: each slot remembers the sequence of the record that last carried its value to the plug-in. A value
// from the plug-in whose ack is older than that is skipped: the editor's newer edit is on its way, and the
// plug-in's next poll confirms it. So a dragged control never jumps back to a value it already left.
//
// It takes the plug-in's whole state (FullState) as what both ends hold, and keeps the host's time from it
// and from HostTime records for the mirror's time questions. So far it carries parameter values besides;
// the other hooks and kinds are for the next steps.
// Threads: the mirror's only thread.

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/instance/link/CParameterSlotTable.h"
#include "engine/instance/link/EditorLinkFormat.h"
#include "engine/instance/link/EditorLinkFullState.h"

#include <cstdint>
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
    void OnRecord(const EditorLinkRecord& record);
    // The host's time as the plug-in last sent it (FullState, HostTime).
    const editorlink::HostTime& GetHostTime() const { return m_hostTime; }
    // Writes one Values record with every value stored since the last flush.
    void Flush(CEditorLinkWriter& writer);

    // CEditorMirrorSink
    void OnValueStored(const CParameter& parameter, bool markDirty) override;
    void OnEditorValue(const CParameter&) override {}
    void OnMidiRequest(const CParameter&, CModuleEnv::EMidiRequest) override {}
    void OnProgramSelected(int) override {}
    void OnChunkLoaded(const std::vector<std::uint8_t>&, bool) override {}
    void OnModuleDataLoaded(const CProgram&) override {}
    void OnNote(bool, int, int) override {}
    void OnRecorderToggle() override {}

private:
    CAEEnv& m_mirror;
    CParameterSlotTable m_slots;
    editorlink::EngineIdentity m_identity;
    // Per slot: stored since the last flush, with the flags to send, and the sequence that last carried it.
    std::vector<bool> m_marked;
    std::vector<std::uint8_t> m_flags;
    std::vector<std::uint32_t> m_sentIn;
    // While the plug-in's values are applied: the stores they cause are not the editor's.
    bool m_applyingRemote = false;
    editorlink::HostTime m_hostTime;
};
