/*
 * Drives the driver list and the ASIO* functions together through one CAsioDrivers object. The
 * fixture registers test rows, builds the list from them and makes it process-wide. A test then
 * picks a driver by name with loadDriver, and the ASIO* functions, which take no driver argument,
 * act on that current driver. Loading and initialising are separate steps: a row can load and
 * still be refused by ASIOInit, after which there is no current driver and the name has to be
 * loaded again.
 */
#include "platform/audio/CAsioDrivers.h"
#include "platform/audio/AsioFunctions.h"
#include "support/CTestAsioDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace asio;

namespace
{

// 51 characters long. The stored form keeps the first 28 and adds three dots, 31 in all, which
// leaves room for the terminating null in 32 chars.
const std::string kLongName = "A Driver Whose Name Runs Past Thirty-Two Characters";
const std::string kLongNameStored = "A Driver Whose Name Runs Pas...";

// Rows after the standard four: a working test driver, a long-named one and one that refuses init. Each
// test's list is the process-wide one; the rows go when the test ends.
class DriverListTest : public ::testing::Test
{
protected:
    // The rows are added before the CAsioDrivers object is built. They follow the standard rows 0
    // to 3, so "Test" is index 4, the long name 5 and "Refuser" 6; the tests use these numbers
    // directly, and a row inserted here shifts them.
    void SetUp() override
    {
        // The JACK row must never reach a server of the user's.
        setenv("JACK_DEFAULT_SERVER", "virmol-no-such-server", 1);
        CAsioDriverList::AddRowForTests(
            {"Test", [] { return std::make_unique<CTestAsioDriver>(TestDriverSetup{}); }});
        CAsioDriverList::AddRowForTests({kLongName, []
                                         {
                                             TestDriverSetup setup;
                                             // Differs from the row's name, so a test that reads
                                             // the current name can tell the list's entry from the
                                             // driver's own name.
                                             setup.name = "Long";
                                             return std::make_unique<CTestAsioDriver>(setup);
                                         }});
        CAsioDriverList::AddRowForTests({"Refuser", []
                                         {
                                             TestDriverSetup setup;
                                             // Affects init alone: the row is still created and
                                             // loaded like the others.
                                             setup.refuseInit = true;
                                             return std::make_unique<CTestAsioDriver>(setup);
                                         }});
        m_drivers = std::make_unique<CAsioDrivers>();
        m_drivers->MakeProcessWide();
    }
    void TearDown() override
    {
        // The list object goes before the rows it was built from. A test may already have reset
        // it, which makes this a no-op. Rows left behind would change the next test's count of
        // seven.
        m_drivers.reset();
        CAsioDriverList::ClearRowsForTests();
    }

    std::string Name(int index)
    {
        // Zeroed first, so a call that fails without writing yields an empty string beside the
        // recorded failure.
        char name[kDriverNameSize] = {};
        EXPECT_EQ(m_drivers->asioGetDriverName(index, name, sizeof(name)), 0);
        return name;
    }
    // An empty result stands for no current driver.
    std::string Current()
    {
        char name[kDriverNameSize] = {};
        return m_drivers->getCurrentDriverName(name) ? name : "";
    }

    std::unique_ptr<CAsioDrivers> m_drivers;
};

} // namespace

TEST_F(DriverListTest, OffersTheDriversInOrderWithLongNamesCut)
{
    ASSERT_EQ(m_drivers->asioGetNumDev(), 7);
    const std::string expected[] = {"JACK", "ALSA", "PulseAudio", "Null", "Test", kLongNameStored, "Refuser"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Name(i), expected[i]);
    EXPECT_EQ(kLongNameStored.size(), 31u);

    // The stored form loads again; the full name does not match it.
    EXPECT_FALSE(m_drivers->loadDriver(kLongName.c_str()));
    EXPECT_TRUE(m_drivers->loadDriver(kLongNameStored.c_str()));
    EXPECT_EQ(Current(), kLongNameStored);
    EXPECT_EQ(m_drivers->getCurrentDriverIndex(), 5);
}

