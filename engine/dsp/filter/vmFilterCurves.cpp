#include "engine/dsp/filter/vmFilterCurves.h"

namespace
{
// Pieces of the saturation feedback curve: s * (a * s - b) + c up to the given saturation.
struct QuadraticPiece
{
    float upTo;
    float a;
    float b;
    float c;
};

// The straight pieces are written in the same form (a = 0); the seventh has a negligible quadratic term.
constexpr QuadraticPiece kSaturationPieces[] = {
    {0.0863f, 0.0f, 1.3f, 1.0f},
    {0.17265762f, 0.36740851f, 1.3110075f, 0.99821359f},
    {0.26085067f, 1.4061369f, 1.6715778f, 1.0295036f},
    {0.34929094f, 5.0052314f, 3.7752318f, 1.3333498f},
    {0.44280583f, 0.0f, 0.5f, 0.8f},
    {0.54811639f, 3.2973328f, 3.5937784f, 1.523412f},
    {0.67344344f, -1.59e-14f, 0.12f, 0.61f},
};
constexpr QuadraticPiece kSaturationLastPiece = {1.0f, 0.057432216f, 0.185487f, 0.62805480f};
} // namespace

float SaturationFeedbackCurve(float saturation)
{
    const QuadraticPiece* piece = &kSaturationLastPiece;
    for (const QuadraticPiece& candidate : kSaturationPieces)
    {
        if (saturation <= candidate.upTo)
        {
            piece = &candidate;
            break;
        }
    }
    return saturation * (piece->a * saturation - piece->b) + piece->c;
}
