/*
 * Checks the descriptor that MakeVirmolDescriptor builds: how it answers capability queries, and
 * that a copy keeps its own values.
 */
#include "engine/instance/CPlugInDescriptor.h"

#include <gtest/gtest.h>

TEST(CPlugInDescriptor, CanDoAnswersOnlyTheExactCapabilityStrings)
{
    const CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    struct Case
    {
        const char* capability;
        int answer;
    };
    // Matching is exact: a capital first letter or a trailing space already turns 1 into -1, and
    // null must get -1 too.
    const Case cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"ReceiveVstMidiEvent", -1},
        {"receiveVstMidiEvent ", -1},
        {"sendVstMidiEvent", -1},
        {"sendVstEvents", -1},
        {"receiveVstTimeInfo", -1},
        {"bypass", -1},
        {"", -1},
        {nullptr, -1},
        {"sizeWindow", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descriptor.CanDo(c.capability), c.answer) << (c.capability ? c.capability : "(null)");
}

TEST(CPlugInDescriptor, CopyIsIndependentOfTheOriginal)
{
    CPlugInDescriptor original = MakeVirmolDescriptor();
    const CPlugInDescriptor copy(original);
    // Both changes come after the copy, so state shared with the original would show up below as
    // "Changed" and 1.
    original.m_productString = "Changed";
    original.SetCanDo("bypass", 1);
    EXPECT_EQ(copy.m_productString, "Virmol");
    EXPECT_EQ(copy.CanDo("bypass"), -1);
    EXPECT_EQ(copy.m_uniqueId, 0x4D7E6D73);
    EXPECT_EQ(copy.m_version, 111);
}
