#pragma once
// The LFO's wave shapers, each a few quadratic pieces so that no transcendental function runs per step.
// Pure functions; any thread.

// -cos(pi x) for x in 0..1 (a rising half sine from -1 to 1), in eight pieces: the same shaper the
// oscillators turn their triangles into sines with.
float LfoSineShape(float x);

// 2 sin(pi x / 2) - 1 for x in 0..1 (a quarter sine from -1 to 1), in four pieces: the |Sine| wave.
float LfoArchShape(float x);
