/*
 * Keeps the mirror and the plug-in in step. The mirror's callbacks only mark slots or queue
 * requests; Flush later turns them into records and remembers the sequence number each one got.
 * OnRecord goes the other way and applies the plug-in's records to the mirror, with
 * m_applyingRemote raised so that the callbacks this sets off are dropped. Values and texts are
 * compared with the ack in their own record, the other kinds with m_ack from the last Values
 * record.
 */
#include "engine/instance/link/CMirrorLinkEnd.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CByteOutputStream.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CStreamable.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/EditorLinkValues.h"
#include "engine/voice/recorder/CAudioRecorder.h"

using editorlink::EKind;

#include <algorithm>

// The slot table must be built before the identity and the per-slot vectors, which are made from
// it; members are initialised in the order the class declares them. The snapshot comes before
// SetMirrorSink, so the first callback finds the state complete.
CMirrorLinkEnd::CMirrorLinkEnd(CAEEnv& mirror)
    : m_mirror(mirror), m_slots(*mirror.GetParamContainerMgr()),
      m_identity(editorlink::IdentityOf(mirror, m_slots)),
      m_marked(static_cast<std::size_t>(m_slots.GetSlotCount()), false),
      m_flags(static_cast<std::size_t>(m_slots.GetSlotCount()), 0),
      m_sentIn(static_cast<std::size_t>(m_slots.GetSlotCount()), 0),
      m_midiSentIn(static_cast<std::size_t>(m_slots.GetSlotCount()), 0)
{
    TakeSnapshot();
    m_mirror.SetMirrorSink(this);
}

// The mirror holds a plain pointer to this object, so it has to outlive it and be told to let go
// here.
CMirrorLinkEnd::~CMirrorLinkEnd()
{
    m_mirror.SetMirrorSink(nullptr);
}

// Reads the current name again as well, or the next Flush would take a name that came from the
// plug-in for a rename. The remembered sequence numbers stay as they are; a FullState record
// clears those of the values itself.
void CMirrorLinkEnd::TakeSnapshot()
{
    ForgetStores();
    m_requests.clear();
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    m_knownName = programs.GetProgramName(programs.GetCurProgram());
}

// Marks and flags go together: a flag left behind would be sent with the slot's next store, even
// if that one did not mark the program changed.
void CMirrorLinkEnd::ForgetStores()
{
    std::fill(m_marked.begin(), m_marked.end(), false);
    std::fill(m_flags.begin(), m_flags.end(), 0);
}

void CMirrorLinkEnd::OnValueStored(const CParameter& parameter, bool markDirty)
{
    const int slot = m_slots.SlotOf(parameter);
    if (m_applyingRemote || slot < 0)
        return;
    m_marked[static_cast<std::size_t>(slot)] = true;
    if (markDirty)
        m_flags[static_cast<std::size_t>(slot)] |= editorlink::kMarksProgramChanged;
}

void CMirrorLinkEnd::OnMidiRequest(const CParameter& parameter, CModuleEnv::EMidiRequest request)
{
    const int slot = m_slots.SlotOf(parameter);
    if (m_applyingRemote || slot < 0)
        return;
    // Unlike values, requests are not merged: two for the same slot both go out, in order.
    m_requests.push_back({EKind::kMidiRequest, slot, static_cast<std::int32_t>(request), 0, {}});
}

void CMirrorLinkEnd::OnProgramSelected(int program)
{
    if (m_applyingRemote)
        return;
    // The values the selection stored are the program's: the plug-in loads the same from its bank.
    ForgetStores();
    m_requests.push_back({EKind::kProgram, program, 0, 0, {}});
    // The name changed because the program did, so it is taken as known; otherwise Flush would
    // send it as a rename.
    m_knownName = m_mirror.GetProgramMgr()->GetProgramName(program);
}

// The chunk replaces what earlier stores had set, so their marks are dropped. Its bytes are copied
// into the request, since they are written only at the next Flush.
void CMirrorLinkEnd::OnChunkLoaded(const std::vector<std::uint8_t>& chunk, bool isPreset)
{
    if (m_applyingRemote)
        return;
    ForgetStores();
    m_requests.push_back({EKind::kChunk, 0, isPreset ? 1 : 0, 0, std::string(chunk.begin(), chunk.end())});
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    m_knownName = programs.GetProgramName(programs.GetCurProgram());
}

