#pragma once
// One point of a spline envelope: a corner (kind 0, the curve arrives on a line) or a curve point (kind 1,
// a parabola through it and its neighbours), at a time in envelope units (1000 per beat) with a level 0..1.
// The point also keeps the coefficients of its function y = a t^2 + b t + c, computed in double so that
// points close together stay exact.
//
// Owned by its CEnvelopeDescSpline; edited on the GUI thread or read from programs on host threads.

#include "engine/core/programs/CStreamable.h"

class CEvlSplinePoint : public CStreamable
{
public:
    static constexpr int kVersion = 1;
    static constexpr int kCorner = 0;
    static constexpr int kCurve = 1;
    // The fewest bytes one stored point takes (an old-format point: version, time, level).
    static constexpr int kMinStoredBytes = 4 + 2 * kExtendedSize;

    CEvlSplinePoint() : CStreamable(kVersion) {}
    CEvlSplinePoint(float time, float level, int kind)
        : CStreamable(kVersion), m_kind(kind), m_time(time), m_level(level)
    {
    }

    void WriteData() override;
    void ReadData(int version) override;
    void Reset() override;

    double Evaluate(double t) const { return (m_a * t + m_b) * t + m_c; }

    int m_kind = kCorner;
    float m_time = 0.0f;
    float m_level = 0.0f;
    double m_a = 0.0;
    double m_b = 0.0;
    double m_c = 0.0;
};
