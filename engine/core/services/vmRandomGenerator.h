#pragma once

#include <cstdint>

// A seedable pseudo-random generator that reproduces the number sequence of the Windows C runtime's rand():
// a 32-bit linear congruential state, of which bits 16..30 are the output (0..32767). Programs and presets
// were tuned with that sequence, so random sources and noise seeded alike sound alike. Each owner keeps its
// own instance (no shared state); an instance is used by one thread at a time.
class vmRandomGenerator
{
public:
    static constexpr int kRandMax = 32767;

    // The C runtime starts with seed 1.
    explicit vmRandomGenerator(unsigned int seed = 1) : m_state(seed) {}

    void Seed(unsigned int seed) { m_state = seed; }

    // The next value in 0..kRandMax.
    int Next();

private:
    std::uint32_t m_state;
};
