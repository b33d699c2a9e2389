#pragma once

#include <cstdint>

// A short message as the engine proxy receives it: the time stamp in milliseconds since the input started,
// and the message packed status first (status | data1 << 8 | data2 << 16).
struct HostMidiRecord
{
    std::uint32_t time = 0;
    std::uint32_t data = 0;
};
