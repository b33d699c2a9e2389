/*
 * Runs the MIDI input functions against a fake back end, so device numbering, delivery and
 * refusals can be checked without hardware. The fixture installs the fake before a test and takes
 * it out afterwards; its three names become devices 0 to 2. A message travels from the fake's Send
 * through an opened and started handle to Received::Proc, which keeps it for the test to compare.
 * The last test needs no fixture, as it checks only how port names are shortened.
 */
#include "platform/midi/MidiInFunctions.h"
#include "platform/midi/CRtMidiInBackEnd.h"
#include "support/CFakeMidiInBackEnd.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

struct Received
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> messages; // packed data, time
    // Static, because the callback is a plain function: the pointer given to MidiInOpen comes back
    // as instance, so the Received must outlive the open handle. Messages of other kinds than Data
    // are dropped here.
    static void Proc(void* instance, MidiInMessage message, std::uint32_t data, std::uint32_t timeMs)
    {
        if (message == MidiInMessage::Data)
            static_cast<Received*>(instance)->messages.emplace_back(data, timeMs);
    }
};

class MidiInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fake.SetNames({"JACK: keys:out", "ALSA: Pads:Port 1", "JACK: keys:out"});
        SetMidiInBackEndForTests(&m_fake);
    }
    // The back end is installed by raw pointer and m_fake dies with the fixture, so the pointer is
    // cleared first.
    void TearDown() override { SetMidiInBackEndForTests(nullptr); }

    CFakeMidiInBackEnd m_fake;
};

} // namespace

TEST_F(MidiInTest, ListsOpensStartsStopsAndCloses)
{
    ASSERT_EQ(MidiInGetNumDevs(), 3);
    std::string name;
    ASSERT_TRUE(MidiInGetDevName(1, name));
    EXPECT_EQ(name, "ALSA: Pads:Port 1");
    // Ids run from 0 to the count minus one, so with three names 3 is the first one refused.
    EXPECT_FALSE(MidiInGetDevName(3, name));
    EXPECT_FALSE(MidiInGetDevName(-1, name));

    Received received;
    MidiInHandle handle = nullptr;
    ASSERT_EQ(MidiInOpen(&handle, 1, &Received::Proc, &received), kMidiInOk);
    // Open but not started: nothing is delivered.
    m_fake.Send("ALSA: Pads:Port 1", {0x90, 0x45, 0x40}, 1);
    EXPECT_TRUE(received.messages.empty());

    ASSERT_EQ(MidiInStart(handle), kMidiInOk);
    m_fake.Send("ALSA: Pads:Port 1", {0x90, 0x45, 0x40}, 12);
    m_fake.Send("ALSA: Pads:Port 1", {0xC3, 0x07}, 13);
    m_fake.Send("JACK: keys:out", {0x80, 0x45, 0x40}, 14); // another input
    ASSERT_EQ(received.messages.size(), 2u);
    // The status byte is lowest: 0x90 | 0x45 << 8 | 0x40 << 16 = 0x404590. The two-byte message
    // leaves the upper half zero.
    EXPECT_EQ(received.messages[0], std::make_pair(0x404590u, 12u));
    EXPECT_EQ(received.messages[1], std::make_pair(0x07C3u, 13u));

    ASSERT_EQ(MidiInStop(handle), kMidiInOk);
    m_fake.Send("ALSA: Pads:Port 1", {0x80, 0x45, 0x40}, 20);
    EXPECT_EQ(received.messages.size(), 2u);

    EXPECT_EQ(m_fake.OpenPorts(), 1);
    ASSERT_EQ(MidiInClose(handle), kMidiInOk);
    EXPECT_EQ(m_fake.OpenPorts(), 0);
}

TEST_F(MidiInTest, BadIdsHandlesAndVanishedInputsAreRefused)
{
    Received received;
    MidiInHandle handle = nullptr;
    EXPECT_EQ(MidiInOpen(&handle, 3, &Received::Proc, &received), kMidiInBadDeviceId);
    EXPECT_EQ(MidiInOpen(nullptr, 0, &Received::Proc, &received), kMidiInBadParameter);
    EXPECT_EQ(MidiInOpen(&handle, 0, nullptr, &received), kMidiInBadParameter);
    EXPECT_EQ(MidiInStart(nullptr), kMidiInInvalidHandle);
    EXPECT_EQ(MidiInStop(nullptr), kMidiInInvalidHandle);
    EXPECT_EQ(MidiInClose(nullptr), kMidiInInvalidHandle);
    // None of the refused opens may have stored a handle.
    EXPECT_EQ(handle, nullptr);
}

// The ALSA sequencer numbers its clients anew at each start; names without those numbers survive in a
// host's settings.
TEST(CRtMidiInBackEnd, AlsaNamesLoseTheirSequencerNumbers)
{
    // The cut needs a space, digits, a colon and digits at the very end. "Port 1" lacks the colon
    // and "Port 1a:2" has a letter among the digits, so both stay whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"USB Keys:USB Keys MIDI 1 24:0", "USB Keys:USB Keys MIDI 1"},
        {"Synth:Port 128:12", "Synth:Port"},
        {"NoNumbers", "NoNumbers"},
        {"Port 1", "Port 1"},
        {"Port :5", "Port :5"},
        {"Port 5:", "Port 5:"},
        {"Port 1a:2", "Port 1a:2"},
    };
    for (const auto& [rtMidiName, stable] : cases)
        EXPECT_EQ(CRtMidiInBackEnd::StableAlsaName(rtMidiName), stable) << rtMidiName;
}
