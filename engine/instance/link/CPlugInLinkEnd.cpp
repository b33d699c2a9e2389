/*
 * Applies the editor's records to the plug-in and reports the plug-in's own changes by comparing
 * its present state with a remembered one. OnRecord changes the plug-in and notes the record's
 * sequence in m_handled, but leaves the m_sent members alone, apart from the chunk read count.
 * Poll compares each of those members with the plug-in, writes the differences with m_handled as
 * the ack, and updates them. TakeSnapshot sets them without writing, and SendFullState uses it
 * after the state record, so one of these two should come before the first Poll if the editor is
 * not to be sent everything that differs from the initial values.
 */
#include "engine/instance/link/CPlugInLinkEnd.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CStreamable.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/EditorLinkValues.h"
#include "engine/voice/recorder/CAudioRecorder.h"

#include <wx/mstream.h>

using editorlink::EKind;

// m_identity and the sizes of m_sent and m_sentController are worked out from m_slots, so m_slots
// must stay declared before them in the class: members are initialised in declaration order.
CPlugInLinkEnd::CPlugInLinkEnd(CAEEnv& plugIn)
    : m_plugIn(plugIn), m_ui(&plugIn), m_slots(*plugIn.GetParamContainerMgr()),
      m_identity(editorlink::IdentityOf(plugIn, m_slots)),
      m_sent(static_cast<std::size_t>(m_slots.GetSlotCount()), 0.0f),
      m_sentController(static_cast<std::size_t>(m_slots.GetSlotCount()), PAR_MIDI_NONE)
{
    // The kind of a slot is looked up once here. From then on entry i of m_sentText belongs to the
    // slot in entry i of m_textSlots.
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
        if (m_slots.ParameterAt(slot)->GetKind() == PAR_KIND_TEXT)
            m_textSlots.push_back(slot);
    m_sentText.resize(m_textSlots.size());
    m_plugIn.SetUiServices(&m_ui);
}

// The instance holds a pointer to m_ui, a member of this object, so it has to be withdrawn before
// the members are destroyed.
CPlugInLinkEnd::~CPlugInLinkEnd()
{
    m_plugIn.SetUiServices(nullptr); // back to the instance's own answers
}

// An edit handed over by SetParameterFromEditor may still wait for a block. The peek finds such a
// value first; with GetValue alone a poll could report the old value right after the editor
// changed it.
float CPlugInLinkEnd::ValueAsItWillBe(int slot) const
{
    const CParameter* parameter = m_slots.ParameterAt(slot);
    float value = 0.0f;
    return m_plugIn.PeekParameterFromEditor(parameter, value) ? value : parameter->GetValue();
}

CAudioRecorder* CPlugInLinkEnd::Recorder() const
{
    // The link is made with the base type, and just a CPlugIn has a recorder. For another kind of
    // instance the result is null, which the callers test.
    auto* plugIn = dynamic_cast<CPlugIn*>(&m_plugIn);
    return plugIn != nullptr ? &plugIn->GetRecorder() : nullptr;
}

void CPlugInLinkEnd::ReadHostTempo(double& bpm, int& numerator, int& denominator) const
{
    // What the audio thread published at its last block: no lock, and nothing asked of the host here.
    const CSynchronizer* sync = m_plugIn.GetSync();
    bpm = sync != nullptr ? sync->GetHostTempo() : 0.0;
    // These defaults equal the initial m_sent time signature, so an instance without a
    // synchronizer shows no change of time.
    numerator = 4;
    denominator = 4;
    if (sync != nullptr)
        sync->GetHostTimeSignature(numerator, denominator);
}

// Covers what Poll compares, but leaves m_recorderAnswerDue and the messages waiting in m_ui as
// they are: an answer or message still due goes out with the next poll.
void CPlugInLinkEnd::TakeSnapshot()
{
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        m_sent[static_cast<std::size_t>(slot)] = ValueAsItWillBe(slot);
        m_sentController[static_cast<std::size_t>(slot)] = m_slots.ParameterAt(slot)->GetMidiController();
    }
    for (std::size_t i = 0; i < m_textSlots.size(); ++i)
        m_sentText[i] = m_slots.ParameterAt(m_textSlots[i])->GetText();
    CProgramMgr& programs = *m_plugIn.GetProgramMgr();
    m_sentProgram = programs.GetCurProgram();
    // The name is read for the program number just stored, so that number and name describe the
    // same program.
    m_sentName = programs.GetProgramName(m_sentProgram);
    m_sentChunkReads = m_plugIn.GetChunkReadCount();
    m_sentRateHz = m_plugIn.GetSampleRateInForce();
    ReadHostTempo(m_sentTempoBpm, m_sentTimeSigNumerator, m_sentTimeSigDenominator);
    const CAudioRecorder* recorder = Recorder();
    m_sentRecording = recorder != nullptr && recorder->IsRecording();
}