// Needs no m_applyingRemote test: none of the records OnRecord applies is a note.
void CMirrorLinkEnd::OnNote(bool on, int note, int velocity)
{
    m_requests.push_back({EKind::kNote, on ? 1 : 0, note, velocity, {}});
}

// The flag changes at once, without waiting for the plug-in's answer, so a second press before the
// next RecorderState already asks for the opposite. A stop carries no path; a start carries the
// file chosen here.
void CMirrorLinkEnd::OnRecorderToggle()
{
    if (m_plugInRecording)
    {
        m_requests.push_back({EKind::kRecorder, 0, 0, 0, {}});
        m_plugInRecording = false;
        return;
    }
    // The dialog is this process's; the plug-in records into the file chosen here, from the first sound.
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    std::string name = CAudioRecorder::SanitiseFileName(programs.GetProgramName(programs.GetCurProgram()));
    // A program name can be empty once sanitised; the product name then gives the dialog its
    // proposal.
    if (name.empty())
        name = CAudioRecorder::SanitiseFileName(m_mirror.GetProductName());
    std::string path;
    // A cancelled dialog or an empty path queues nothing and leaves the flag false, so the next
    // press asks again.
    if (!m_mirror.GetUi().ChooseFile(true, CAudioRecorder::kDialogTitle, "*.*",
                                     name + CAudioRecorder::kExtension, path) ||
        path.empty())
        return;
    m_requests.push_back({EKind::kRecorder, 0, 1, 0, path});
    m_plugInRecording = true;
}

// The meaning of a, b and c depends on the kind, and the Put calls must follow that kind's payload
// layout field by field, since nothing in the payload names them.
void CMirrorLinkEnd::WriteRequest(CEditorLinkWriter& writer, const Request& request)
{
    writer.Begin(request.kind);
    switch (request.kind)
    {
    case EKind::kProgram:
        writer.PutI32(request.a);
        // Program records have the three fields ApplyProgram reads: program, changed flag, preset.
        // A selection made here sends the number alone, with the other two unset.
        writer.PutU8(0);
        writer.PutBytes(std::string());
        break;
    case EKind::kChunk:
        writer.PutU8(static_cast<std::uint8_t>(request.b));
        writer.PutBytes(request.bytes);
        break;
    case EKind::kMidiRequest:
    {
        // The record carries the container's and the parameter's ids, not the slot, which is an
        // index of this end's table. OnMidiRequest queued no slot below 0.
        const CParameter* parameter = m_slots.ParameterAt(request.a);
        writer.PutI32(parameter->GetContainer()->GetId());
        writer.PutI32(parameter->GetId());
        writer.PutU8(static_cast<std::uint8_t>(request.b));
        break;
    }
    case EKind::kNote:
        writer.PutU8(static_cast<std::uint8_t>(request.a));
        writer.PutU8(static_cast<std::uint8_t>(request.b));
        writer.PutU8(static_cast<std::uint8_t>(request.c));
        break;
    case EKind::kRecorder:
        writer.PutU8(static_cast<std::uint8_t>(request.b));
        writer.PutU8(static_cast<std::uint8_t>(request.b));
        writer.PutBytes(request.bytes);
        break;
    default:
        break;
    }
    if (!writer.End())
    {
        // A chunk larger than the link carries: the plug-in keeps what it has.
        m_mirror.LogF(false, "CMirrorLinkEnd::Flush() a chunk of %zu bytes is larger than the link carries",
                      request.bytes.size());
        return;
    }
    // Remembered only once End has accepted the record. A number kept for a dropped one would make
    // IsEcho skip the plug-in's records with no edit on its way. Notes are not remembered, as no
    // state comes back for them.
    const std::uint32_t sequence = writer.GetLastSequence();
    if (request.kind == EKind::kProgram)
        m_programSentIn = sequence;
    else if (request.kind == EKind::kChunk)
        m_chunkSentIn = sequence;
    else if (request.kind == EKind::kMidiRequest)
        m_midiSentIn[static_cast<std::size_t>(request.a)] = sequence;
    else if (request.kind == EKind::kRecorder)
        m_recorderSentIn = sequence;
}

