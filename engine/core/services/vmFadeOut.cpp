/*
 * Ramps a block down linearly: gain 0.5, step 0.2 gives 0.3, 0.1, 0.
 */
#include "engine/core/services/vmFadeOut.h"

#include <algorithm>

float FadeOutScalar(float* samples, int n, float gain, float step)
{
    for (int i = 0; i < n; ++i)
    {
        gain = std::max(gain - step, 0.0f);
        samples[i] *= gain;
    }
    return gain;
}
