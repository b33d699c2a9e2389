#pragma once

#include "engine/core/events/CMidiControllable.h"
#include "engine/voice/CChannel.h"

#include <atomic>
#include <memory>

class CModuleEnv;

// Pitch-wheel run modes (the global "Wheel Mode"): which voices the wheel bends.
constexpr int RUN_MODE_ANY = 0;     // every sounding voice
constexpr int RUN_MODE_NOTE_ON = 1; // voices whose key is held
constexpr int RUN_MODE_LAST = 2;    // the voice of the last note-on only

// Turns the note stream into voices: round-robin allocation with stealing, or one voice with legato; keeps
// the list of voices that must be rendered (rebuilt after every event, in voice order) and tells each voice
// whether the pitch wheel acts on it. Owns its voices. A note listener of the MIDI input.
//
// Threads: notes, all-notes-off from the MIDI input and rendering run on the audio thread inside the
// block's program lock. All-notes-off, the voice count and the blocked flag may also be changed from the
// host's or the editor's thread; those changes take the program lock, so they fall between blocks. The
// run mode is a plain atomic value read at the next rebuild of the active list.
class CChannelMgr : public CMidiControllable, public CChannelStateListener
{
public:
    static constexpr int kMaxChannels = 16;

    explicit CChannelMgr(CModuleEnv* pEnv);
    ~CChannelMgr() override;

    // Takes the voice; -1 (and the voice is deleted) when 16 are present, else its index. The voice count
    // follows the number of voices present.
    int AddChannel(std::unique_ptr<CChannel> pChannel);
    // All notes off, then count voices (1..present) take part in allocation.
    void SetChannelCount(int count);

    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    // Every present voice is reset and freed; false (nothing done) while blocked.
    bool AllNotesOff() override;
    // A voice has ended: the active list is rebuilt.
    void OnChannelStateChanged() override;

    // While set, notes, all-notes-off and the rebuild of the active list are ignored and nothing renders.
    void SetBlocked(bool blocked) { m_blocked.store(blocked, std::memory_order_release); }
    bool IsBlocked() const { return m_blocked.load(std::memory_order_acquire); }
    void SetRunMode(int mode) { m_runMode.store(mode, std::memory_order_relaxed); }
    int GetRunMode() const { return m_runMode.load(std::memory_order_relaxed); }

    // Renders every voice of the active list once, in list order, unless blocked. Audio thread.
    void ProcessActiveChannels();
    // On by default: the active voices render in groups where they can (CChannel::ProcessGroup), with the
    // result of one after the other. Off renders voice after voice; tests compare the two.
    void SetVoicesInGroups(bool inGroups) { m_voicesInGroups = inGroups; }

    int GetPresentCount() const { return m_presentCount; }
    int GetChannelCount() const { return m_channelCount; }
    int GetActiveCount() const { return m_activeCount; }
    int GetCursor() const { return m_cursor; }
    int GetLastNote() const { return m_lastNote; }
    CChannel* GetLastChannel() const { return m_pLastChannel; }
    CChannel* GetChannel(int index) const;
    CChannel* GetFirstActive() const { return m_head.GetNext(); }

private:
    // The index after index among the voices in use; a cursor left beyond them (the voice count shrank)
    // starts again at 0.
    int NextIndex(int index) const;
    CChannel* AllocateChannel();
    void NoteOffPolyphonic(int note, int source);
    void NoteOffSingle(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source);
    void UpdateActiveList();
    bool IsWheelActive(const CChannel& channel) const;

    std::unique_ptr<CChannel> m_pChannels[kMaxChannels + 1];
    CChannel m_head;
    int m_activeCount = 0;
    int m_presentCount = 0;
    int m_channelCount = 0;
    int m_cursor = 0;
    CChannel* m_pLastChannel = nullptr;
    int m_lastNote = 0;
    std::atomic<bool> m_blocked{false};
    bool m_voicesInGroups = true;
    std::atomic<int> m_runMode{RUN_MODE_ANY};
    CModuleEnv* m_pEnv;
};
