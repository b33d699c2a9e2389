/*
 * Gathers host and editor MIDI messages in one ring and plays them out to the registered receivers
 * in step with the rendered audio. Each block is opened once, by ProcessEvents or else
 * MergeQueuedEvents, with m_eventsMerged keeping the second from opening it again. DispatchEvents
 * then moves m_blockPosition on and looks only at the front of the ring, so events leave in ring
 * order and are not sorted by time. Note messages keep the held-note list up to date, and both
 * ordinary releases and the all-notes-off reset are worked out from it.
 */
#include "engine/core/events/CMidiEventListener.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CMidiControllerEventDispatcher.h"
#include "engine/core/events/CSampleRateInfo.h"

namespace
{
constexpr int kStatusNoteOff = 0x80;
constexpr int kStatusNoteOn = 0x90;
constexpr int kStatusPolyPressure = 0xA0;
constexpr int kStatusController = 0xB0;
constexpr int kStatusProgramChange = 0xC0;
constexpr int kStatusChannelPressure = 0xD0;
constexpr int kStatusPitchBend = 0xE0;
constexpr int kControllerAllNotesOff = 123;
// Editor notes are built like this host record: a 24-byte MIDI event, due at once.
constexpr int kEditorEventByteSize = 24;
// The float nearest to 1/16383: a 14-bit bend of 0x3FFF gives exactly 1.0.
constexpr float kPitchBendScale = 0x4001p-28f;
constexpr float kControllerScale = 1.0f / 127.0f;

// Plain char may be signed: status 0x90 would widen to -112 and be turned away by the range check
// in IsDispatchedStatus.
int Byte(char value)
{
    return static_cast<unsigned char>(value);
}

vst::VstMidiEvent MakeEditorEvent(int status, int note, int velocity)
{
    // Zero-initialised, so deltaFrames is 0 without being set below.
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = kEditorEventByteSize;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(note & 0x7F);
    event.midiData[2] = static_cast<char>(velocity & 0x7F);
    return event;
}
} // namespace

CMidiEventListener::CMidiEventListener(CModuleEnv* pEnv)
    : m_pEnv(pEnv), m_pDispatcher(std::make_unique<CMidiControllerEventDispatcher>(pEnv))
{
}

// Defined here because the header only forward-declares CMidiControllerEventDispatcher, and
// unique_ptr needs the complete type to delete it.
CMidiEventListener::~CMidiEventListener() = default;

// ---- Filling the ring ----------------------------------------------------------------------------------

int CMidiEventListener::ProcessEvents(const vst::VstEvents* pEvents)
{
    // Comes before m_eventsMerged is read, because the reset clears that flag; a stale true would
    // skip StartBlock.
    ApplyRequestedReset();
    // A second call for the same block adds to the first batch instead of replacing it.
    if (!m_eventsMerged)
        StartBlock();
    // Set even when the list is null, since the block has been opened and MergeQueuedEvents must
    // not open it again.
    m_eventsMerged = true;
    if (pEvents == nullptr)
        return 1;
    // The host's pointer array runs past the two entries the record declares.
    const vst::VstEvent* const* pList = pEvents->events;
    for (int i = 0; i < pEvents->numEvents; ++i)
    {
        const vst::VstEvent* pEvent = pList[i];
        if (pEvent != nullptr && IsDispatchedStatus(*pEvent))
            PushToRing(*reinterpret_cast<const vst::VstMidiEvent*>(pEvent));
    }
    return 1;
}

void CMidiEventListener::MergeQueuedEvents()
{
    ApplyRequestedReset();
    if (!m_eventsMerged)
        StartBlock();
    // Cleared on both paths, so whichever of the two calls comes next opens a new block.
    m_eventsMerged = false;
}

// After a 256-frame block, an event left at 300 gets time 0; otherwise it would sound 300 frames
// into the new block. Events held back by an all-notes-off fall are moved up the same way. At
// position 0 no frames have been delivered since the last start, so queued times still hold.
void CMidiEventListener::StartBlock()
{
    // What the last block left undispatched lay at or beyond its end: due at the start of this one.
    if (m_blockPosition > 0)
        m_ring.ForEach([](vst::VstMidiEvent& event) { event.deltaFrames = 0; });
    m_blockPosition = 0;
    MoveEditorQueueToRing();
}

void CMidiEventListener::MoveEditorQueueToRing()
{
    // Editor events have time 0 and must go in ahead of the host's: behind an event at frame 200
    // they would wait for it, as dispatch looks only at the front.
    vst::VstMidiEvent event;
    while (m_editorQueue.Pop(event))
        PushToRing(event);
}

