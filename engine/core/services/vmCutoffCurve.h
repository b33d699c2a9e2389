#pragma once

// The cutoff scale of the filters and of the output high pass: what a normalised cutoff parameter means in
// Hz, for the DSP that follows it and for the text a parameter shows. Plain functions of any thread.

// The cutoff curve: a normalised position 0..1 to 16..20000 Hz along 16 straight segments that approximate
// an exponential sweep. Positions outside 0..1 extend the first and last segment (no clamping).
float NormToFrequency(float x);

// The inverse of NormToFrequency; 0 Hz gives a little below 0 (-0.018962).
float FrequencyToNorm(float freqHz);
