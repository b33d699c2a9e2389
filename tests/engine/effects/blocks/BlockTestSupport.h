#pragma once
// Shared pieces of the building-block tests: aligned signals, an instance at a chosen rate, and a noise
// source of our own (independent of the engine's generators).

#include "engine/core/services/vmAlignedFloats.h"
#include "support/TestEnv.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace blocktest
{
inline std::unique_ptr<testsupport::CTestEnv> MakeEnvAt(float rateHz)
{
    auto env = testsupport::MakeEnv();
    testsupport::ApplySampleRate(*env, rateHz);
    return env;
}

// A 16-byte aligned signal of n floats, zero-filled.
struct Signal
{
    explicit Signal(int n) : size(n), data(AllocateAlignedFloats(static_cast<std::size_t>(n)))
    {
        std::fill(data.get(), data.get() + n, 0.0f);
    }
    float& operator[](int i) { return data[i]; }
    float operator[](int i) const { return data[i]; }
    float* get() { return data.get(); }
    int size;
    vmAlignedFloats data;
};

// Uniform noise in -amplitude..amplitude from a fixed seed.
inline Signal Noise(int n, float amplitude, std::uint32_t seed = 12345)
{
    Signal s(n);
    std::uint32_t x = seed;
    for (int i = 0; i < n; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = amplitude * (static_cast<float>(x % 20001u) / 10000.0f - 1.0f);
    }
    return s;
}

// Index of the first sample whose magnitude exceeds threshold; -1 when none.
inline int FirstAbove(const float* x, int n, float threshold)
{
    for (int i = 0; i < n; ++i)
    {
        if (x[i] > threshold || x[i] < -threshold)
            return i;
    }
    return -1;
}
} // namespace blocktest