void CMidiEventListener::PushToRing(const vst::VstMidiEvent& event)
{
    // Drops the channel, so 0x93 is handled as 0x90.
    const int kind = Byte(event.midiData[0]) & 0xF0;
    const bool noteTraffic =
        kind == kStatusNoteOn || kind == kStatusNoteOff ||
        (kind == kStatusController && (Byte(event.midiData[1]) & 0x7F) == kControllerAllNotesOff);
    if (!noteTraffic && m_ring.GetFreeCount() <= kNoteReserve)
    {
        if (CoalesceIntoRing(event))
            ++m_coalescedEvents;
        else
        {
            ++m_droppedControllerEvents;
            LogOverflowOnce(m_ringOverflowLogged,
                            "CMidiEventListener: event ring full, further events dropped");
        }
        return;
    }
    // Needs no lock because the ring is filled and drained on the audio thread, unlike the editor
    // queue.
    if (!m_ring.PushUnlocked(event))
        LogOverflowOnce(m_ringOverflowLogged, "CMidiEventListener: event ring full, further events dropped");
}

// The whole status byte is compared, so controller 7 on one channel never overwrites controller 7
// on another. Pitch bend has no number: its first data byte is the low part of the value and is
// left out of the match.
bool CMidiEventListener::CoalesceIntoRing(const vst::VstMidiEvent& event)
{
    const bool pitchBend = (Byte(event.midiData[0]) & 0xF0) == kStatusPitchBend;
    vst::VstMidiEvent* pQueued = m_ring.FindNewest(
        [&](const vst::VstMidiEvent& queued)
        {
            return queued.midiData[0] == event.midiData[0] &&
                   (pitchBend || (Byte(queued.midiData[1]) & 0x7F) == (Byte(event.midiData[1]) & 0x7F));
        });
    if (pQueued == nullptr)
        return false;
    // Only the data bytes change. The queued event keeps its place and deltaFrames, so the newer
    // value takes effect at the older time.
    pQueued->midiData[1] = event.midiData[1];
    pQueued->midiData[2] = event.midiData[2];
    return true;
}

// The ring and the editor queue each have their own flag, and neither is cleared again, so each
// logs once in the listener's life.
void CMidiEventListener::LogOverflowOnce(bool& logged, const char* text)
{
    if (logged)
        return;
    logged = true;
    m_pEnv->Log(text, true);
}

bool CMidiEventListener::IsDispatchedStatus(const vst::VstEvent& event)
{
    if (event.type != vst::kVstMidiType)
        return false;
    const int status = Byte(reinterpret_cast<const vst::VstMidiEvent&>(event).midiData[0]);
    // Below 0x80 is a data byte without a status; from 0xF0 on are system messages, which carry no
    // channel.
    if (status < kStatusNoteOff || status > 0xEF)
        return false;
    const int kind = status & 0xF0;
    // The kinds let through are those Dispatch has a case for; a new case there needs its kind
    // admitted here too.
    return kind != kStatusPolyPressure && kind != kStatusProgramChange && kind != kStatusChannelPressure;
}

void CMidiEventListener::SendNoteOn(int note, int velocity)
{
    if (CEditorMirrorSink* sink = m_pEnv->GetMirrorSink())
        sink->OnNote(true, note, velocity);
    else
        QueueEditorEvent(MakeEditorEvent(kStatusNoteOn, note, velocity));
}

void CMidiEventListener::SendNoteOff(int note)
{
    if (CEditorMirrorSink* sink = m_pEnv->GetMirrorSink())
        sink->OnNote(false, note, 0);
    else
        QueueEditorEvent(MakeEditorEvent(kStatusNoteOff, note, 0));
}

void CMidiEventListener::QueueEditorEvent(const vst::VstMidiEvent& event)
{
    if (!m_editorQueue.Push(event))
        LogOverflowOnce(m_editorOverflowLogged,
                        "CMidiEventListener: editor note queue full, further notes dropped");
}

// ---- Dispatch ------------------------------------------------------------------------------------------

int CMidiEventListener::NextEventTime()
{
    const vst::VstMidiEvent* pFront = m_ring.Front();
    return pFront != nullptr ? pFront->deltaFrames : kNoEventTime;
}

