/*
 * Checks how played notes, velocities and the pitch wheel come out of the keyboard source as
 * values in 0..1. Notes enter through a voice's channel, which has to be created first, and set
 * both that voice's output and a mono value shared between voices. The wheel enters through
 * OnPitchBend, called directly or by the plug-in's MIDI object, where the keyboard registers
 * itself as a listener.
 */
#include "engine/modulation/CKeyboardModSource.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/instance/CPlugIn.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
class CKeyboardModSourceTest : public ::testing::Test
{
protected:
    float Value(int source, int voice) { return *keyboard.GetSource(source)->GetOutput(voice); }

    std::unique_ptr<CPlugIn> env = testsupport::MakePlugIn();
    // Declared after env so that it is destroyed first: it leaves the pitch bend list of env's
    // MIDI object, which must still exist then.
    CKeyboardModSource keyboard{env.get()};
};
} // namespace

TEST_F(CKeyboardModSourceTest, NoteAndVelocityPerVoiceAndOfTheLastNote)
{
    CKeyboardModSourceChannel* voice0 = keyboard.CreateChannel(0);
    CKeyboardModSourceChannel* voice1 = keyboard.CreateChannel(1);
    EXPECT_TRUE(keyboard.GetSource(CKeyboardModSource::kNote)->IsPolyphonic());
    EXPECT_FALSE(keyboard.GetSource(CKeyboardModSource::kPitch)->IsPolyphonic());

    struct Case
    {
        int note, velocity;
        float noteValue, velocityValue;
    };
    // Notes map as (note - 24) / 90, held to 0..1: 69 gives 45 / 90 = 0.5 and 10 stops at 0.
    // Velocities map as velocity / 127, so 300 stops at 1.
    const Case cases[] = {{24, 127, 0.0f, 1.0f}, {69, 64, 0.5f, 0.503937f},  {114, 1, 1.0f, 0.007874f},
                          {127, 0, 1.0f, 0.0f},  {10, 100, 0.0f, 0.787402f}, {25, 300, 0.011111f, 1.0f}};
    for (const Case& c : cases)
    {
        voice1->NoteOn(c.note, c.velocity, true, 0);
        EXPECT_NEAR(Value(CKeyboardModSource::kNote, 1), c.noteValue, 1e-6f) << c.note;
        EXPECT_NEAR(Value(CKeyboardModSource::kVelocity, 1), c.velocityValue, 1e-6f) << c.velocity;
        EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kNote), voice1->GetNote());
    }

    voice0->NoteOn(69, 64, true, 0);
    voice1->NoteOn(24, 127, true, 0);
    EXPECT_NEAR(Value(CKeyboardModSource::kNote, 0), 0.5f, 1e-6f) << "each voice keeps its own note";
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kNote), 0.0f) << "mono follows the last note";

    // A release with keys still held returns to the newest held key; without, the values stay.
    voice0->NoteOff(69, true, 114, 127, 0);
    EXPECT_EQ(voice0->GetNote(), 1.0f);
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kVelocity), 1.0f);
    voice0->NoteOff(114, false, 0, 0, 0);
    EXPECT_EQ(voice0->GetNote(), 1.0f);

    // Voice 1 still holds its note, yet resetting voice 0 also clears the shared mono velocity.
    voice0->Reset();
    EXPECT_EQ(Value(CKeyboardModSource::kNote, 0), 0.0f);
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kVelocity), 0.0f);
}

TEST_F(CKeyboardModSourceTest, PitchSourcesFollowTheWheel)
{
    EXPECT_TRUE(env->GetMidi()->GetPitchBendListeners().Contains(&keyboard));
    struct Case
    {
        float bend, pitch, up, down;
    };
    // Up and down stretch one half of the wheel to 0..1: 0.75 gives up (0.75 - 0.5) x 2 = 0.5 and
    // leaves down at 0.
    const Case cases[] = {{0.5f, 0.5f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f},
                          {1.0f, 1.0f, 1.0f, 0.0f},
                          {0.75f, 0.75f, 0.5f, 0.0f},
                          {0.25f, 0.25f, 0.0f, 0.5f}};
    for (const Case& c : cases)
    {
        keyboard.OnPitchBend(c.bend);
        EXPECT_EQ(Value(CKeyboardModSource::kPitch, 5), c.pitch) << c.bend;
        EXPECT_EQ(Value(CKeyboardModSource::kPitchUp, 5), c.up) << c.bend;
        EXPECT_EQ(Value(CKeyboardModSource::kPitchDown, 5), c.down) << c.bend;
    }
}

TEST(CKeyboardModSource, LeavesThePitchBendListWhenItGoes)
{
    auto env = testsupport::MakeEnv();
    {
        CKeyboardModSource keyboard(env.get());
        ASSERT_EQ(env->GetMidi()->GetPitchBendListeners().GetCount(), 1);
    }
    EXPECT_EQ(env->GetMidi()->GetPitchBendListeners().GetCount(), 0);
}

// The wheel reaches the sources through the instance's MIDI input.
TEST_F(CKeyboardModSourceTest, HostPitchBendReachesThePitchSources)
{
    miditest::HostEvents events;
    // Pitch bend sends its low seven bits first; 0x7F 0x7F is the top of the wheel, 0 0 the
    // bottom. The first dispatch must leave the event at 10 waiting.
    events.Midi(0, 0xE0, 0x7F, 0x7F).Midi(10, 0xE0, 0, 0);
    env->GetMidi()->ProcessEvents(events.Get());
    env->GetMidi()->DispatchEvents(5);
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kPitchUp), 1.0f);
    env->GetMidi()->DispatchEvents(10);
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kPitch), 0.0f);
    EXPECT_EQ(keyboard.GetMonoValue(CKeyboardModSource::kPitchDown), 1.0f);
}
