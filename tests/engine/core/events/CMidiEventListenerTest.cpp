// The MIDI input: host events and editor notes through the ring, the held-note list, all-notes-off,
// pitch bend and controller hand-over, and what happens at block boundaries and when queues overflow.

#include "engine/core/events/CMidiEventListener.h"

#include "engine/core/events/CMidiControllerEventDispatcher.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using miditest::HostEvents;
using miditest::RecordingControllable;

namespace
{
using Log = std::vector<std::string>;

class CMidiEventListenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pMidi->RegisterControllable(
            &m_receiver, CMidiEventListener::kRegisterNotes | CMidiEventListener::kRegisterPitchBend, 0);
    }

    // One host block: processEvents, the block start, then the frames delivered tick by tick.
    void RunBlock(HostEvents* pEvents, int frames, int tick = 44)
    {
        if (pEvents != nullptr)
            m_pEnv->processEvents(pEvents->Get());
        m_pMidi->MergeQueuedEvents();
        for (int done = 0; done < frames; done += tick)
            m_pMidi->DispatchEvents(std::min(tick, frames - done));
    }

    std::unique_ptr<testsupport::CTestEnv> m_pEnv = miditest::MakeInstance();
    CMidiEventListener* m_pMidi = m_pEnv->GetMidi();
    Log m_log;
    RecordingControllable m_receiver{m_log, "r"};
};
} // namespace