void CMidiEventListener::DispatchEvents(int frames)
{
    // A call with 0 frames still dispatches what is already due. With steps of 32 frames, an event
    // at 64 goes out in the second call.
    if (frames > 0)
        m_blockPosition += frames;
    // Comes after the position has moved: frames rendered during a fall still count, so events
    // whose time passed meanwhile go out together after the reset.
    if (!FinishAllNotesOffWhenSilent())
        return;
    while (!m_ring.IsEmpty() && m_blockPosition >= NextEventTime())
    {
        // Copied out first: a receiver may queue further events.
        const vst::VstMidiEvent event = *m_ring.Front();
        m_ring.DropFront();
        Dispatch(event);
        // What comes after an all notes off that is still falling waits for its reset.
        if (m_allNotesOffFade.IsRunning())
            return;
    }
}

void CMidiEventListener::Dispatch(const vst::VstMidiEvent& event)
{
    const int kind = Byte(event.midiData[0]) & 0xF0;
    const int data1 = Byte(event.midiData[1]) & 0x7F;
    const int data2 = Byte(event.midiData[2]) & 0x7F;
    switch (kind)
    {
    case kStatusNoteOn:
        if (data2 > 0)
        {
            DispatchNoteOn(data1, data2);
            break;
        }
        [[fallthrough]]; // velocity 0 is a note-off
    case kStatusNoteOff:
        DispatchNoteOff(data1);
        break;
    case kStatusController:
        DispatchController(data1, data2);
        break;
    case kStatusPitchBend:
        DispatchPitchBend(data1, data2);
        break;
    default:
        break;
    }
}

// Note 0 never enters the held list, which lets 0 mean "no note" in SendNoteOffToAll and
// GetHeldNote.
void CMidiEventListener::DispatchNoteOn(int note, int velocity)
{
    if (note == 0)
        return;
    // Read before the note is added, so it is true only when nothing was held.
    const bool firstNote = m_heldCount == 0;
    if (m_heldCount < kMaxHeldNotes)
    {
        m_heldNotes[m_heldCount] = static_cast<std::uint8_t>(note);
        m_heldVelocities[m_heldCount] = static_cast<std::uint8_t>(velocity);
        ++m_heldCount;
    }
    MarkSounding(note, true);
    for (int i = 0; i < m_noteListeners.GetCount(); ++i)
        m_noteListeners.Get(i)->NoteOn(note, velocity, firstNote, kMidiSourceInput);
}

void CMidiEventListener::DispatchNoteOff(int note)
{
    if (note == 0)
        return;
    // Searches from the oldest entry, so a key held twice loses its earlier press first.
    int position = 0;
    while (position < m_heldCount && m_heldNotes[position] != note)
        ++position;
    // A release without a held note ends here, for example one that arrives after AllNotesOff has
    // emptied the list.
    if (position == m_heldCount)
        return;
    // Closes the gap without changing the order, so the last entry remains the newest note.
    for (int i = position + 1; i < m_heldCount; ++i)
    {
        m_heldNotes[i - 1] = m_heldNotes[i];
        m_heldVelocities[i - 1] = m_heldVelocities[i];
    }
    // Lowered before the listeners are told: with 60, 64 and 67 held, releasing 67 reports 64 as
    // the last note.
    --m_heldCount;
    SendNoteOffToAll(note, kMidiSourceInput);
}

// Tells every note listener (or, for all-notes-off, those that did not silence themselves) that note ended,
// naming the newest note still held.
void CMidiEventListener::SendNoteOffToAll(int note, int source)
{
    MarkSounding(note, false);
    const bool stillHeld = m_heldCount > 0;
    const int lastNote = stillHeld ? m_heldNotes[m_heldCount - 1] : 0;
    const int lastVelocity = stillHeld ? m_heldVelocities[m_heldCount - 1] : 0;
    for (int i = 0; i < m_noteListeners.GetCount(); ++i)
    {
        CMidiControllable* pListener = m_noteListeners.Get(i);
        // AllNotesOff has just refreshed this flag from the listener's own answer; an ordinary
        // note-off ignores it.
        if (source == kMidiSourceAllNotesOff && pListener->GetHandlesAllNotesOff())
            continue;
        pListener->NoteOff(note, stillHeld, lastNote, lastVelocity, source);
    }
}

void CMidiEventListener::DispatchController(int controller, int value)
{
    // Kept from the dispatcher for now: ResetAllNotes passes the value on, so controller listeners
    // hear it after the notes have been released.
    if (controller == kControllerAllNotesOff)
    {
        StartAllNotesOff(value);
        return;
    }
    m_pDispatcher->SetControllerValue(controller, static_cast<float>(value) * kControllerScale);
}