void CMirrorLinkEnd::Flush(CEditorLinkWriter& writer)
{
    // Requests go before values because a selection or chunk overwrites values at the other end.
    // Stores older than it were forgotten when it was queued, so a knob turned after a program
    // change is sent after it and survives.
    for (const Request& request : m_requests)
        WriteRequest(writer, request);
    m_requests.clear();

    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    const int program = programs.GetCurProgram();
    std::string name = programs.GetProgramName(program);
    // No callback here reports a rename, so it is found by comparing names at each flush.
    if (name != m_knownName)
    {
        writer.Begin(EKind::kProgramName);
        writer.PutI32(program);
        writer.PutBytes(name);
        if (writer.End())
            m_nameSentIn = writer.GetLastSequence();
        // Updated even if End refused the record, so a name that is too long is not tried again at
        // every flush.
        m_knownName = std::move(name);
    }

    std::vector<editorlink::SlotValue> values;
    std::vector<int> others;
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const auto at = static_cast<std::size_t>(slot);
        if (!m_marked[at])
            continue;
        const CParameter* parameter = m_slots.ParameterAt(slot);
        if (parameter->GetKind() == PAR_KIND_TEXT || parameter->GetKind() == PAR_KIND_STREAMABLE)
        {
            // Texts and streams need records of their own, and one record must be closed before
            // the next begins, so they wait until the values are written.
            others.push_back(slot);
            continue;
        }
        values.push_back({slot, parameter->GetValue(), m_flags[at]});
        m_marked[at] = false;
        m_flags[at] = 0;
        // The Values record does not exist yet, so its number is foretold: if the last accepted
        // one was 41, this slot gets 42. No other record may be written between this loop and
        // WriteValues.
        m_sentIn[at] = writer.GetLastSequence() + 1;
    }
    editorlink::WriteValues(writer, 0, m_slots, values);

    for (const int slot : others)
    {
        const auto at = static_cast<std::size_t>(slot);
        const CParameter* parameter = m_slots.ParameterAt(slot);
        if (parameter->GetKind() == PAR_KIND_TEXT)
        {
            writer.Begin(EKind::kText);
            // Stands where ApplyText reads an ack; this end sends 0 there.
            writer.PutU32(0);
            writer.PutI32(parameter->GetContainer()->GetId());
            writer.PutI32(parameter->GetId());
            writer.PutU8(m_flags[at]);
            writer.PutBytes(parameter->GetText());
        }
        else
        {
            CByteOutputStream stream;
            // Without an object the record still goes out, with an empty stream.
            if (CStreamable* object = parameter->GetStreamablePtr())
                object->WriteToStream(stream);
            const std::vector<std::uint8_t> bytes = stream.TakeBytes();
            writer.Begin(EKind::kModuleStream);
            writer.PutI32(parameter->GetContainer()->GetId());
            writer.PutI32(parameter->GetId());
            writer.PutU8(m_flags[at]);
            writer.PutBytes(bytes.data(), bytes.size());
        }
        if (writer.End())
            m_sentIn[at] = writer.GetLastSequence();
        // Cleared whether or not End took the record: one that is too long is not tried again
        // until the parameter is stored anew.
        m_marked[at] = false;
        m_flags[at] = 0;
    }
}

