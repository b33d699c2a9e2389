#pragma once
// Two eight-piece quadratic shapers that stand in for cosines on the audio thread (no transcendental call
// per sample). Shared by the oscillator engines and the LFO.

// Maps 0..1 to -1..1 like -cos(pi x): a triangle read through it becomes a sine.
inline float Tri2SineApprox(float x)
{
    if (x <= 0.17695f)
        return x * (4.714928f * x + 0.016649665f) - 1.0f;
    if (x <= 0.29084381f)
        return x * (3.6516652f * x + 0.38682187f) - 1.0322099f;
    if (x <= 0.39628288f)
        return x * (2.3234828f * x + 1.1605959f) - 1.144906f;
    if (x <= 0.49885437f)
        return x * (0.8074312f * x + 2.3629174f) - 1.3832846f;
    if (x <= 0.6014372f)
        return x * (3.9392896f - 0.77253157f * x) - 1.776482f;
    if (x <= 0.7069307f)
        return x * (5.767179f - 2.292699f * x) - 2.3259575f;
    if (x <= 0.82096076f)
        return x * (7.655702f - 3.6291945f * x) - 2.9930975f;
    return x * (9.436773f - 4.7097664f * x) - 3.7270074f;
}

// Maps 0..1 to 1..0..1 like (1 + cos 2 pi x) / 2: the cross-fade window of hard sync.
inline float RaisedCosineApprox(float x)
{
    if (x <= 0.125f)
        return 1.0f - x * (9.001746f * x + 0.046354603f);
    if (x <= 0.25f)
        return 1.0905867f - x * (3.7286453f * x + 1.4301851f);
    if (x <= 0.375f)
        return x * (3.7286453f * x - 5.1588306f) + 1.5566673f;
    if (x <= 0.5f)
        return x * (9.001746f * x - 9.0481005f) + 2.2736139f;
    if (x <= 0.625f)
        return x * (9.001746f * x - 8.955392f) + 2.2272592f;
    if (x <= 0.75f)
        return x * (3.7286453f * x - 2.2984602f) + 0.12648216f;
    if (x <= 0.875f)
        return x * (8.887476f - 3.7286453f * x) - 4.068244f;
    return x * (18.049847f - 9.001746f * x) - 8.0481005f;
}
