#pragma once

// Adds src into dst sample by sample. n is a multiple of 4; for the SSE form both buffers are 16-byte
// aligned. The scalar form is the reference; both give identical results (one addition per sample).
void MixAddScalar(float* dst, const float* src, int n);
void MixAddSse(float* dst, const float* src, int n);
