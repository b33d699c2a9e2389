#pragma once
// The oscillator channel's shaper stage: each sample v of a tick is looked up in a shaper's transfer table
// (64001 points addressed from its middle, indices -32000..32000) at the ramped shaper depth d, and mixed
// with the dry sample by the shaper's "Dry/Wet" w: y := y (1 - w) + shaped w. Inputs beyond +-1 (a deep
// depth, a loud oscillator) stay inside the table and a sample that is no number reads the table's middle.
//
// Scalar form: index int(clamp(d v, -1, 1) x 31998). Four-lane form: int(d v x 32000) limited to
// -31998..31998. The two scales differ by less than one part in 10000, so the forms agree to the table's
// slope times that. Ramped depths start at depthStart and move by depthStep per sample, reaching
// depthStart + n x depthStep at the last sample. n is a multiple of 4 for the four-lane form. Audio thread;
// no allocation.

// One lookup of the scalar form.
float ShaperLookupScalar(const float* tableMiddle, float x);

// Shapes work (the smoothed signal) into y in place of its dry part.
void ShaperMixScalar(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                     float depthStep, float wet);
void ShaperMixSse(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                  float depthStep, float wet);

// The coefficients of the one-pole low-pass in front of the table at a sample rate: keep 0.9 and take 0.1 at
// 44.1 kHz, a corner near 740 Hz, which stays in place at every other rate.
struct ShaperSmootherCoefficients
{
    float keep;
    float take;
};
ShaperSmootherCoefficients ShaperSmootherAt(float rateHz);

// The one-pole low-pass in front of the table: z := keep z + take y, each z written to work. Returns the
// state after the last sample; one that has decayed to almost nothing, or is no number, comes back as 0.
// Recursive, so there is no four-lane form.
float ShaperSmooth(float* work, const float* y, int n, float state, float keep, float take);