// The Values case leaves the switch for the code below it; the other cases finish inside the
// switch. A kind this end does not handle is ignored.
void CMirrorLinkEnd::OnRecord(const EditorLinkRecord& record)
{
    switch (record.kind)
    {
    case EKind::kValues:
        break;
    case EKind::kFullState:
        m_applyingRemote = true;
        if (!editorlink::ApplyFullState(record, m_mirror, m_hostTime))
            m_mirror.Log(
                "CMirrorLinkEnd::OnRecord() FullState: its bank could not be read, the mirror keeps its own");
        // Lowered before ApplyHostTempo, which raises and lowers the flag itself and does not
        // restore an earlier state.
        m_applyingRemote = false;
        ApplyHostTempo();
        // What the mirror holds now is what the plug-in has: nothing of it goes back.
        TakeSnapshot();
        // At 0 the test against an ack can no longer hold a value back, so the next Values record
        // applies to every slot it names until the editor stores again.
        std::fill(m_sentIn.begin(), m_sentIn.end(), 0);
        return;
    case EKind::kProgram:
        ApplyProgram(record);
        return;
    case EKind::kBank:
        ApplyBank(record);
        return;
    case EKind::kProgramName:
        ApplyProgramName(record);
        return;
    case EKind::kMidiState:
        ApplyMidiState(record);
        return;
    case EKind::kText:
        ApplyText(record);
        return;
    case EKind::kHostTime:
    {
        CEditorLinkPayload in(record.payload);
        const editorlink::HostTime time = editorlink::TakeHostTime(in);
        // A record without the host's time flags carries the rate alone: the tempo stays as it was.
        if (time.flags != 0)
            m_hostTime = time;
        else
            m_hostTime.sampleRate = time.sampleRate;
        // The mirror is told only of a rate that is above zero and differs from its own.
        if (m_hostTime.sampleRate > 0.0f && m_hostTime.sampleRate != m_mirror.getSampleRate())
            m_mirror.setSampleRate(m_hostTime.sampleRate);
        ApplyHostTempo();
        return;
    }
    case EKind::kUiMessage:
    {
        // The plug-in's message box, shown as the editor shows its own.
        CEditorLinkPayload in(record.payload);
        // The record holds style, caption, text in this order, while ShowMessage takes the text
        // first.
        const std::int32_t style = in.I32();
        const std::string caption = in.Bytes();
        const std::string text = in.Bytes();
        m_mirror.GetUi().ShowMessage(text, caption, style);
        return;
    }
    case EKind::kRecorderState:
        // While a press is unconfirmed, the flag OnRecorderToggle set stands: with the request
        // sent in 9 and an ack of 8 the state is skipped, with an ack of 9 it counts. The reader
        // has checked the payload's layout, so the first byte is there.
        if (!IsEcho(m_recorderSentIn))
            m_plugInRecording = record.payload[0] != 0;
        return;
    default:
        return;
    }
    std::uint32_t ack = 0;
    int unknown = 0;
    const std::vector<editorlink::SlotValue> values = editorlink::ReadValues(record, m_slots, ack, unknown);
    // Kept for the records that carry no ack and are judged by IsEcho, so the poll's Values record
    // has to be handled before them.
    m_ack = ack;
    m_applyingRemote = true;
    for (const editorlink::SlotValue& value : values)
    {
        // If this slot last went out in record 12, an ack of 11 leaves the control alone and an
        // ack of 12 lets the plug-in's value in.
        CParameter* parameter = m_slots.ParameterAt(value.slot);
        // An echo of an edit older than one still on its way, or no change at all: the control stays.
        if (m_sentIn[static_cast<std::size_t>(value.slot)] > ack || parameter->GetValue() == value.value)
            continue;
        parameter->SetValue(value.value, PAR_MIDI_KEEP, false, false);
    }
    m_applyingRemote = false;
}

// Called after both kinds of record that bring host time. Without a valid tempo in m_hostTime, or
// without a synchronizer, the mirror keeps the tempo it has.
void CMirrorLinkEnd::ApplyHostTempo()
{
    // The mirror renders no block, so its synchronizer never asks the host: the plug-in's blocks heard the
    // tempo that tempo-synced displays (rates in beats, delay times) are to show.
    if ((m_hostTime.flags & vst::kVstTempoValid) == 0)
        return;
    CSynchronizer* sync = m_mirror.GetSync();
    if (sync == nullptr)
        return;
    // What synced modules show of it (an LFO's rate knob) the plug-in's own blocks derive: nothing goes back.
    m_applyingRemote = true;
    sync->SetHostTempo(m_hostTime.tempo, m_hostTime.numerator, m_hostTime.denominator);
    m_applyingRemote = false;
}

