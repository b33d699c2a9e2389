/*
 * Builds the lines of a driver's panel and reads settings back out of them. What makes a line a
 * setting is a key together with choices: PeriodLine fills in both when the period can change,
 * while Fact leaves both empty, so SettingsOf passes over its lines.
 */
#include "platform/audio/DriverPanel.h"

#include <algorithm>

namespace
{
// Periods offered: from what a fast machine keeps up with to what an old one needs.
constexpr int kOfferedPeriods[] = {64, 128, 256, 512, 1024, 2048};
// What any device this program drives accepts (JACK's range).
constexpr int kShortestPeriod = 16;
constexpr int kLongestPeriod = 8192;
} // namespace

namespace driverpanel
{
DriverSettings SettingsOf(const DriverPanel& panel)
{
    DriverSettings settings;
    for (const DriverPanelLine& line : panel)
        if (!line.key.empty() && !line.choices.empty())
            settings[line.key] = line.value;
    return settings;
}

DriverPanelLine Fact(const std::string& label, const std::string& value)
{
    return DriverPanelLine{std::string(), label, value, {}};
}

DriverPanelLine RateLine(double rateHz)
{
    return Fact("Sample rate", std::to_string(static_cast<long>(rateHz)) + " Hz");
}

DriverPanelLine PeriodLine(int frames, bool changeable)
{
    if (!changeable)
        return Fact("Period", std::to_string(frames) + " frames");
    std::vector<int> sizes(std::begin(kOfferedPeriods), std::end(kOfferedPeriods));
    // A current period outside the usual sizes is inserted in order, so that the line's value is
    // among its choices: 480 lands between 256 and 512.
    if (std::find(sizes.begin(), sizes.end(), frames) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), frames), frames);
    DriverPanelLine line{kPeriodKey, "Period (frames)", std::to_string(frames), {}};
    for (int size : sizes)
        line.choices.push_back(std::to_string(size));
    return line;
}

bool ParsePeriodFrames(const std::string& text, int& frames)
{
    // Digits only, so no sign or space passes, and at most five of them, so std::stoi cannot
    // overflow: 99999 converts and then fails the range check. On false, frames is left as it was.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int value = std::stoi(text);
    if (value < kShortestPeriod || value > kLongestPeriod)
        return false;
    frames = value;
    return true;
}
} // namespace driverpanel
