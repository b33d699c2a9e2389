#include "engine/dsp/filter/vmFilterPrewarp.h"

#include <array>
#include <cmath>

namespace
{
constexpr int kPoints = 128;
constexpr double kPi = 3.14159265358979323846;

// A point of a curve and the slope of the segment that starts there.
struct PrewarpPoint
{
    double x;
    double y;
    double slope;
};

// A point the curves must pass through: the ones whose values the filters' measured corners depend on.
struct Anchor
{
    int index;
    double x;
    double y;
};

using PrewarpCurve = std::array<PrewarpPoint, kPoints>;

// Builds the curve through the anchors: between two anchors the values step evenly by index and each
// point sits on the true curve (x from the inverse). The last anchor, index kPoints, only sets the slope
// of the last segment, which extends above the last point.
template <int N> PrewarpCurve BuildCurve(const Anchor (&anchors)[N], double (*inverse)(double))
{
    double xs[kPoints + 1];
    double ys[kPoints + 1];
    for (int a = 0; a + 1 < N; ++a)
    {
        const Anchor& from = anchors[a];
        const Anchor& to = anchors[a + 1];
        for (int i = from.index; i <= to.index; ++i)
        {
            const double t = static_cast<double>(i - from.index) / (to.index - from.index);
            ys[i] = from.y + (to.y - from.y) * t;
            xs[i] = i == from.index ? from.x : (i == to.index ? to.x : inverse(ys[i]));
        }
    }
    PrewarpCurve curve{};
    for (int i = 0; i < kPoints; ++i)
        curve[i] = {xs[i], ys[i], (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i])};
    return curve;
}

double InverseTan(double y)
{
    return std::atan(y) / kPi;
}

double InverseCot(double y)
{
    return std::atan(1.0 / y) / kPi;
}

const PrewarpCurve& TanCurve()
{
    // The tangent at 0.498 closes the last segment (slope about 78925).
    static const Anchor anchors[] = {
        {0, 0.002, 0.0062832683},     {1, 0.2836288, 1.2372437},
        {2, 0.3774805, 2.4684472},    {3, 0.41597444, 3.6998475},
        {4, 0.43631676, 4.931464},    {126, 0.49796695, std::tan(kPi * 0.49796695)},
        {127, 0.49798346, 157.84592}, {kPoints, 0.498, 159.15285},
    };
    static const PrewarpCurve curve = BuildCurve(anchors, InverseTan);
    return curve;
}

const PrewarpCurve& CotCurve()
{
    // The cotangent at 0.498 closes the last segment (slope about -4.4479).
    static const Anchor anchors[] = {
        {0, 0.002, 159.15285},          {1, 0.0020158875, 157.8985},  {2, 0.0020317745, 156.66382},
        {125, 0.08214311, 3.7886605},   {126, 0.11940388, 2.5395968}, {127, 0.21049412, 1.2850683},
        {kPoints, 0.498, 0.0062832683},
    };
    static const PrewarpCurve curve = BuildCurve(anchors, InverseCot);
    return curve;
}

float Evaluate(const PrewarpCurve& curve, float x)
{
    // The segment of the last point below x (a point belongs to the segment on its left).
    int low = 0;
    int high = kPoints - 1;
    while (low < high)
    {
        const int mid = (low + high + 1) / 2;
        if (curve[mid].x < x)
            low = mid;
        else
            high = mid - 1;
    }
    const PrewarpPoint& p = curve[low];
    return static_cast<float>(p.y + (x - p.x) * p.slope);
}
} // namespace

float PrewarpTan(float x)
{
    return Evaluate(TanCurve(), x);
}

float PrewarpCot(float x)
{
    return Evaluate(CotCurve(), x);
}