bool CPlugInLinkEnd::SendFullState(CEditorLinkWriter& writer, const editorlink::HostTime& time)
{
    return SendFullState(writer, editorlink::CaptureFullState(m_plugIn, time, m_handled));
}

bool CPlugInLinkEnd::SendFullState(CEditorLinkWriter& writer, editorlink::FullState state)
{
    // The state may have been captured before further records were applied, so the ack it came
    // with can be too old.
    state.ack = m_handled;
    // Leaving before the snapshot keeps the m_sent members at what the editor really has, so later
    // polls still find the right differences.
    if (!editorlink::WriteFullState(writer, state))
        return false;
    // Everything the editor now has: the state, then the live values below.
    TakeSnapshot();
    // The plug-in may have changed program since the capture. With 3 in the state and 5 now
    // current, 3 is kept here, and the next poll sees 5 and sends it.
    m_sentProgram = state.program;
    // The host's time as the state told it (the host's answer on its own thread may differ from what the
    // blocks heard): the next poll sends the blocks' tempo when it is another.
    const bool stateHasTempo = (state.timeFlags & static_cast<std::uint32_t>(vst::kVstTempoValid)) != 0;
    // A state without a valid tempo leaves 0.0 here; once the blocks have heard 120, the next poll
    // finds 120 against 0 and sends it.
    m_sentTempoBpm = stateHasTempo ? state.tempoBpm : 0.0;
    m_sentTimeSigNumerator = stateHasTempo ? state.timeSignatureNumerator : 4;
    m_sentTimeSigDenominator = stateHasTempo ? state.timeSignatureDenominator : 4;
    std::vector<editorlink::SlotValue> values;
    values.reserve(m_sent.size());
    // The values come from the snapshot and are not read again, so what is written is exactly what
    // later polls compare with. A value that moves in between is found by the next poll.
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
        values.push_back({slot, m_sent[static_cast<std::size_t>(slot)], 0});
    editorlink::WriteValues(writer, m_handled, m_slots, values);
    return true;
}

