/*
 * Picks a table of quadratic pieces by curve type and evaluates the piece that holds the phase;
 * since the search runs from the front, a table must keep its upTo bounds ascending and close with
 * kLast.
 */
#include "engine/modulation/adsr/vmAdsrCurve.h"

namespace
{
// One piece y = t (a - b t) + c, valid up to t = upTo.
struct Piece
{
    float upTo;
    float a;
    float b;
    float c;
};

// Marks the last piece, which holds for every larger t.
constexpr float kLast = 1e30f;

constexpr Piece kExp2[] = {{0.3897f, 2.2247193f, 1.5864521f, 0.0f},
                           {kLast, 1.4387829f, 0.59440386f, 0.15562087f}};
constexpr Piece kExp4[] = {{0.3332f, 3.6977432f, 4.342275f, 0.0f},
                           {kLast, 1.2487997f, 0.65547043f, 0.40667066f}};
constexpr Piece kExp6[] = {{0.30675f, 5.1147494f, 7.711277f, 0.0f},
                           {kLast, 0.8885681f, 0.5070648f, 0.6184967f}};
constexpr Piece kExp8[] = {{0.1428f, 7.423103f, 18.578165f, 0.0f},
                           {0.29282618f, 4.0023584f, 5.774708f, 0.22739628f},
                           {0.46052623f, 1.6530099f, 1.6323488f, 0.56015146f},
                           {kLast, 0.24321294f, 0.13506159f, 0.8918487f}};
constexpr Piece kExp10[] = {{0.13925f, 9.010459f, 25.946934f, 0.0f},
                            {0.28431147f, 3.9726949f, 6.28339f, 0.32022145f},
                            {0.443493f, 1.2992965f, 1.3848047f, 0.68433183f},
                            {kLast, 0.11849216f, 0.06738423f, 0.94889206f}};

float Evaluate(const Piece* pPieces, float t)
{
    // The kLast test stops the search at the closing piece however large t is, which keeps the
    // pointer inside the table; a t equal to a bound still belongs to the lower piece. Type 1 at t
    // = 0.5 passes 0.3897 and takes the second piece: 0.5 * (1.4387829 - 0.2972019) + 0.1556209 =
    // 0.7264.
    while (pPieces->upTo != kLast && t > pPieces->upTo)
        ++pPieces;
    return t * (pPieces->a - pPieces->b * t) + pPieces->c;
}
} // namespace

float AdsrCurve(int type, float t)
{
    switch (type)
    {
    case 1:
        return Evaluate(kExp2, t);
    case 2:
        return Evaluate(kExp4, t);
    case 3:
        return Evaluate(kExp6, t);
    case 4:
        return Evaluate(kExp8, t);
    case 5:
        return Evaluate(kExp10, t);
    default:
        return t;
    }
}
