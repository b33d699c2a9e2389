#pragma once
// The single-cycle shapes the wave lab's additive render reads (its "Wave" list): 1024 points of one period
// in double precision, and the interpolated read at a phase 0..1. Pure functions; any thread.

#include <vector>

namespace vmWaveShapes
{
constexpr int kSize = 1024;

// Shape values of the "Wave" list in list order (separators left out).
constexpr int kShapeCount = 18;
extern const int kShapeValues[kShapeCount];

// The shape with that list value; any value not listed is "sin".
std::vector<double> MakeShape(int value);

// Linear interpolation at phase x (wrapped into 0..1; the point after the last is the first).
double ReadShape(const std::vector<double>& shape, double x);

// The fractional part of x in [0, 1): a value that rounds to 1.0 wraps to 0.
double WrapPhase(double x);

// The soft clipper of the render's saturation, knee k (limited to 0.001..1).
double SoftKnee(double v, double k);
} // namespace vmWaveShapes