// Each case must read the payload's fields in the order in which they were written, since the
// reader only moves forward.
void CPlugInLinkEnd::OnRecord(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    switch (record.kind)
    {
    case EKind::kValues:
    {
        // ReadValues fills this in, but nothing here uses it: the edits are applied in whatever
        // state the plug-in is.
        std::uint32_t ack = 0;
        for (const editorlink::SlotValue& value : editorlink::ReadValues(record, m_slots, ack, m_unknown))
            m_plugIn.SetParameterFromEditor(m_slots.ParameterAt(value.slot), value.value,
                                            (value.flags & editorlink::kMarksProgramChanged) != 0);
        break;
    }
    case EKind::kProgram:
        // The editor selected it; its preset field is empty, the plug-in's bank holds the program.
        m_plugIn.setProgram(in.I32());
        break;
    case EKind::kProgramName:
    {
        const std::int32_t index = in.I32();
        const std::string name = in.Bytes();
        CProgramMgr& programs = *m_plugIn.GetProgramMgr();
        // A rename marks the program changed: the name it has already is no rename.
        if (programs.GetProgramName(index) != name)
            programs.SetProgramNameIfCurrent(index, name);
        break;
    }
    case EKind::kChunk:
    {
        const bool isPreset = in.U8() != 0;
        const std::string chunk = in.Bytes();
        // Example: with 7 reads sent and 7 before, a count of 8 afterwards is this read alone, and
        // the mark moves to 8. Had the host's read already made it 7 while 6 was sent, or did the
        // count reach 9, the mark stays and the next poll sends the bank.
        const unsigned before = m_plugIn.GetChunkReadCount();
        m_plugIn.ReadChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), isPreset);
        // The editor has this bank already: only a read made meanwhile by someone else goes to it.
        if (m_sentChunkReads == before && m_plugIn.GetChunkReadCount() == before + 1)
            m_sentChunkReads = before + 1;
        break;
    }
    case EKind::kMidiRequest:
    {
        const std::int32_t containerId = in.I32();
        const std::int32_t parameterId = in.I32();
        const auto request = static_cast<CModuleEnv::EMidiRequest>(in.U8());
        const int slot = m_slots.FindSlot(containerId, parameterId);
        // Ids that name no parameter are counted and the record is passed over; it is still
        // acknowledged below.
        if (slot < 0)
            ++m_unknown;
        else
            m_plugIn.RequestMidiFromEditor(m_slots.ParameterAt(slot), request);
        break;
    }
    case EKind::kNote:
    {
        const bool on = in.U8() != 0;
        const int note = in.U8();
        // Read for both directions, but a note-off passes on the note number alone.
        const int velocity = in.U8();
        // The editor's keyboard queue: the next block plays it.
        if (on)
            m_plugIn.GetMidi()->SendNoteOn(note, velocity);
        else
            m_plugIn.GetMidi()->SendNoteOff(note);
        break;
    }
    case EKind::kText:
        ApplyText(record);
        break;
    case EKind::kModuleStream:
        ApplyModuleStream(record);
        break;
    case EKind::kRecorder:
        ApplyRecorder(record);
        break;
    // Other kinds change nothing, yet their sequence is still stored below, so the ack moves past
    // them.
    default:
        break;
    }
    // The snapshot stays as it was: the next poll confirms what the plug-in really holds now.
    m_handled = record.sequence;
}

void CPlugInLinkEnd::ApplyText(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    in.U32(); // ack: the plug-in sends no texts the editor could be behind
    const std::int32_t containerId = in.I32();
    const std::int32_t parameterId = in.I32();
    // This byte is not used here, but it must be read so that the text starts at the right place.
    in.U8();
    const std::string text = in.Bytes();
    const int slot = m_slots.FindSlot(containerId, parameterId);
    CParameter* parameter = slot >= 0 ? m_slots.ParameterAt(slot) : nullptr;
    // Ids of a parameter of another kind count as unknown too, so SetText is called on text
    // parameters only.
    if (parameter == nullptr || parameter->GetKind() != PAR_KIND_TEXT)
    {
        ++m_unknown;
        return;
    }
    // Its container may rebuild what blocks read from it: no block runs meanwhile.
    const CAEEnv::EngineHold hold(m_plugIn);
    // The hold comes first and the lock second, as in ApplyModuleStream, and they are released in
    // reverse. Keep the same order in both.
    wxCriticalSectionLocker lock(m_plugIn.GetProgramLock());
    parameter->SetText(text, true);
}

void CPlugInLinkEnd::ApplyModuleStream(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const std::int32_t containerId = in.I32();
    const std::int32_t parameterId = in.I32();
    // Kept for the SetValue call at the end, which must come after the object has its new
    // contents.
    const bool marksChanged = (in.U8() & editorlink::kMarksProgramChanged) != 0;
    const std::string bytes = in.Bytes();
    const int slot = m_slots.FindSlot(containerId, parameterId);
    CParameter* parameter = slot >= 0 ? m_slots.ParameterAt(slot) : nullptr;
    CStreamable* object = parameter != nullptr ? parameter->GetStreamablePtr() : nullptr;
    // Null for unknown ids and also for a parameter that has no streamable object; both are
    // counted the same way.
    if (object == nullptr)
    {
        ++m_unknown;
        return;
    }
    // As a module data load writes it: blocks read the object, so none runs meanwhile.
    const CAEEnv::EngineHold hold(m_plugIn);
    wxCriticalSectionLocker lock(m_plugIn.GetProgramLock());
    // An empty stream means going back to the reset state; it is not handed to ReadFromStream as
    // zero bytes.
    if (bytes.empty())
        object->Reset();
    else
    {
        // The stream reads straight from the buffer of bytes without owning it, so that string
        // must live until the read is over.
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        object->ReadFromStream(stream);
    }
    // The change notification a program load gives: the module re-derives its state from the object.
    parameter->SetValue(0.0f, PAR_MIDI_KEEP, true, marksChanged);
}

