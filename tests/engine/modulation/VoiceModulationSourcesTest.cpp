// The keyboard and random sources plugged into the voices: a host note reaches the allocated voice's
// channels, and only that voice's values move.

#include "engine/core/events/CMidiEventListener.h"
#include "engine/modulation/CKeyboardModSource.h"
#include "engine/modulation/vmRandomModSource.h"
#include "engine/voice/CPolySynth.h"

#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

// Builds a synth whose modules hold one keyboard source and two random sources, then plays host
// events through the MIDI listener in slices. Each DispatchEvents call moves time forward, here to
// 5, 15 and 25, so one further event falls due per slice. Between slices the test reads two kinds
// of output: the values of the voice that took the first note, and the mono values, which follow
// the latest event on whichever voice it landed.
TEST(VoiceModulationSources, HostNotesReachTheVoicesKeyboardAndRandomChannels)
{
    auto env = testsupport::MakeEnv();
    CKeyboardModSource keyboard(env.get());
    vmRandomModSource random1(env.get(), 141);
    vmRandomModSource random2(env.get(), 142);
    CPolySynthModules modules;
    modules.pKeyboard = &keyboard;
    modules.randomSources.Add(&random1);
    modules.randomSources.Add(&random2);
    CPolySynth synth(env.get(), -1, modules);
    ASSERT_TRUE(keyboard.GetSource(CKeyboardModSource::kNote)->IsPolyphonic());
    ASSERT_TRUE(random2.IsPolyphonic());

    miditest::HostEvents events;
    events.Midi(0, 0x90, 60, 127).Midi(10, 0x90, 69, 64).Midi(20, 0x80, 60, 0);
    env->GetMidi()->ProcessEvents(events.Get());
    env->GetMidi()->DispatchEvents(5);

    std::vector<int> sounding;
    for (int voice = 0; voice < CPolySynth::kVoiceCount; ++voice)
    {
        // The allocator picks the voice, so the test finds it by its draw: a voice without a note
        // stays at 0.
        if (*random1.GetOutput(voice) != 0.0f)
            sounding.push_back(voice);
    }
    ASSERT_EQ(sounding.size(), 1u) << "one voice drew";
    const int first = sounding[0];
    EXPECT_NE(*random2.GetOutput(first), 0.0f);
    // Note 60 reads 0.4 and note 69 reads 0.5, which tells the two notes apart in the mono checks.
    EXPECT_FLOAT_EQ(*keyboard.GetSource(CKeyboardModSource::kNote)->GetOutput(first), 0.4f);
    EXPECT_EQ(*keyboard.GetSource(CKeyboardModSource::kVelocity)->GetOutput(first), 1.0f);
    EXPECT_NE(*random1.GetMonoOutput(), 0.0f) << "the mono value draws at every MIDI note";

    const float firstDraw = *random1.GetOutput(first);
    env->GetMidi()->DispatchEvents(10);
    EXPECT_EQ(*random1.GetOutput(first), firstDraw) << "another voice took the second note";
    EXPECT_FLOAT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kNote), 0.5f) << "the last note on any voice";
    // A release hands the mono values the releasing voice's values.
    env->GetMidi()->DispatchEvents(10);
    EXPECT_FLOAT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kNote), 0.4f);

    env->GetMidi()->AllNotesOff();
    // AllNotesOff returns the voice's channels to 0, not just the notes.
    EXPECT_EQ(*random1.GetOutput(first), 0.0f);
    EXPECT_EQ(*keyboard.GetSource(CKeyboardModSource::kNote)->GetOutput(first), 0.0f);
}
