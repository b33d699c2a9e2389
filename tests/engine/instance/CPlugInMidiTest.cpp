// MIDI through the plug-in's own entry points: editor notes and host events handed to processEvents, then
// processReplacing in host blocks of 512 frames at 44.1 kHz (ticks of 44 frames), heard by one receiver of
// notes, pitch bend and every controller.
//
// Each entry the receiver hears is stamped "tN": the scheduler had run N ticks. Notes and pitch bend are
// dispatched at a tick boundary just before that boundary's scheduler run, so an event at frame 100 is heard
// at the boundary at frame 132 as t2. Controller values reach their listeners inside the scheduler run of
// every tenth tick (t10, t20, ...). The tick held since construction is handed out first, so the first
// block's boundaries lie at frames 44, 88, ..., 484, and the second block starts 16 frames before the one at
// 528.

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/instance/CPlugIn.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Counts the scheduler's ticks; list 1 runs first in every tick.
class TickCounter : public CSchedulable
{
public:
    void Tick(int) override { ++m_ticks; }
    long m_ticks = 0;
};

// A host event; status kSysEx stands for a system-exclusive record instead of a MIDI one.
struct HostEvent
{
    int deltaFrames;
    int status;
    int data1;
    int data2;
};
constexpr int kSysEx = 0x100;

// An editor key; velocity 0 releases it.
struct EditorKey
{
    int note;
    int velocity;
};

struct Scenario
{
    const char* what;
    std::vector<EditorKey> editorKeys;
    std::vector<std::vector<HostEvent>> batches; // one processEvents call each, before the first block
    Log expected;
};

constexpr int kBlockFrames = 512;
constexpr int kBlocks = 3; // 1536 frames: 34 ticks, three controller periods

Log Play(const Scenario& scenario)
{
    Log log;
    miditest::RecordingControllable receiver(log, "r");
    TickCounter ticks;
    receiver.SetClock(&ticks.m_ticks);
    auto plugin = testsupport::MakePlugIn();
    EXPECT_TRUE(plugin->GetScheduler()->AddSchedulable(&ticks, kSchedRate1Ms));
    CMidiEventListener* pMidi = plugin->GetMidi();
    pMidi->RegisterControllable(&receiver,
                                CMidiEventListener::kRegisterNotes | CMidiEventListener::kRegisterController |
                                    CMidiEventListener::kRegisterPitchBend,
                                MIDI_CTL_ANY);

    for (const EditorKey& key : scenario.editorKeys)
    {
        if (key.velocity > 0)
            pMidi->SendNoteOn(key.note, key.velocity);
        else
            pMidi->SendNoteOff(key.note);
    }
    std::vector<miditest::HostEvents> batches(scenario.batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b)
    {
        for (const HostEvent& e : scenario.batches[b])
        {
            if (e.status == kSysEx)
                batches[b].SysEx(e.deltaFrames);
            else
                batches[b].Midi(e.deltaFrames, e.status, e.data1, e.data2);
        }
        EXPECT_EQ(plugin->processEvents(batches[b].Get()), 1);
    }
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    float* outputs[2] = {left.data(), right.data()};
    for (int block = 0; block < kBlocks; ++block)
        plugin->processReplacing(nullptr, outputs, kBlockFrames);

    pMidi->UnregisterControllable(&receiver, CMidiEventListener::kRegisterNotes |
                                                 CMidiEventListener::kRegisterController |
                                                 CMidiEventListener::kRegisterPitchBend);
    // The program applied at construction sets the program parameters, which write the virtual controllers
    // 128..131; what is shown here is MIDI from the host and the editor.
    log.erase(std::remove_if(
                  log.begin(), log.end(),
                  [](const std::string& line)
                  {
                      for (const char* virtualController : {"ctl 128 ", "ctl 129 ", "ctl 130 ", "ctl 131 "})
                          if (line.find(virtualController) != std::string::npos)
                              return true;
                      return false;
                  }),
              log.end());
    return log;
}
} // namespace

