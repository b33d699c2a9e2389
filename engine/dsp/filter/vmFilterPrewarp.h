#pragma once

// Cheap stand-ins for the bilinear transform's pre-warping, used when the Butterworth tables are filled:
// piecewise-linear curves through 128 points that lie on tan(pi x) and cot(pi x), about 1.24 apart in value,
// so the segments are long where the function is flat. x is a frequency as a fraction of the sample rate.
//
// The coarse first segment of the tangent (0.002..0.284) makes high-pass corners land about 35 % above
// their nominal frequency, and the cotangent's last segment, extended above 0.21, puts low-pass corners
// above about 10 kHz (at 44.1 kHz) about 10 % low. Stored programs were voiced with these corners, so the
// curves are kept as they are. Plain functions of any thread.

// ~tan(pi x); beyond the first and last point the neighbouring segment extends.
float PrewarpTan(float x);
// ~cot(pi x); beyond the first and last point the neighbouring segment extends.
float PrewarpCot(float x);