void CMirrorLinkEnd::ApplyProgram(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::int32_t program = in.I32();
    const bool changed = in.U8() != 0;
    const std::string preset = in.Bytes();
    // A selection the editor made since is on its way.
    if (IsEcho(m_programSentIn) || IsEcho(m_chunkSentIn))
        return;
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    m_applyingRemote = true;
    // The program is selected before the preset is read, so the preset lands in that program and
    // not in the one shown before. A program already current is not selected again.
    if (programs.GetCurProgram() != program)
        m_mirror.setProgram(program);
    if (!preset.empty())
        m_mirror.ReadChunk(preset.data(), static_cast<vst::int32>(preset.size()), true);
    // Set last, so that the plug-in's flag stands whatever the selection and the preset did to it.
    programs.SetDirty(changed);
    m_applyingRemote = false;
    m_knownName = programs.GetProgramName(program);
}

void CMirrorLinkEnd::ApplyBank(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::int32_t program = in.I32();
    const std::string bank = in.Bytes();
    if (IsEcho(m_chunkSentIn) || IsEcho(m_programSentIn))
        return;
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    m_applyingRemote = true;
    // The reverse of ApplyProgram: the bank goes in first, so that the selection after it picks a
    // program of the new bank.
    m_mirror.ReadChunk(bank.data(), static_cast<vst::int32>(bank.size()), false);
    if (programs.GetCurProgram() != program)
        m_mirror.setProgram(program);
    m_applyingRemote = false;
    // Asks for the current program again instead of using the record's number, so the name belongs
    // to the program the mirror ended on.
    m_knownName = programs.GetProgramName(programs.GetCurProgram());
}

void CMirrorLinkEnd::ApplyProgramName(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::int32_t program = in.I32();
    const std::string name = in.Bytes();
    // A pending selection or chunk load counts as well as a pending rename, because each of them
    // can change which name is current.
    if (IsEcho(m_nameSentIn) || IsEcho(m_programSentIn) || IsEcho(m_chunkSentIn))
        return;
    // A rename marks the program changed: the name the mirror has already is no rename.
    CProgramMgr& programs = *m_mirror.GetProgramMgr();
    if (programs.GetCurProgram() == program && programs.GetProgramName(program) == name)
        m_knownName = name;
    else if (programs.SetProgramNameIfCurrent(program, name))
        m_knownName = name;
}

// Each entry is judged by itself: a slot with a MIDI request still on its way keeps its
// assignment, while the others in the same record are updated.
void CMirrorLinkEnd::ApplyMidiState(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::uint32_t count = in.U32();
    m_applyingRemote = true;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // All three fields are read before any test can skip the entry; otherwise the next one
        // would start in the middle of this one.
        const std::int32_t containerId = in.I32();
        const std::int32_t parameterId = in.I32();
        const std::int32_t controller = in.I32();
        const int slot = m_slots.FindSlot(containerId, parameterId);
        if (slot < 0 || IsEcho(m_midiSentIn[static_cast<std::size_t>(slot)]))
            continue;
        CParameter* parameter = m_slots.ParameterAt(slot);
        if (parameter->GetMidiController() == controller)
            continue;
        // Learning also starts from a cleared assignment. The test above has already passed over a
        // parameter that is learning, so the toggle below does not switch learning off. A number
        // from 1 up needs no clearing and is set directly.
        if (controller == PAR_MIDI_NONE || controller == PAR_MIDI_LEARN || controller < 1)
            parameter->ClearMidiController();
        if (controller == PAR_MIDI_LEARN)
            parameter->ToggleMidiLearn();
        else if (controller >= 1)
            parameter->SetMidiController(controller);
    }
    m_applyingRemote = false;
}

void CMirrorLinkEnd::ApplyText(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::uint32_t ack = in.U32();
    const std::int32_t containerId = in.I32();
    const std::int32_t parameterId = in.I32();
    // Read only to step over the flags byte, so that the text after it is found.
    in.U8();
    const std::string text = in.Bytes();
    const int slot = m_slots.FindSlot(containerId, parameterId);
    // The test uses the ack in this record, not m_ack, against the number Flush stored when the
    // slot's text last went out.
    if (slot < 0 || m_sentIn[static_cast<std::size_t>(slot)] > ack)
        return;
    CParameter* parameter = m_slots.ParameterAt(slot);
    // The ids may name a parameter that is not a text, which is left alone; an equal text is not
    // set again.
    if (parameter->GetKind() != PAR_KIND_TEXT || parameter->GetText() == text)
        return;
    m_applyingRemote = true;
    parameter->SetText(text, true);
    m_applyingRemote = false;
}