TEST_F(DriverListTest, ListCallsAnswerWithTheirErrorCodes)
{
    char name[kDriverNameSize] = {};
    // Seven rows make 0 to 6 valid, so 7 is the first index past the end.
    EXPECT_EQ(m_drivers->asioGetDriverName(7, name, sizeof(name)), kDriverListNoSuchIndex);
    EXPECT_EQ(m_drivers->asioGetDriverName(-1, name, sizeof(name)), kDriverListNoSuchIndex);

    CAsioDriver* driver = nullptr;
    // Index 4 is valid, so the error can come from the null out pointer alone.
    EXPECT_EQ(m_drivers->asioOpenDriver(4, nullptr), kDriverListNoOutPointer);
    EXPECT_EQ(m_drivers->asioOpenDriver(7, &driver), kDriverListNoSuchIndex);
    EXPECT_EQ(m_drivers->asioOpenDriver(4, &driver), 0);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(m_drivers->asioOpenDriver(4, &driver), kDriverListAlreadyOpen);
    EXPECT_EQ(m_drivers->asioCloseDriver(4), 0);
    EXPECT_EQ(m_drivers->asioCloseDriver(9), kDriverListNoSuchIndex);
    // Opening works again after the close, so the refusal above was tied to the open state and not
    // to the row.
    EXPECT_EQ(m_drivers->asioOpenDriver(4, &driver), 0);
    m_drivers->asioCloseDriver(4);

    // Names match exactly: case and partial names do not load.
    EXPECT_FALSE(m_drivers->loadDriver("test"));
    EXPECT_FALSE(m_drivers->loadDriver("Tes"));
    EXPECT_FALSE(m_drivers->loadDriver(nullptr));
    EXPECT_EQ(m_drivers->getCurrentDriverIndex(), -1);
}

TEST_F(DriverListTest, AFailedOpenReopensThePreviousDriver)
{
    // The name is found but its factory returns null, so loadDriver fails at creation rather than
    // at the lookup.
    CAsioDriverList::AddRowForTests({"Unmakeable", [] { return std::unique_ptr<CAsioDriver>(); }});
    // The assignment destroys the list SetUp made process-wide, so the new one, which includes the
    // added row, has to be made process-wide in its turn.
    m_drivers = std::make_unique<CAsioDrivers>();
    m_drivers->MakeProcessWide();

    ASSERT_TRUE(m_drivers->loadDriver("Test"));
    EXPECT_FALSE(m_drivers->loadDriver("Unmakeable"));
    EXPECT_EQ(Current(), "Test");
    // The name alone could be left over; this checks that a driver object is there again too.
    EXPECT_NE(m_drivers->CurrentDriver(), nullptr);

    // An unknown name leaves the current driver alone.
    EXPECT_FALSE(m_drivers->loadDriver("Nothing"));
    EXPECT_EQ(Current(), "Test");

    // Without a previous driver, a failed open leaves none.
    m_drivers->removeCurrentDriver();
    EXPECT_FALSE(m_drivers->loadDriver("Unmakeable"));
    EXPECT_EQ(m_drivers->CurrentDriver(), nullptr);
    EXPECT_EQ(Current(), "");
}

TEST_F(DriverListTest, AsioCallsWithoutADriverGiveNotPresentAndDefaults)
{
    // Starting from 5 shows that the calls write their defaults: a zero found below cannot be the
    // variable's initial value.
    long inputs = 5, outputs = 5, minSize = 5, maxSize = 5, preferred = 5, granularity = 5, inLatency = 5,
         outLatency = 5;
    ASIOSampleRate rate = 5.0;
    ASIOSamples position = 5;
    ASIOTimeStamp stamp = 5;
    ASIOBufferInfo buffer;
    ASIOCallbacks callbacks;
    ASIOChannelInfo channel;
    ASIODriverInfo info;
    info.driverVersion = 9;

    EXPECT_EQ(ASIOInit(&info), ASE_NotPresent);
    EXPECT_STREQ(info.name, "No ASIO Driver");
    EXPECT_EQ(info.driverVersion, 0);
    EXPECT_EQ(ASIOGetChannels(&inputs, &outputs), ASE_NotPresent);
    EXPECT_EQ(ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity), ASE_NotPresent);
    EXPECT_EQ(ASIOGetLatencies(&inLatency, &outLatency), ASE_NotPresent);
    EXPECT_EQ(ASIOGetSampleRate(&rate), ASE_NotPresent);
    EXPECT_EQ(ASIOGetSamplePosition(&position, &stamp), ASE_NotPresent);
    EXPECT_EQ(ASIOGetChannelInfo(&channel), ASE_NotPresent);
    for (long value : {inputs, outputs, minSize, maxSize, preferred, granularity, inLatency, outLatency})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(channel.channelGroup, -1);
    EXPECT_EQ(channel.type, 0);
    EXPECT_STREQ(channel.name, "None");
    EXPECT_EQ(ASIOCanSampleRate(44100.0), ASE_NotPresent);
    EXPECT_EQ(ASIOSetSampleRate(44100.0), ASE_NotPresent);
    EXPECT_EQ(ASIOCreateBuffers(&buffer, 1, 256, &callbacks), ASE_NotPresent);
    EXPECT_EQ(ASIODisposeBuffers(), ASE_NotPresent);
    EXPECT_EQ(ASIOStart(), ASE_NotPresent);
    EXPECT_EQ(ASIOStop(), ASE_NotPresent);
    EXPECT_EQ(ASIOControlPanel(), ASE_NotPresent);
    EXPECT_EQ(ASIOOutputReady(), ASE_NotPresent);

    // No process-wide list at all: the same answers.
    m_drivers.reset();
    EXPECT_EQ(ASIOGetChannels(&inputs, &outputs), ASE_NotPresent);
    EXPECT_EQ(ASIOStart(), ASE_NotPresent);
}

