// The test driver that hosts of the driver layer are tested with: a host loop (SineAsioHost) through the
// ASIO* functions gets one buffer switch per Pump and writes each channel in its sample type.

#include "support/CTestAsioDriver.h"
#include "support/SineAsioHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using namespace asio;

namespace
{

CTestAsioDriver* g_pDriver = nullptr;

void AddTestDriver(TestDriverSetup setup)
{
    CAsioDriverList::AddRowForTests({setup.name, [setup]
                                     {
                                         auto driver = std::make_unique<CTestAsioDriver>(setup);
                                         g_pDriver = driver.get();
                                         return driver;
                                     }});
}

bool AllSentinel(const std::vector<unsigned char>& bytes)
{
    for (unsigned char b : bytes)
        if (b != CTestAsioDriver::kSentinel)
            return false;
    return true;
}

} // namespace

TEST(CTestAsioDriver, PumpHasTheHostWriteTheGivenHalfInTheChannelsType)
{
    struct Case
    {
        ASIOSampleType type;
        int bytes; // per sample the host writes; 0 for a type it leaves alone
    };
    const Case cases[] = {
        {ASIOSTInt16LSB, 2}, {ASIOSTInt24LSB, 3}, {ASIOSTInt32LSB, 4}, {ASIOSTFloat32LSB, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        TestDriverSetup setup;
        setup.name = "Test " + std::to_string(c.type);
        setup.outputs = 3;
        setup.inputs = 1;
        setup.type = c.type;
        AddTestDriver(setup);
        {
            SineAsioHost host(1000.0, 0.5f);
            ASSERT_TRUE(host.Start(setup.name.c_str())) << host.Error();
            ASSERT_TRUE(g_pDriver->Started());
            ASSERT_TRUE(g_pDriver->Pump(1));
            for (long channel = 0; channel < setup.outputs; ++channel)
            {
                const std::vector<unsigned char>& written = g_pDriver->HalfBytes(channel, 1);
                EXPECT_TRUE(AllSentinel(g_pDriver->HalfBytes(channel, 0))) << "half 0 was not asked for";
                const size_t used = static_cast<size_t>(c.bytes * setup.blockFrames);
                EXPECT_TRUE(AllSentinel(
                    std::vector<unsigned char>(written.begin() + static_cast<long>(used), written.end())))
                    << "written past the block";
                if (c.bytes == 0)
                    continue;
                EXPECT_FALSE(AllSentinel(written));
                // The first sample of a sine that starts at phase 0 is 0; the second is positive.
                EXPECT_EQ(written[0], 0);
                EXPECT_LT(written[static_cast<size_t>(2 * c.bytes - 1)], 0x80);
            }
            ASSERT_TRUE(g_pDriver->Pump(0));
            EXPECT_FALSE(AllSentinel(g_pDriver->HalfBytes(0, 0)) && c.bytes != 0);
            EXPECT_EQ(host.Blocks(), 2);
        }
        CAsioDriverList::ClearRowsForTests();
    }
}

// A driver without outputReady support is pumped by time alone: Pump waits in vain, the host still renders.
TEST(CTestAsioDriver, WithoutOutputReadyTheHostDoesNotCallIt)
{
    TestDriverSetup setup;
    setup.supportsOutputReady = false;
    AddTestDriver(setup);
    {
        SineAsioHost host(1000.0, 0.5f);
        ASSERT_TRUE(host.Start(setup.name.c_str())) << host.Error();
        EXPECT_FALSE(g_pDriver->Pump(0, 0.2));
        for (int i = 0; i < 200 && host.Blocks() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(host.Blocks(), 1);
    }
    CAsioDriverList::ClearRowsForTests();
}
