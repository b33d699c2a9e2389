#pragma once
// Shared pieces of the building-block tests: aligned signals, an instance at a chosen rate, and noise.

#include "engine/core/services/vmAlignedFloats.h"
#include "support/EffectTestSupport.h"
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
    std::uint32_t state = seed;
    for (int i = 0; i < n; ++i)
        s[i] = amplitude * effecttest::NextNoise(state);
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
