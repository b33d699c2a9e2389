#pragma once
// A driver's control panel as data: the driver says what it runs on and which of its settings a user may
// change, the host draws it. A line with choices is a setting (by its key); the others are only shown.
// Settings travel back as key/value pairs (CAsioDriver::ApplySettings); the host keeps them and hands them to
// the driver each time it loads it, so that a choice made once holds at the next start too.

#include <map>
#include <string>
#include <vector>

struct DriverPanelLine
{
    std::string key;                  // the setting's name in the host's store; empty for a line only shown
    std::string label;                // what the panel writes before the value
    std::string value;                // the current value; one of choices when there are any
    std::vector<std::string> choices; // what the user may pick from; empty: shown only
};

using DriverPanel = std::vector<DriverPanelLine>;
using DriverSettings = std::map<std::string, std::string>;

namespace driverpanel
{
constexpr const char* kDeviceKey = "Device";
constexpr const char* kPeriodKey = "Period";

// The values of the panel's settings as they stand in it.
DriverSettings SettingsOf(const DriverPanel& panel);

// A line that is only shown.
DriverPanelLine Fact(const std::string& label, const std::string& value);
DriverPanelLine RateLine(double rateHz);
// The period shown only ("256 frames"), or offered among the usual sizes, the current one included.
DriverPanelLine PeriodLine(int frames, bool changeable);
// A period as a setting gives it: a whole number of frames a device can run, else false.
bool ParsePeriodFrames(const std::string& text, int& frames);
} // namespace driverpanel