void CMidiEventListener::StartAllNotesOff(int value)
{
    m_allNotesOffValue = value;
    // Nothing sounds (a host sends one to every channel, or again after a reset): no fall to wait for.
    if (m_allNotesOffFade.WasLastTickSilent())
    {
        ResetAllNotes();
        return;
    }
    m_allNotesOffFade.Start(m_pEnv->GetSampleRateInfo().GetSamplesPerMs());
}

// True lets dispatch go on, either because no fall was running or because this call has just
// completed one.
bool CMidiEventListener::FinishAllNotesOffWhenSilent()
{
    if (!m_allNotesOffFade.IsRunning())
        return true;
    if (!m_allNotesOffFade.IsSilent())
        return false;
    ResetAllNotes();
    return true;
}

void CMidiEventListener::ResetAllNotes()
{
    AllNotesOff();
    m_pDispatcher->SetControllerValue(kControllerAllNotesOff,
                                      static_cast<float>(m_allNotesOffValue) * kControllerScale);
}

void CMidiEventListener::DispatchPitchBend(int lsb, int msb)
{
    // Bytes 0x00 and 0x40 make 8192, sent as about 0.50003, so the centre position is slightly
    // above one half.
    const float value = static_cast<float>((msb << 7) | lsb) * kPitchBendScale;
    for (int i = 0; i < m_pitchBendListeners.GetCount(); ++i)
        m_pitchBendListeners.Get(i)->OnPitchBend(value);
}

void CMidiEventListener::MarkSounding(int note, bool sounding)
{
    if (note < 0 || note >= kNoteCount)
        return;
    m_sounding[note].store(sounding, std::memory_order_relaxed);
    // Raised after the flag is stored, with release order: a reader that sees the new count
    // through its acquire load also sees the flag.
    m_soundingChanges.fetch_add(1, std::memory_order_release);
}

void CMidiEventListener::AllNotesOff()
{
    // Dispatch arrives here with the block already holding this lock, so it has to be one its
    // owner can enter again.
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_allNotesOffFade.End();
    for (int note = 0; note < kNoteCount; ++note)
        m_sounding[note].store(false, std::memory_order_relaxed);
    m_soundingChanges.fetch_add(1, std::memory_order_release);
    for (int i = 0; i < m_noteListeners.GetCount(); ++i)
    {
        // All answers are collected before the first note-off below, because SendNoteOffToAll
        // reads them.
        CMidiControllable* pListener = m_noteListeners.Get(i);
        pListener->SetHandlesAllNotesOff(pListener->AllNotesOff());
    }
    while (m_heldCount > 0)
    {
        // Lowered first, so each release names the next older note: with 60, 64 and 67 held, 67
        // reports 64, 64 reports 60, and 60 reports none.
        --m_heldCount;
        SendNoteOffToAll(m_heldNotes[m_heldCount], kMidiSourceAllNotesOff);
    }
}

// ---- Registration and host state -----------------------------------------------------------------------

void CMidiEventListener::RegisterControllable(CMidiControllable* pObject, int mask, int controller)
{
    if (pObject == nullptr)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if ((mask & kRegisterNotes) != 0)
        m_noteListeners.Add(pObject);
    if ((mask & kRegisterController) != 0)
        m_pDispatcher->Register(pObject, controller);
    if ((mask & kRegisterPitchBend) != 0)
        m_pitchBendListeners.Add(pObject);
}

// Undoes only the roles in mask: an object registered for notes and pitch bend and removed with
// kRegisterNotes still receives bends.
void CMidiEventListener::UnregisterControllable(CMidiControllable* pObject, int mask)
{
    if (pObject == nullptr)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if ((mask & kRegisterNotes) != 0)
        m_noteListeners.Remove(pObject);
    if ((mask & kRegisterController) != 0)
        m_pDispatcher->Unregister(pObject);
    if ((mask & kRegisterPitchBend) != 0)
        m_pitchBendListeners.Remove(pObject);
}

void CMidiEventListener::Suspend()
{
    // Releases without a fall and leaves the ring as it is; its events go when the reset requested
    // by Resume is applied.
    AllNotesOff();
}

void CMidiEventListener::Resume()
{
    m_resetRequested.store(true, std::memory_order_release);
}

void CMidiEventListener::ApplyRequestedReset()
{
    // Reads and clears in one step, so a request made at the same moment is either taken now or
    // kept for the next call.
    if (!m_resetRequested.exchange(false, std::memory_order_acquire))
        return;
    // The editor queue is not touched, so notes waiting there still reach the ring.
    m_ring.Clear();
    m_blockPosition = 0;
    m_eventsMerged = false;
}
