// The environment's MIDI, tempo and signal-flow services: built and deleted in their fixed, logged order,
// and wired to the host calls (processEvents, suspend, resume).

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/signal/CSignalFlowMgr.h"
#include "engine/core/events/CSynchronizer.h"

#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CAEEnvEventServices, BuiltAndDeletedInTheirLoggedOrder)
{
    auto pEnv = miditest::MakeInstance(true);
    ASSERT_NE(pEnv->GetMidi(), nullptr);
    ASSERT_NE(pEnv->GetSync(), nullptr);
    ASSERT_NE(pEnv->GetSignalFlowMgr(), nullptr);
    // The number has to be read while the instance exists, because it selects the log to open
    // after the reset has destroyed the instance.
    const int instance = pEnv->GetInstanceNumber();
    pEnv.reset();

    const std::string log = miditest::ReadInstanceLog(instance);
    const std::vector<std::string> inOrder = {
        "CAEEnv::CAEEnv() CScheduler ok",
        "CAEEnv::CAEEnv() CSynchronizer ok",
        "CAEEnv::CAEEnv() CMidiEventListener ok",
        "CAEEnv::CAEEnv() CSignalFlowMgr ok",
        "CAEEnv::CAEEnv() 3",
        "CAEEnv::~CAEEnv() delete m_pMidi ok",
        "CAEEnv::~CAEEnv() delete m_pSync ok",
        "CAEEnv::~CAEEnv() delete m_pSched ok",
        "CAEEnv::~CAEEnv() delete m_pSignalFlowMgr ok",
        "CAEEnv::~CAEEnv() ok",
    };
    // Each search starts where the previous line was found, so a line that occurs only earlier in
    // the log fails. Other log lines may stand between the expected ones.
    std::size_t at = 0;
    for (const std::string& line : inOrder)
    {
        // The newline pins the end of the entry: "CAEEnv::CAEEnv() 3" can't match a line that goes
        // on after the 3.
        const std::size_t found = log.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

// Suspend releases the held notes; resume drops what the host sent before it.
TEST(CAEEnvEventServices, HostCallsReachTheMidiInput)
{
    auto pEnv = miditest::MakeInstance();
    std::vector<std::string> log;
    miditest::RecordingControllable receiver(log, "r");
    pEnv->GetMidi()->RegisterControllable(&receiver, CMidiEventListener::kRegisterNotes, 0);
    miditest::HostEvents events;
    // The two notes lie on either side of the first dispatch of 44 frames: 60 at frame 0 is
    // delivered, 62 at frame 300 is still waiting when suspend comes.
    events.Midi(0, 0x90, 60, 100).Midi(300, 0x90, 62, 100);
    EXPECT_EQ(pEnv->dispatcher(vst::effProcessEvents, 0, 0, events.Get(), 0.0f), 1);
    pEnv->GetMidi()->MergeQueuedEvents();
    pEnv->GetMidi()->DispatchEvents(44);
    EXPECT_EQ(log, std::vector<std::string>{"r:on 60 100 first src0"});

    pEnv->suspend();
    pEnv->resume();
    pEnv->GetMidi()->MergeQueuedEvents();
    // 400 frames would reach note 62 whether its 300 counts from the start or from frame 44, so
    // its absence from the log shows that it was dropped.
    pEnv->GetMidi()->DispatchEvents(400);
    EXPECT_EQ(log,
              (std::vector<std::string>{"r:on 60 100 first src0", "r:alloff", "r:off 60 none 0 0 src1"}));
}