TEST(CPlugInMidi, HostAndEditorEventsReachTheirListenersThroughTheBlockLoop)
{
    const Scenario scenarios[] = {
        {"notes wait for the first tick boundary at or after their frame; a note beyond the block's end "
         "comes at the next block's first boundary",
         {},
         {{{0, 0x90, 60, 100},
           {44, 0x90, 64, 100},
           {45, 0x80, 60, 0},
           {100, 0x80, 64, 0},
           {600, 0x90, 67, 100}}},
         {"t0 r:on 60 100 first src0", "t0 r:on 64 100 more src0", "t1 r:off 60 held 64 100 src0",
          "t2 r:off 64 none 0 0 src0", "t11 r:on 67 100 first src0"}},
        {"velocity 0 is a note-off",
         {},
         {{{0, 0x90, 62, 90}, {10, 0x90, 62, 0}}},
         {"t0 r:on 62 90 first src0", "t0 r:off 62 none 0 0 src0"}},
        {"controllers are scaled by 1/127 and coalesced: three values of 7 in one period arrive once, with "
         "the last; a value after the period's run waits for the next",
         {},
         {{{0, 0xB0, 7, 1},
           {0, 0xB3, 10, 1},
           {0, 0xB0, 11, 64},
           {100, 0xB0, 7, 64},
           {300, 0xB0, 7, 127},
           {480, 0xB0, 7, 0}}},
         {"t10 r:ctl 7 1.00000", "t10 r:ctl 10 0.00787", "t10 r:ctl 11 0.50394", "t20 r:ctl 7 0.00000"}},
        {"pitch bend is scaled by 1/16383",
         {},
         {{{0, 0xE0, 0x00, 0x40}, {0, 0xE0, 0x7F, 0x7F}, {50, 0xE5, 0, 0}}},
         {"t0 r:bend 0.50003", "t0 r:bend 1.00000", "t1 r:bend 0.00000"}},
        {"controller 123 before anything sounds (the first tick is silent) releases the held notes at once, "
         "newest first, and is passed on as a controller",
         {},
         {{{0, 0x90, 60, 100}, {0, 0x90, 64, 90}, {60, 0xB0, 123, 0}}},
         {"t0 r:on 60 100 first src0", "t0 r:on 64 90 more src0", "t1 r:alloff",
          "t1 r:off 64 held 60 100 src1", "t1 r:off 60 none 0 0 src1", "t10 r:ctl 123 0.00000"}},
        {"controller 123 while the instance sounds (heard at t6) waits 6 ticks for its 5 ms fall to silence, "
         "and what comes after it waits with it",
         {},
         {{{0, 0x90, 60, 100}, {300, 0xB0, 123, 0}, {300, 0x90, 64, 90}, {310, 0x80, 64, 0}}},
         {"t0 r:on 60 100 first src0", "t12 r:alloff", "t12 r:off 60 none 0 0 src1",
          "t12 r:on 64 90 first src0", "t12 r:off 64 none 0 0 src0", "t20 r:ctl 123 0.00000"}},
        {"program change, aftertouch and SysEx are not dispatched",
         {},
         {{{0, 0xC0, 5, 0}, {0, 0xA0, 60, 10}, {0, 0xD0, 20, 0}, {0, kSysEx, 0, 0}, {100, 0xC1, 9, 0}}},
         {}},
        {"editor notes come before the host's events of the block",
         {{70, 90}},
         {{{0, 0x90, 50, 100}}},
         {"t0 r:on 70 90 first src0", "t0 r:on 50 100 more src0"}},
        {"editor notes in a block without host events",
         {{70, 90}, {70, 0}},
         {},
         {"t0 r:on 70 90 first src0", "t0 r:off 70 none 0 0 src0"}},
        {"two processEvents calls before one block keep both batches",
         {},
         {{{0, 0x90, 60, 100}}, {{0, 0x90, 64, 100}}},
         {"t0 r:on 60 100 first src0", "t0 r:on 64 100 more src0"}},
    };
    for (const Scenario& scenario : scenarios)
        EXPECT_EQ(Play(scenario), scenario.expected) << scenario.what;
}
