#pragma once

// Kernels of a cascade of up to four first-order sections on one channel, each section computing
// y = b0 * x + b1 * x_prev + a1 * y_prev. The section coefficients sit in the four lanes of 16-byte aligned
// vectors, so that the four-lane form runs every section in one step.

// Coefficients and state of one channel. Lane k belongs to section k.
struct alignas(16) vmOnePoleCascadeState
{
    float b0[4];
    float b1[4];
    float a1[4];
    // Scalar form: last input and last output of each section.
    float x[4];
    float y[4];
    // Four-lane form: the same, plus the section inputs waiting for the next step.
    float xLanes[4];
    float yLanes[4];
    float pipeline[4];

    // Zeroes the state of both forms; the coefficients stay.
    void Clear();
};

// Reference form: sample by sample through sections 0..lastSection (0..3). Section outputs that fall into the
// denormal range become 0. dst may equal src.
void OnePoleCascadeScalar(vmOnePoleCascadeState& state, int lastSection, float* dst, const float* src, int n);

// Four-lane form: all four sections in one step, each fed with the previous section's output of the previous
// sample, so the output is the scalar form's delayed by lastSection samples. Call it under flush-to-zero
// (vmFloatModeGuard). dst may equal src; neither needs alignment.
void OnePoleCascadeSse(vmOnePoleCascadeState& state, int lastSection, float* dst, const float* src, int n);
