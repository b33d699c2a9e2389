#pragma once
// The oscillator channel's shaper stage: each sample v of a tick is looked up in a shaper's transfer table
// (64001 points addressed from its middle, indices -32000..32000) at the ramped shaper depth d, and mixed
// with the dry sample by the shaper's "Dry/Wet" w: y := y (1 - w) + shaped w. Inputs beyond +-1 (a deep
// depth, a loud oscillator) stay inside the table and a sample that is no number reads the table's middle.
//
// Scalar form: index int(clamp(d v, -1, 1) x 31998). Four-lane form: int(d v x 32000) limited to
// -31998..31998. n is a multiple of 4 for the four-lane form. Audio thread; no allocation.

// One lookup of the scalar form.
float ShaperLookupScalar(const float* tableMiddle, float x);

// Shapes work (the smoothed signal) into y in place of its dry part. depth ramps from depthStart by
// depthStep per sample.
void ShaperMixScalar(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                     float depthStep, float wet);
void ShaperMixSse(float* y, const float* work, int n, const float* tableMiddle, float depthStart,
                  float depthStep, float wet);
