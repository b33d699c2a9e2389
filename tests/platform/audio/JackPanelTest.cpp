// The JACK driver's control panel against a server of the test's own: it shows the server it runs on, the
// server's rate and period and where its ports are connected, and offers nothing to change (the server's
// settings are the server's).

#include "platform/audio/CAsioDrivers.h"
#include "support/JackServer.h"
#include "support/SineAsioHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(JackPanel, ShowsTheServerItsFormatAndTheConnectionsAndOffersNoChange)
{
    JackServer server(48000, 128);
    ASSERT_TRUE(server.Ready()) << server.Error();
    SineAsioHost host(440.0, 0.5f);
    ASSERT_TRUE(host.Start("JACK")) << host.Error();
    CAsioDriver* driver = CAsioDrivers::ProcessWide()->CurrentDriver();
    ASSERT_NE(driver, nullptr);

    const DriverPanel panel = driver->GetPanel();
    std::vector<std::pair<std::string, std::string>> lines;
    for (const DriverPanelLine& line : panel)
    {
        EXPECT_TRUE(line.choices.empty()) << line.label;
        lines.emplace_back(line.label, line.value);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Server", std::getenv("JACK_DEFAULT_SERVER")},
        {"Client", "VirmolSolo"},
        {"Sample rate", "48000 Hz"},
        {"Period", "128 frames"},
        {"outport 0", "system:playback_1"},
        {"outport 1", "system:playback_2"},
    };
    EXPECT_EQ(lines, expected);

    // A period asked of it anyway changes nothing and asks for no reset.
    driver->ApplySettings({{driverpanel::kPeriodKey, "256"}});
    const std::vector<long> messages = host.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), asio::kAsioResetRequest), 0);
    host.Stop();
}