void CPlugInLinkEnd::ApplyRecorder(const EditorLinkRecord& record)
{
    CEditorLinkPayload in(record.payload);
    const bool start = in.U8() != 0;
    const bool waitForSound = in.U8() != 0;
    const std::string path = in.Bytes();
    CAudioRecorder* recorder = Recorder();
    // Without a recorder the request ends here, and no answer is marked as due.
    if (recorder == nullptr)
        return;
    // When a start fails, the recorder was idle before and is idle after, so comparing states
    // would show nothing. The flag set below makes the poll send a 0 all the same.
    if (start)
        recorder->StartFile(path, waitForSound);
    else
        recorder->Stop();
    // The editor took its request for done: the next poll tells it how it went, even when nothing changed.
    m_recorderAnswerDue = true;
}

// Collects all differences first and writes afterwards, because the form of the output depends on
// whether anything but values changed. The m_sent members are updated while collecting, so each
// difference is reported by one poll.
void CPlugInLinkEnd::Poll(CEditorLinkWriter& writer)
{
    const std::uint32_t ack = m_handled;
    std::vector<editorlink::SlotValue> changed;
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const float value = ValueAsItWillBe(slot);
        float& sent = m_sent[static_cast<std::size_t>(slot)];
        // The comparison is exact, so even the smallest step is sent. A slot that went from 0.2 to
        // 0.7 and back between two polls is not sent at all.
        if (value != sent)
        {
            changed.push_back({slot, value, 0});
            sent = value;
        }
    }

    CProgramMgr& programs = *m_plugIn.GetProgramMgr();
    const unsigned chunkReads = m_plugIn.GetChunkReadCount();
    // Several reads between two polls lead to one bank, the one held now.
    const bool bankRead = chunkReads != m_sentChunkReads;
    std::string bank;
    if (bankRead)
    {
        void* data = nullptr;
        const vst::int32 size = m_plugIn.getChunk(&data, false);
        if (size > 0)
            bank.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        // Stores the count taken before getChunk. A chunk read while the bank was being collected
        // raises the count further, and the next poll sends the bank again.
        m_sentChunkReads = chunkReads;
    }
    const int program = programs.GetCurProgram();
    const bool programChanged = program != m_sentProgram;
    m_sentProgram = program;
    std::string name = programs.GetProgramName(program);
    // Compares the current program's name with the last one sent, so a switch to a program with
    // another name sends the name too, and a switch between two programs of equal name does not.
    const bool nameChanged = name != m_sentName;
    m_sentName = name;

    std::vector<int> controllerSlots;
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const int controller = m_slots.ParameterAt(slot)->GetMidiController();
        int& sent = m_sentController[static_cast<std::size_t>(slot)];
        if (controller != sent)
        {
            controllerSlots.push_back(slot);
            sent = controller;
        }
    }
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < m_textSlots.size(); ++i)
    {
        std::string text = m_slots.ParameterAt(m_textSlots[i])->GetText();
        if (text != m_sentText[i])
        {
            texts.push_back(i);
            m_sentText[i] = std::move(text);
        }
    }
    CAudioRecorder* recorder = Recorder();
    if (recorder != nullptr)
        recorder->Idle(); // the editor's timer does this in-process: a recording that ended is collected
    const bool recording = recorder != nullptr && recorder->IsRecording();
    // The second condition covers a request from the editor that left the recording state as it
    // was.
    const bool recorderChanged = recording != m_sentRecording || m_recorderAnswerDue;
    m_recorderAnswerDue = false;
    m_sentRecording = recording;

    const float rateHz = m_plugIn.GetSampleRateInForce();
    double tempoBpm = 0.0;
    int numerator = 4;
    int denominator = 4;
    ReadHostTempo(tempoBpm, numerator, denominator);
    const bool timeChanged = rateHz != m_sentRateHz || tempoBpm != m_sentTempoBpm ||
                             numerator != m_sentTimeSigNumerator || denominator != m_sentTimeSigDenominator;
    m_sentRateHz = rateHz;
    m_sentTempoBpm = tempoBpm;
    m_sentTimeSigNumerator = numerator;
    m_sentTimeSigDenominator = denominator;

    // Taken before the decision below, so that a waiting message alone is enough to leave the
    // short path.
    const std::vector<CLinkMessageUi::Message> messages = m_ui.TakeMessages();

    const bool others = bankRead || programChanged || nameChanged || !controllerSlots.empty() ||
                        !texts.empty() || recorderChanged || timeChanged || !messages.empty();
    // When only values can have changed, a single call does: WriteValues is given the ack itself
    // and needs no empty record in front.
    if (!others)
    {
        editorlink::WriteValues(writer, ack, m_slots, changed);
        return;
    }
    // The records after it carry its ack: an empty Values record when no value changed.
    writer.Begin(EKind::kValues);
    writer.PutU32(ack);
    writer.PutU32(0);
    writer.End();
    // Bank, program and name go before the changed values, as the state does in SendFullState, so
    // live values that the bank does not hold are not followed by an older copy of them.
    if (bankRead && !bank.empty())
    {
        writer.Begin(EKind::kBank);
        writer.PutI32(program);
        writer.PutBytes(bank);
        if (!writer.End())
            m_plugIn.LogF(false, "CPlugInLinkEnd::Poll() a bank of %zu bytes is larger than the link carries",
                          bank.size());
    }
    // Left out after a chunk read, since the Bank record has a field for the program number.
    if (programChanged && !bankRead)
    {
        writer.Begin(EKind::kProgram);
        writer.PutI32(program);
        writer.PutU8(programs.IsDirty() ? 1 : 0);
        writer.PutBytes(std::string());
        writer.End();
    }
    if (nameChanged)
    {
        writer.Begin(EKind::kProgramName);
        writer.PutI32(program);
        writer.PutBytes(name);
        writer.End();
    }
    editorlink::WriteValues(writer, ack, m_slots, changed);
    if (!controllerSlots.empty())
    {
        writer.Begin(EKind::kMidiState);
        writer.PutU32(static_cast<std::uint32_t>(controllerSlots.size()));
        for (const int slot : controllerSlots)
        {
            const CParameter* parameter = m_slots.ParameterAt(slot);
            // Ids go over the link, not the slot number, as they do for texts.
            writer.PutI32(parameter->GetContainer()->GetId());
            writer.PutI32(parameter->GetId());
            // The controller is the one stored while collecting. Reading it again could send a
            // binding that the next poll then compares with an older one.
            writer.PutI32(m_sentController[static_cast<std::size_t>(slot)]);
        }
        writer.End();
    }
    for (const std::size_t i : texts)
    {
        const CParameter* parameter = m_slots.ParameterAt(m_textSlots[i]);
        writer.Begin(EKind::kText);
        writer.PutU32(ack);
        writer.PutI32(parameter->GetContainer()->GetId());
        writer.PutI32(parameter->GetId());
        writer.PutU8(0);
        writer.PutBytes(m_sentText[i]);
        writer.End();
    }
    if (timeChanged)
    {
        // Until a block has heard the host's tempo the record carries the rate alone (flags 0): the editor
        // keeps the tempo it has.
        editorlink::HostTime time;
        time.sampleRate = rateHz;
        // A rate change to 48000 before any tempo was heard is sent with the default tempo fields
        // and no valid flags.
        if (tempoBpm > 0.0)
        {
            time.tempo = tempoBpm;
            time.numerator = numerator;
            time.denominator = denominator;
            time.flags = vst::kVstTempoValid | vst::kVstTimeSigValid;
        }
        writer.Begin(EKind::kHostTime);
        editorlink::PutHostTime(writer, time);
        writer.End();
    }
    if (recorderChanged)
    {
        // This is the state read after Idle, so a recording that Idle has just collected is
        // already reported as ended.
        writer.Begin(EKind::kRecorderState);
        writer.PutU8(recording ? 1 : 0);
        writer.End();
    }
    for (const CLinkMessageUi::Message& message : messages)
    {
        // As the instance's message box would show it; a text longer than a record's field is cut.
        writer.Begin(EKind::kUiMessage);
        writer.PutI32(message.style);
        writer.PutBytes(message.caption.substr(0, editorlink::kMaxTextBytes));
        writer.PutBytes(message.text.substr(0, editorlink::kMaxTextBytes));
        writer.End();
    }
}