TEST_F(DriverListTest, InitFillsTheInformationOrForgetsARefusingDriver)
{
    ASIODriverInfo info;
    ASSERT_TRUE(m_drivers->loadDriver("Test"));
    EXPECT_EQ(ASIOInit(&info), ASE_OK);
    // The name comes from the driver itself, not from its row, which is called "Test".
    EXPECT_STREQ(info.name, "Test Driver");
    EXPECT_EQ(info.driverVersion, 7);
    EXPECT_STREQ(info.errorMessage, "No ASIO Driver Error");

    ASSERT_TRUE(m_drivers->loadDriver("Refuser"));
    ASIODriverInfo refused;
    EXPECT_EQ(ASIOInit(&refused), ASE_NotPresent);
    // The message is the refusing driver's own, while the name falls back to the one given when no
    // driver is loaded.
    EXPECT_STREQ(refused.errorMessage, "the test driver refuses");
    EXPECT_STREQ(refused.name, "No ASIO Driver");
    EXPECT_EQ(m_drivers->CurrentDriver(), nullptr);
    EXPECT_EQ(ASIOStart(), ASE_NotPresent);
}

// No server runs under the name this test gives JACK: init is refused with a message, quickly, and no
// server is started (a later client still finds none).
TEST_F(DriverListTest, JackWithoutAServerIsRefusedWithAMessage)
{
    // Loading succeeds without a server; the refusal comes from ASIOInit.
    ASSERT_TRUE(m_drivers->loadDriver("JACK"));
    ASIODriverInfo info;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(ASIOInit(&info), ASE_NotPresent);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_NE(std::string(info.errorMessage).find("no JACK server is running"), std::string::npos)
        << info.errorMessage;
    EXPECT_EQ(m_drivers->CurrentDriver(), nullptr);

    // The refusal dropped the driver, so it is loaded afresh. Had the first attempt started a
    // server, this second init would find it.
    ASSERT_TRUE(m_drivers->loadDriver("JACK"));
    ASIODriverInfo again;
    EXPECT_EQ(ASIOInit(&again), ASE_NotPresent) << "a JACK server answered after the first attempt";
}

// ALSA and PulseAudio on whatever machine runs the tests (often one without sound): init either succeeds
// or is refused with a message naming the system, quickly, and the driver goes with its refusal.
TEST_F(DriverListTest, SoundSystemsWithoutADeviceAreRefusedWithAMessage)
{
    for (const char* name : {"ALSA", "PulseAudio"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_drivers->loadDriver(name));
        ASIODriverInfo info;
        const auto begin = std::chrono::steady_clock::now();
        const ASIOError result = ASIOInit(&info);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        if (result == ASE_OK)
        {
            EXPECT_STREQ(info.name, name);
            // Init succeeded here, so the driver is exited before the next name is loaded.
            ASIOExit();
            continue;
        }
        EXPECT_EQ(result, ASE_NotPresent);
        // rfind with position 0 can match at the start alone, so this tests for a prefix such as
        // "ALSA: ".
        EXPECT_EQ(std::string(info.errorMessage).rfind(std::string(name) + ": ", 0), 0u) << info.errorMessage;
        EXPECT_EQ(m_drivers->CurrentDriver(), nullptr);
    }
}
