#pragma once

// Fades n samples in place towards silence: each sample is multiplied by the gain once it has moved down by
// step, and the gain stays at 0 once there. Returns the gain after the last sample, from which the next block
// of the same fade goes on. The fades that spare a listener a click (a voice's filters at the voice's end,
// all notes off, a program change) all run through it; they are rare, so it has no four-lane form.
float FadeOutScalar(float* samples, int n, float gain, float step);
