#pragma once
// The envelope curve of the ADSRs: maps the phase t (0..1) of a stage to its shape, from 0 at t = 0 to 1 at
// t = 1. Type 0 is linear; types 1..5 approach 1 - exp(-k t) for k = 2, 4, 6, 8, 10 (normalised) with two
// or four quadratic pieces, so no exponential is evaluated per step. Any other type is linear.
//
// Pure function; any thread.

constexpr int kAdsrCurveLinear = 0;
constexpr int kAdsrCurveCount = 6;

float AdsrCurve(int type, float t);
