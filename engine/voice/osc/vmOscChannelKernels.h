#pragma once
// The per-sample stages of an oscillator channel, each in a scalar form (the reference) and a four-lane form
// that the channel picks once per tick from the processor flag. Ramped values start at `start` and move by
// `increment` per sample, reaching start + n x increment at the last sample.
// n is a multiple of 4; the four-lane forms want 16-byte aligned arrays.

// Mix classes of the "Mix Type" rows.
constexpr int kOscMixNone = 0;
constexpr int kOscMixAm = 30;
constexpr int kOscMixRing = 40;
constexpr int kOscMix = 50;

// y := y (1 - m) + s m (mix), y (1 - m + m (s + 1) / 2) (AM) or y (1 - m + s m) (ring), m the ramped depth.
void OscMixScalar(float* y, const float* s, int n, int mixClass, float start, float increment);
void OscMixSse(float* y, const float* s, int n, int mixClass, float start, float increment);

// left += gl (y + dc), right += gr (y + dc), with gl, gr and dc ramped.
struct vmOscOutputRamps
{
    float leftStart;
    float leftIncrement;
    float rightStart;
    float rightIncrement;
    float dcStart;
    float dcIncrement;
};
void OscOutputAddScalar(float* left, float* right, const float* y, int n, const vmOscOutputRamps& ramps);
void OscOutputAddSse(float* left, float* right, const float* y, int n, const vmOscOutputRamps& ramps);
