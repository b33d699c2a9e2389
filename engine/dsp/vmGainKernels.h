#pragma once

// Multiplies n samples in place by gain. n is a multiple of 4; for the SSE form the buffer is 16-byte
// aligned. The scalar form is the reference; both give identical results (one multiplication per sample).
void ApplyGainScalar(float* samples, float gain, int n);
void ApplyGainSse(float* samples, float gain, int n);
