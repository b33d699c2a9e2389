#pragma once
// The LFO's own wave shaper, a few quadratic pieces so that no transcendental function runs per step (its
// sine shares the oscillators' Tri2SineApprox). Pure function; any thread.

// 2 sin(pi x / 2) - 1 for x in 0..1 (a quarter sine from -1 to 1), in four pieces: the |Sine| wave.
float LfoArchShape(float x);
