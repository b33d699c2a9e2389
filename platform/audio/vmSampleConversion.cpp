#include "platform/audio/vmSampleConversion.h"

#include <cmath>
#include <cstdint>

namespace
{

struct SampleFormat
{
    asio::ASIOSampleType type;
    float factor;
    int bytes;
};

// 32760 and 8388500 stay a little inside full scale, as the host always wrote them; the 32-bit factor is
// full scale, so +1.0 lands one step past the largest integer and is limited back.
constexpr SampleFormat kFormats[] = {
    {asio::ASIOSTInt16LSB, 32760.0f, 2},
    {asio::ASIOSTInt24LSB, 8388500.0f, 3},
    {asio::ASIOSTInt32LSB, 2147483648.0f, 4},
};

const SampleFormat* FindFormat(asio::ASIOSampleType type)
{
    for (const SampleFormat& format : kFormats)
        if (format.type == type)
            return &format;
    return nullptr;
}

std::int32_t ToInteger(float x, float factor)
{
    if (std::isnan(x))
        return 0;
    const float limited = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    const float scaled = limited * factor; // kept in single precision, as the engine's floats are
    const long long rounded = std::llrint(scaled);
    if (rounded > INT32_MAX)
        return INT32_MAX;
    if (rounded < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(rounded);
}

} // namespace

int DriverSampleBytes(asio::ASIOSampleType type)
{
    const SampleFormat* format = FindFormat(type);
    return format != nullptr ? format->bytes : 0;
}

bool ConvertToDriverSamples(const float* src, int n, asio::ASIOSampleType type, void* dst)
{
    const SampleFormat* format = FindFormat(type);
    if (format == nullptr)
        return false;
    auto* out = static_cast<unsigned char*>(dst);
    for (int i = 0; i < n; ++i)
    {
        const auto value = static_cast<std::uint32_t>(ToInteger(src[i], format->factor));
        for (int b = 0; b < format->bytes; ++b)
            *out++ = static_cast<unsigned char>(value >> (8 * b));
    }
    return true;
}
