/*
 * Builds one-period tables and reads them at a phase. MakeShape fills 1024 points for a list
 * value, ReadShape wraps the phase and interpolates between neighbouring points, and SoftKnee
 * bends a level smoothly into the limit 1. Nothing here keeps state between calls.
 */
#include "engine/modulation/wavelab/vmWaveShapes.h"

#include <algorithm>
#include <cmath>

namespace vmWaveShapes
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiFloat = 6.2831853f;
} // namespace

const int kShapeValues[kShapeCount] = {0, 1, 2, 3, 4, 50, 60, 70, 80, 30, 20, 21, 22, 23, 40, 10, 11, 12};

double WrapPhase(double x)
{
    // Infinity and NaN have no usable fractional part, so they read as phase 0; a finite -0.25
    // becomes 0.75.
    if (!std::isfinite(x))
        return 0.0;
    x -= std::floor(x);
    // A tiny negative x gives 1.0 after the subtraction.
    return x >= 1.0 ? 0.0 : x;
}

double SoftKnee(double v, double k)
{
    // k is a divisor below, so it must stay above 0.
    k = std::clamp(k, 0.001, 1.0);
    const double a = std::fabs(v);
    // The parabola leaves the straight part with slope 1 and meets the limit with slope 0; with k
    // 0.1, an input of 1 gives 0.975.
    double y;
    if (a <= 1.0 - k)
        y = a;
    else if (a >= 1.0 + k)
        y = 1.0;
    else
        y = -a * a / (4.0 * k) + a * (1.0 + k) / (2.0 * k) - (1.0 - k) * (1.0 - k) / (4.0 * k);
    return v < 0.0 ? -y : y;
}

double ReadShape(const std::vector<double>& shape, double x)
{
    const double p = WrapPhase(x) * kSize;
    int i = static_cast<int>(p);
    if (i >= kSize)
        i = kSize - 1;
    // Phase 0.9995 lands at 1023.488, so the read blends point 1023 with point 0 and the cycle
    // closes on itself.
    const int next = i + 1 < kSize ? i + 1 : 0;
    return shape[static_cast<std::size_t>(i)] +
           (shape[static_cast<std::size_t>(next)] - shape[static_cast<std::size_t>(i)]) * (p - i);
}

std::vector<double> MakeShape(int value)
{
    constexpr int n = kSize;
    std::vector<double> points(n, 0.0);
    auto sine = [](int j) { return static_cast<double>(std::sin(kTwoPiFloat * static_cast<float>(j) / n)); };
    switch (value)
    {
    case 1:
        // The absolute value keeps the sign that plain squaring would lose.
        for (int j = 0; j < n; ++j)
            points[j] = sine(j) * std::fabs(sine(j));
        break;
    case 2:
        for (int j = 0; j < n; ++j)
            points[j] = std::pow(sine(j), 3);
        break;
    case 3:
        for (int j = 0; j < n; ++j)
            points[j] = std::copysign(std::pow(sine(j), 4), sine(j));
        break;
    case 4:
        for (int j = 0; j < n; ++j)
            points[j] = std::pow(sine(j), 5);
        break;
    case 50:
        // The quarter-period shift puts the peak at point 256 and the low at point 768.
        for (int j = 0; j < n; ++j)
            points[j] = 2.0 * std::fabs(std::sin(((j + n / 4) % n) * kPi / n)) - 1.0;
        break;
    case 60:
        for (int j = 0; j < n; ++j)
            points[j] = j < n / 2 ? std::pow(sine(j), 3) : 0.0;
        break;
    case 70:
        for (int j = 0; j < n; ++j)
            points[j] = std::sin(2.0 * kPi * sine(j));
        break;
    case 80:
        for (int j = 0; j < n; ++j)
            points[j] = std::sin(2.0 * kPi * (0.3 * sine(j) + static_cast<double>(j) / n));
        break;
    case 30:
        // Four quarter circles.
        for (int k = 0; k < n / 4; ++k)
        {
            const double x = static_cast<double>(k) / (n / 4);
            points[k] = std::sqrt(1.0 - (x - 1.0) * (x - 1.0));
            points[k + n / 4] = std::sqrt(1.0 - x * x);
            points[k + n / 2] = -points[k];
            points[k + 3 * n / 4] = -points[k + n / 4];
        }
        break;
    case 20:
    case 21:
    case 22:
    case 23:
    {
        const double peaks[] = {0.5, 0.75, 0.9, 0.975};
        // Over a period of 4 units, a rise of w, a fall of r and a rise of w add up to 4. Value 20
        // gives 1, 2 and 1, a triangle; value 23 gives 1.95, 0.1 and 1.95, a saw with a steep
        // fall.
        const double b = peaks[value - 20];
        const double w = 2.0 * b;
        const double r = 4.0 - 4.0 * b;
        for (int j = 0; j < n; ++j)
        {
            const double u = 4.0 * j / (n - 1);
            if (u < w)
                points[j] = u / w;
            else if (u < w + r)
                points[j] = 1.0 - 2.0 * (u - w) / r;
            else
                points[j] = (u - w - r) / w - 1.0;
        }
        break;
    }
    case 40:
        for (int j = 0; j < n; ++j)
            points[j] = j < n / 2 ? 1.0 : -1.0;
        break;
    case 10:
    case 11:
    case 12:
    {
        // Values 10, 11 and 12 give -4, -8 and -12, a stronger bend each time. e runs from 0 to 2,
        // so the first half goes from -1 to 1 and the second is its negative.
        const double c = -4.0 * (value - 9);
        for (int k = 0; k < n / 2; ++k)
        {
            const double e = 2.0 * (1.0 - std::exp(c * k / (n / 2 - 1))) / (1.0 - std::exp(c));
            points[k] = e - 1.0;
            points[k + n / 2] = 1.0 - e;
        }
        break;
    }
    default:
        for (int j = 0; j < n; ++j)
            points[j] = sine(j);
        break;
    }
    return points;
}
} // namespace vmWaveShapes
