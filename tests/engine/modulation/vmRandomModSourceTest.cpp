#include "engine/modulation/vmRandomModSource.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/instance/CPlugIn.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The value a reader starting at `startIndex` with `stride` gives at its n-th draw (n from 1).
float Expected(const CNoise& noise, int startIndex, int stride, int n)
{
    const int start = (startIndex & 0xFF) * noise.GetTickLength();
    const long long position =
        (static_cast<long long>(start) + static_cast<long long>(n) * stride) % noise.GetLength();
    return (noise.GetBuffer()[position] + 1.0f) * 0.5f;
}
} // namespace

// Each draw moves the channel's reader stride values on from its documented start: number x 111 + voice
// for a voice, number x 111 + 111 for the mono value.
TEST(vmRandomModSource, DrawsFromTheDocumentedNoisePositions)
{
    auto env = testsupport::MakePlugIn();
    const CNoise& noise = *env->GetNoise();
    vmRandomModSource random(env.get(), 143);
    vmRandomModSourceChannel* voice5 = random.CreateChannel(5);
    EXPECT_TRUE(random.IsPolyphonic());
    EXPECT_EQ(random.GetOutput(5), voice5->GetValuePtr());
    EXPECT_EQ(voice5->GetValue(), 0.0f) << "nothing drawn yet";

    const int voiceStart = 143 * 111 + 5;
    const int monoStart = 143 * 111 + 111;
    EXPECT_NE(voice5->GetReader().stride, random.GetMonoState().GetReader().stride);
    std::vector<float> voiceValues;
    for (int n = 1; n <= 4; ++n)
    {
        voice5->Next();
        EXPECT_EQ(voice5->GetValue(), Expected(noise, voiceStart, voice5->GetReader().stride, n)) << n;
        random.NoteOn(60, 100, true, 0);
        EXPECT_EQ(*random.GetMonoOutput(),
                  Expected(noise, monoStart, random.GetMonoState().GetReader().stride, n))
            << n;
        EXPECT_GE(voice5->GetValue(), 0.0f);
        EXPECT_LE(voice5->GetValue(), 1.0f);
        voiceValues.push_back(voice5->GetValue());
    }
    EXPECT_NE(voiceValues[0], voiceValues[1]) << "a new value per note";

    voice5->Reset();
    EXPECT_EQ(voice5->GetValue(), 0.0f);
}

TEST(vmRandomModSource, AllNotesOffClearsTheMonoValueUntilTheNextNote)
{
    auto env = testsupport::MakePlugIn();
    vmRandomModSource random(env.get(), 141);
    EXPECT_TRUE(env->GetMidi()->GetNoteListeners().Contains(&random));
    random.NoteOn(60, 100, true, 0);
    ASSERT_NE(*random.GetMonoOutput(), 0.0f);
    env->GetMidi()->AllNotesOff();
    EXPECT_EQ(*random.GetMonoOutput(), 0.0f);
    random.NoteOn(62, 100, true, 0);
    EXPECT_NE(*random.GetMonoOutput(), 0.0f);
}

// Draws keep inside the buffer across its end, also after the buffer was rebuilt for a new rate.
TEST(vmRandomModSource, DrawsWrapAndFollowARebuiltBuffer)
{
    auto env = testsupport::MakePlugIn();
    vmRandomModSource random(env.get(), 145);
    vmRandomModSourceChannel* channel = random.CreateChannel(15);
    const CNoise& noise = *env->GetNoise();
    for (int i = 0; i < noise.GetLength(); ++i)
        channel->Next();
    EXPECT_LT(channel->GetReader().position, noise.GetLength());
    testsupport::ApplySampleRate(*env, 96000.0f);
    channel->Next();
    EXPECT_EQ(channel->GetReader().generation, 96000);
    EXPECT_EQ(channel->GetValue(), Expected(noise, 145 * 111 + 15, channel->GetReader().stride, 1));
}

// Host notes reach the source through the instance's MIDI input: each note on draws, note offs do not.
TEST(vmRandomModSource, HostNotesDrawTheMonoValue)
{
    auto env = testsupport::MakePlugIn();
    vmRandomModSource random(env.get(), 142);
    miditest::HostEvents events;
    events.Midi(0, 0x90, 60, 100).Midi(10, 0x80, 60, 0).Midi(20, 0x90, 62, 100);
    env->GetMidi()->ProcessEvents(events.Get());
    env->GetMidi()->DispatchEvents(5);
    const float first = *random.GetMonoOutput();
    EXPECT_EQ(first,
              Expected(*env->GetNoise(), 142 * 111 + 111, random.GetMonoState().GetReader().stride, 1));
    env->GetMidi()->DispatchEvents(10);
    EXPECT_EQ(*random.GetMonoOutput(), first) << "a note off draws nothing";
    env->GetMidi()->DispatchEvents(10);
    EXPECT_EQ(*random.GetMonoOutput(),
              Expected(*env->GetNoise(), 142 * 111 + 111, random.GetMonoState().GetReader().stride, 2));
}