// A table of single-block scenarios: what the note and pitch-bend listeners hear.
TEST_F(CMidiEventListenerTest, HostEventsReachTheListeners)
{
    struct Case
    {
        const char* what;
        std::vector<std::array<int, 3>> events;
        Log expected;
    };
    const Case cases[] = {
        {"note on, then off",
         {{0x90, 60, 100}, {0x80, 60, 64}},
         {"r:on 60 100 first src0", "r:off 60 none 0 0 src0"}},
        {"velocity 0 is a note-off",
         {{0x90, 60, 100}, {0x90, 60, 0}},
         {"r:on 60 100 first src0", "r:off 60 none 0 0 src0"}},
        {"off of a note not held", {{0x80, 61, 0}}, {}},
        {"note 0 is ignored", {{0x90, 0, 100}, {0x80, 0, 0}}, {}},
        {"every channel", {{0x9F, 62, 5}}, {"r:on 62 5 first src0"}},
        {"legato back to the held note",
         {{0x90, 60, 90}, {0x90, 64, 80}, {0x80, 64, 0}, {0x80, 60, 0}},
         {"r:on 60 90 first src0", "r:on 64 80 more src0", "r:off 64 held 60 90 src0",
          "r:off 60 none 0 0 src0"}},
        {"pitch bend centre and top",
         {{0xE0, 0x00, 0x40}, {0xE3, 0x7F, 0x7F}},
         {"r:bend 0.50003", "r:bend 1.00000"}},
        {"not dispatched: pressure, program change, system",
         {{0xA0, 60, 10}, {0xC0, 5, 0}, {0xD0, 20, 0}, {0xF8, 0, 0}, {0x3C, 60, 1}},
         {}},
    };
    for (const Case& c : cases)
    {
        auto pEnv = miditest::MakeInstance();
        Log log;
        RecordingControllable receiver(log, "r");
        pEnv->GetMidi()->RegisterControllable(&receiver, 5, 0);
        HostEvents events;
        for (const auto& e : c.events)
            events.Midi(0, e[0], e[1], e[2]);
        events.SysEx(0);
        pEnv->processEvents(events.Get());
        pEnv->GetMidi()->MergeQueuedEvents();
        pEnv->GetMidi()->DispatchEvents(1);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(CMidiEventListenerTest, EventsWaitForTheTickThatReachesTheirTime)
{
    HostEvents events;
    events.Midi(100, 0x90, 60, 100);
    m_pEnv->processEvents(events.Get());
    m_pMidi->MergeQueuedEvents();
    m_pMidi->DispatchEvents(44);
    m_pMidi->DispatchEvents(44);
    EXPECT_TRUE(m_log.empty());
    m_pMidi->DispatchEvents(44);
    EXPECT_EQ(m_log, Log{"r:on 60 100 first src0"});
}

TEST_F(CMidiEventListenerTest, EditorNotesComeBeforeHostEventsOfTheSameBlock)
{
    m_pMidi->SendNoteOn(70, 90);
    HostEvents events;
    events.Midi(0, 0x90, 50, 100);
    RunBlock(&events, 44);
    m_pMidi->SendNoteOff(70);
    RunBlock(nullptr, 44);
    EXPECT_EQ(m_log, (Log{"r:on 70 90 first src0", "r:on 50 100 more src0", "r:off 70 held 50 100 src0"}));
}

TEST_F(CMidiEventListenerTest, SecondProcessEventsOfABlockKeepsTheFirstBatch)
{
    HostEvents first, second;
    first.Midi(0, 0x90, 60, 100);
    second.Midi(0, 0x90, 64, 100);
    m_pEnv->processEvents(first.Get());
    m_pEnv->processEvents(second.Get());
    RunBlock(nullptr, 44);
    EXPECT_EQ(m_log, (Log{"r:on 60 100 first src0", "r:on 64 100 more src0"}));
}

// A note-off the host dates at or beyond the block's end is not lost: it comes at the next block's start,
// whether or not the host sends events for that block.
TEST_F(CMidiEventListenerTest, EventsBeyondTheBlockEndAreCarriedIntoTheNextBlock)
{
    for (bool nextBlockHasEvents : {false, true})
    {
        m_log.clear();
        HostEvents events;
        events.Midi(0, 0x90, 60, 100).Midi(65, 0x80, 60, 0).Midi(5000, 0x90, 61, 1);
        RunBlock(&events, 64);
        EXPECT_EQ(m_log, Log{"r:on 60 100 first src0"});

        HostEvents none;
        m_log.clear();
        if (nextBlockHasEvents)
            m_pEnv->processEvents(none.Get());
        m_pMidi->MergeQueuedEvents();
        m_pMidi->DispatchEvents(1);
        EXPECT_EQ(m_log, (Log{"r:off 60 none 0 0 src0", "r:on 61 1 first src0"}));
        RunBlock(&none.Midi(0, 0x80, 61, 0), 44);
    }
}

TEST_F(CMidiEventListenerTest, ResumeDropsUndispatchedEvents)
{
    HostEvents events;
    events.Midi(500, 0x90, 60, 100);
    m_pEnv->processEvents(events.Get());
    m_pEnv->resume();
    RunBlock(nullptr, 600);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_pMidi->GetPendingEventCount(), 0);
}

// A flood of pitch bend and controllers in one block: the notes around it still get through (no key stays
// held), the last value of each controller and of the bend arrives, and only notes beyond a full ring are
// dropped, with one log line.
TEST_F(CMidiEventListenerTest, ControllerFloodNeverCrowdsOutNotes)
{
    auto pEnv = miditest::MakeInstance(true);
    CMidiEventListener* pMidi = pEnv->GetMidi();
    RecordingControllable receiver(m_log, "r");
    pMidi->RegisterControllable(
        &receiver, CMidiEventListener::kRegisterNotes | CMidiEventListener::kRegisterPitchBend, 0);
    HostEvents flood;
    flood.Midi(0, 0x90, 60, 100);
    for (int i = 0; i < 1100; ++i)
        flood.Midi(0, 0xE0, i & 0x7F, i >> 7).Midi(0, 0xB0, 1 + i % 3, i & 0x7F);
    flood.Midi(0, 0xE0, 0x00, 0x40).Midi(0, 0x80, 60, 0);
    pEnv->processEvents(flood.Get());
    pMidi->MergeQueuedEvents();
    pMidi->DispatchEvents(44);

    EXPECT_EQ(pMidi->GetHeldNoteCount(), 0);
    ASSERT_GE(m_log.size(), 3u);
    EXPECT_EQ(m_log.front(), "r:on 60 100 first src0");
    EXPECT_EQ(m_log.back(), "r:off 60 none 0 0 src0");
    EXPECT_EQ(m_log[m_log.size() - 2], "r:bend 0.50003"); // the bend back to the centre
    EXPECT_GT(pMidi->GetCoalescedEvents(), 0u);
    EXPECT_EQ(pMidi->GetDroppedHostEvents(), 0u);

    // Notes alone beyond the ring's size: the excess is dropped and logged once.
    HostEvents notes;
    for (int i = 0; i < 1100; ++i)
        notes.Midi(0, i % 2 == 0 ? 0x90 : 0x80, 1 + (i / 2) % 100, 90);
    pEnv->processEvents(notes.Get());
    pEnv->processEvents(notes.Get());
    EXPECT_EQ(pMidi->GetPendingEventCount(), CMidiEventListener::kRingCapacity - 1);
    EXPECT_EQ(pMidi->GetDroppedHostEvents(), 1100u * 2 - 1023u);

    const int instance = pEnv->GetInstanceNumber();
    pEnv.reset();
    const std::string content = miditest::ReadInstanceLog(instance);
    const std::string line = "CMidiEventListener: event ring full";
    ASSERT_NE(content.find(line), std::string::npos);
    EXPECT_EQ(content.find(line), content.rfind(line));
}

TEST_F(CMidiEventListenerTest, EditorQueueOverflowKeepsTheQueuedNotes)
{
    for (int i = 0; i < 200; ++i)
        m_pMidi->SendNoteOn(1 + i % 120, 64);
    RunBlock(nullptr, 44);
    EXPECT_EQ(m_log.size(), 127u);
    EXPECT_EQ(m_pMidi->GetDroppedEditorNotes(), 73u);
    EXPECT_EQ(m_log.front(), "r:on 1 64 first src0");
}

// All-notes-off: receivers that silence themselves get no note-offs, the others hear the held notes
// newest first, each naming the next newest as still held.
TEST_F(CMidiEventListenerTest, ControllerAllNotesOffReleasesNewestFirstAndStoresItsValue)
{
    RecordingControllable selfSilencing(m_log, "s", true);
    m_pMidi->RegisterControllable(&selfSilencing, CMidiEventListener::kRegisterNotes, 0);
    HostEvents events;
    events.Midi(0, 0x90, 60, 90).Midi(0, 0x90, 64, 80).Midi(0, 0x90, 67, 70).Midi(0, 0xB0, 123, 127);
    RunBlock(&events, 44);
    const Log tail(m_log.end() - 5, m_log.end());
    EXPECT_EQ(tail, (Log{"r:alloff", "s:alloff", "r:off 67 held 64 80 src1", "r:off 64 held 60 90 src1",
                         "r:off 60 none 0 0 src1"}));
    EXPECT_EQ(m_pMidi->GetHeldNoteCount(), 0);
    EXPECT_FLOAT_EQ(m_pMidi->GetControllerDispatcher()->GetControllerValue(123), 1.0f);
    EXPECT_TRUE(m_pMidi->GetControllerDispatcher()->IsChanged(123));
}

// Thirty keys held at once: each one's release still reaches the listeners, and suspend releases the rest.
TEST_F(CMidiEventListenerTest, NotesBeyondTwentyAreReleasedByNoteOffAndAllNotesOff)
{
    HostEvents events;
    for (int note = 40; note < 70; ++note)
        events.Midi(0, 0x90, note, 100);
    events.Midi(0, 0x80, 65, 0);
    RunBlock(&events, 44);
    EXPECT_EQ(m_log.back(), "r:off 65 held 69 100 src0");
    EXPECT_EQ(m_pMidi->GetHeldNoteCount(), 29);

    m_log.clear();
    m_pEnv->suspend();
    ASSERT_EQ(m_log.size(), 30u);
    EXPECT_EQ(m_log[1], "r:off 69 held 68 100 src1");
    EXPECT_EQ(m_log.back(), "r:off 40 none 0 0 src1");
}

TEST_F(CMidiEventListenerTest, UnregisteredReceiversHearNothing)
{
    m_pMidi->UnregisterControllable(&m_receiver, CMidiEventListener::kRegisterNotes);
    HostEvents events;
    events.Midi(0, 0x90, 60, 100).Midi(0, 0xE0, 0, 0);
    RunBlock(&events, 44);
    EXPECT_EQ(m_log, Log{"r:bend 0.00000"});
}

TEST_F(CMidiEventListenerTest, ControllerValuesAreScaledTo0To1)
{
    HostEvents events;
    events.Midi(0, 0xB0, 7, 1).Midi(0, 0xB5, 10, 127).Midi(0, 0xB0, 11, 64);
    RunBlock(&events, 44);
    CMidiControllerEventDispatcher* pDispatcher = m_pMidi->GetControllerDispatcher();
    EXPECT_FLOAT_EQ(pDispatcher->GetControllerValue(7), 0.007874016f);
    EXPECT_FLOAT_EQ(pDispatcher->GetControllerValue(10), 1.0f);
    EXPECT_FLOAT_EQ(pDispatcher->GetControllerValue(11), 64.0f / 127.0f);
    EXPECT_EQ(pDispatcher->GetChangedCount(), 3);
}
