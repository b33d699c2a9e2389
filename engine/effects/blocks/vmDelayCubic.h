#pragma once
// A delay line read at a fractional position with four-point Catmull-Rom interpolation (the chorus), or
// used as a plain ring of adjustable length. Indices 4 .. n + 3 hold the ring; indices 0 .. 3 mirror the
// last four values, so four consecutive values can always be read without wrapping.
//
// Owned by its effect. Init allocates (construction or a sample-rate change); the rest runs on the audio
// thread, or under the program lock, without allocating.

#include <vector>

class vmDelayCubic
{
public:
    // n + 4 zeros; the write position at index 4; the plain ring wraps at index n. Allocates only when n
    // exceeds what Reserve or an earlier Init provided.
    void Init(int n);
    // Room for lines of up to n samples, so that Init within it (a sample-rate change) allocates nothing.
    void Reserve(int n);
    void Clear();
    // The plain ring wraps at index min(n, m); zeroes the array.
    void SetLength(int m);
    // The plain ring wraps at index min(n, m) and keeps what it holds: a shorter ring drops its oldest
    // samples, a longer one zeroes only the part it gains. The delay therefore runs on until the position
    // reaches the old end, then the gained samples pass as silence and the new delay follows.
    void SetRingLength(int m);

    // Plain ring: returns the value stored wrap-point samples earlier and stores x in its place.
    float Cycle(float x);
    // Writes x and reads the value delay samples back (1 .. n - 3): a delay of 1 returns x itself, a whole
    // delay d the value written d - 1 samples before it.
    float Push(float x, float delay);

    int GetSize() const { return m_size; }
    // The plain ring's delay in samples.
    int GetRingLength() const { return m_wrap; }

private:
    std::vector<float> m_data;
    int m_size = 0;
    int m_wrap = 0;
    int m_write = 4;
};
