/*
 * Keeps the envelope's points sorted by time and turns them into one table level per time unit.
 * Rendering first fits a line or parabola to each point, then evaluates these between neighbours,
 * publishes the finished table and pulls the three time parameters into line with its length.
 * Stored points pass through Sanitise before they replace the present ones, because the fitting
 * divides by time differences. Inserting, removing and resetting change the points alone, so a
 * caller has to render afterwards for the change to be heard.
 */
#include "engine/modulation/envelope/CEnvelopeDescSpline.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/envelope/CEnvelopePlayback.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kMaxPointTime =
    static_cast<float>(CEnvelopePlayback::kTableSize - CEnvelopeDescSpline::kEndMargin);

struct DefaultPoint
{
    float time;
    float level;
    int kind;
};
constexpr DefaultPoint kDefaultPoints[] = {{0, 0.0f, 0},    {1, 1.0f, 0},    {250, 0.7f, 1},
                                           {500, 0.6f, 0},  {2000, 0.5f, 1}, {3000, 0.45f, 0},
                                           {3250, 0.2f, 1}, {3500, 0.0f, 0}};
// Reset gives this to both Loop Start and Rel Start, so the player has no section to repeat and
// holds the level of the point at 3000, which is 0.45, until the note-off.
constexpr float kDefaultLoopStart = 3000.0f;
constexpr float kDefaultEnvEnd = 3500.0f;

// Skips absent parameters and equal values, so rendering an unchanged curve again sets no
// parameter.
void SetIfDifferent(CParameter* pParameter, float value)
{
    if (pParameter != nullptr && pParameter->GetValue() != value)
        pParameter->SetValue(value, PAR_MIDI_KEEP, true, true);
}
} // namespace

CEnvelopeDescSpline::CEnvelopeDescSpline(CModuleEnv* pEnv, CEnvelopePlayback* pPlayback)
    : CEnvelopeDesc(pEnv, pPlayback, kVersion)
{
    SetDefaultPoints();
}

CEnvelopeDescSpline::~CEnvelopeDescSpline() = default;

void CEnvelopeDescSpline::SetDefaultPoints()
{
    m_points.clear();
    for (const DefaultPoint& point : kDefaultPoints)
        m_points.push_back(std::make_unique<CEvlSplinePoint>(point.time, point.level, point.kind));
}

void CEnvelopeDescSpline::Reset()
{
    SetDefaultPoints();
    // A description without a record, such as the one CEnvelope::ReadData reads into, has points
    // but no parameters to reset.
    if (m_pPlayback == nullptr)
        return;
    for (CParameter* pParameter : {m_pPlayback->pLoopStart, m_pPlayback->pRelStart})
    {
        if (pParameter == nullptr)
            continue;
        pParameter->SetDefault(kDefaultLoopStart);
        SetIfDifferent(pParameter, kDefaultLoopStart);
    }
    // Env End gets just its default here; its value follows from the last point in RenderTable.
    if (m_pPlayback->pEnvEnd != nullptr)
        m_pPlayback->pEnvEnd->SetDefault(kDefaultEnvEnd);
}

void CEnvelopeDescSpline::WriteData()
{
    WriteInt(static_cast<std::int32_t>(m_points.size()));
    for (const auto& point : m_points)
        WriteChild(*point);
}

void CEnvelopeDescSpline::ReadData(int version)
{
    if (version != kVersion)
        return;
    const std::int32_t count = ReadInt();
    // A negative result is handled as an unknown length, in which case the table length limits the
    // count instead of the bytes left.
    const std::int64_t remaining = RemainingBytes();
    // A count the bytes cannot hold is damage: nothing is allocated for it and the points stay.
    if (count < 0 || (remaining >= 0 && count > remaining / CEvlSplinePoint::kMinStoredBytes) ||
        (remaining < 0 && count > CEnvelopePlayback::kTableLength))
    {
        MarkReadShort();
        return;
    }
    // Points are collected in a local list, so a stream that ends early leaves m_points as they
    // were.
    PointList points;
    points.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto point = std::make_unique<CEvlSplinePoint>();
        ReadChild(*point);
        if (WasReadShort())
            return;
        points.push_back(std::move(point));
    }
    if (!Sanitise(points))
    {
        // Too few usable points for a curve: the envelope starts again from its default.
        SetDefaultPoints();
        return;
    }
    m_points = std::move(points);
}

bool CEnvelopeDescSpline::Sanitise(PointList& points)
{
    // Must come before the sort: a NaN time compares false with everything, which breaks the
    // ordering std::stable_sort relies on. Clamping would not remove it either.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const auto& point)
                                { return !std::isfinite(point->m_time) || !std::isfinite(point->m_level); }),
                 points.end());
    for (auto& point : points)
    {
        point->m_time = std::clamp(point->m_time, 0.0f, kMaxPointTime);
        point->m_level = std::clamp(point->m_level, 0.0f, 1.0f);
        if (point->m_kind != CEvlSplinePoint::kCurve)
            point->m_kind = CEvlSplinePoint::kCorner;
    }
    // Clamping can push several points onto the same time, so sorting and thinning come after it.
    // Stability keeps points of equal time in stored order, which decides the one that survives
    // below.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a->m_time < b->m_time; });
    // Points on top of each other would divide by zero in the coefficients: the later one goes.
    PointList apart;
    apart.reserve(points.size());
    for (auto& point : points)
    {
        // The gap is measured from the last point kept, not from the last one looked at, so a run
        // of close points cannot creep past the limit.
        if (!apart.empty() && point->m_time - apart.back()->m_time < kMinGap)
            continue;
        apart.push_back(std::move(point));
    }
    points = std::move(apart);
    if (points.size() >= 2)
        return true;
    points.clear();
    return false;
}

void CEnvelopeDescSpline::ComputeCoefficients()
{
    if (m_points.empty())
        return;
    // The end points are changed in the list itself, not just for rendering: the curve starts at
    // time 0 and level 0, and its last point returns to level 0.
    CEvlSplinePoint& first = *m_points.front();
    first.m_kind = CEvlSplinePoint::kCorner;
    first.m_time = 0.0f;
    first.m_level = 0.0f;
    first.m_a = first.m_b = 0.0;
    first.m_c = 0.0;
    CEvlSplinePoint& last = *m_points.back();
    last.m_kind = CEvlSplinePoint::kCorner;
    last.m_level = 0.0f;
    for (std::size_t i = 1; i < m_points.size(); ++i)
    {
        CEvlSplinePoint& p = *m_points[i];
        const double x0 = m_points[i - 1]->m_time, y0 = m_points[i - 1]->m_level;
        const double x1 = p.m_time, y1 = p.m_level;
        // A corner, and also the last point, gets the straight line from its predecessor. A corner
        // at (500, 0.6) after a point at (250, 0.7) has slope -0.1 / 250 = -0.0004 and offset 0.6
        // + 0.2 = 0.8. Equal times give a constant instead of a division by zero.
        if (p.m_kind == CEvlSplinePoint::kCorner || i + 1 >= m_points.size() || x1 <= x0)
        {
            p.m_a = 0.0;
            p.m_b = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0.0;
            p.m_c = y1 - p.m_b * x1;
            continue;
        }
        const double x2 = m_points[i + 1]->m_time, y2 = m_points[i + 1]->m_level;
        // Solves for the parabola through the previous point, this one and the next. For (0, 0),
        // (100, 1) and (300, 0) this gives a = -0.00005, b = 0.015 and c = 0. The denominator is
        // zero when this point and the next share a time; a = 0 then leaves the line from the
        // previous point. Doubles matter because squared times above 4096 no longer fit a float's
        // 24-bit mantissa exactly.
        const double denominator = (x1 * x1 - x2 * x2) * (x1 - x0) - (x1 - x2) * (x1 * x1 - x0 * x0);
        p.m_a = denominator != 0.0 ? ((y1 - y2) * (x1 - x0) - (y1 - y0) * (x1 - x2)) / denominator : 0.0;
        p.m_b = ((y1 - y0) - p.m_a * (x1 * x1 - x0 * x0)) / (x1 - x0);
        p.m_c = y1 - p.m_b * x1 - p.m_a * x1 * x1;
    }
}

void CEnvelopeDescSpline::RenderTable(CEnvelopePlayback* pPlayback)
{
    CEnvelopePlayback* const playback = pPlayback != nullptr ? pPlayback : m_pPlayback;
    if (playback == nullptr)
        return;
    ComputeCoefficients();
    // Writing goes to the back table while players read the published one, so each entry has to be
    // filled before Publish; the back table's former contents are not relied on.
    float* table = playback->table.Back(m_pEnv->GetBlockClock());
    const int size = CEnvelopePlayback::kTableSize;
    table[0] = 0.0f;
    std::size_t r = 0;
    int t = 1;
    for (; t < size - 1; ++t)
    {
        // r is the first point at or after t. It just moves forward, so the whole table costs one
        // pass over the points, and the loop ends once t is beyond the last point.
        while (r < m_points.size() && m_points[r]->m_time < static_cast<float>(t))
            ++r;
        if (r >= m_points.size() || r == 0)
            break;
        const CEvlSplinePoint& q = *m_points[r - 1];
        const CEvlSplinePoint& next = *m_points[r];
        double y;
        // A segment next to a corner uses its other end's polynomial, which passes through both
        // ends of the segment.
        if (q.m_kind == CEvlSplinePoint::kCorner)
            y = next.Evaluate(t);
        else if (next.m_kind == CEvlSplinePoint::kCorner)
            y = q.Evaluate(t);
        else
        {
            // Two curve points: their parabolas cross-fade along a raised cosine.
            const double w = (1.0 - std::cos(kPi * (t - q.m_time) / (next.m_time - q.m_time))) * 0.5;
            // Both parabolas meet both points, so the blend does too. The weight is 0 at q, 0.5
            // halfway and 1 at next, and it is flat at both ends, which keeps each point's own
            // slope there.
            y = q.Evaluate(t) + w * (next.Evaluate(t) - q.Evaluate(t));
        }
        // A parabola can overshoot between its points: the one through (0, 0), (100, 1) and (300,
        // 0) reaches 1.125 at 150.
        table[t] = static_cast<float>(std::clamp(y, 0.0, 1.0));
    }
    // The rest of the table is silence (the envelope ends at the first unrendered unit).
    std::fill(table + t, table + CEnvelopePlayback::kTableLength, 0.0f);
    playback->table.Publish(m_pEnv->GetBlockClock());

    // The order of these adjustments gives Loop Start <= Rel Start <= Env End. If a curve with
    // both starts at 3000 is cut to a last point at 2000, Env End becomes 2001, Rel Start follows
    // to 2001 and then Loop Start does too; with Loop Start equal to Env End the channel plays the
    // curve once.
    const float envEnd = static_cast<float>(t);
    SetIfDifferent(playback->pEnvEnd, envEnd);
    if (playback->pRelStart != nullptr && playback->pRelStart->GetValue() > envEnd)
        SetIfDifferent(playback->pRelStart, envEnd);
    if (playback->pLoopStart != nullptr && playback->pRelStart != nullptr &&
        playback->pLoopStart->GetValue() > playback->pRelStart->GetValue())
        SetIfDifferent(playback->pLoopStart, playback->pRelStart->GetValue());
}

int CEnvelopeDescSpline::IndexOf(const CEvlSplinePoint* pPoint) const
{
    for (std::size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_points[i].get() == pPoint)
            return static_cast<int>(i);
    }
    return -1;
}

CEvlSplinePoint* CEnvelopeDescSpline::InsertPoint(float time, float level, int kind)
{
    if (!std::isfinite(time) || !std::isfinite(level))
        return nullptr;
    std::size_t i = 0;
    while (i < m_points.size() && m_points[i]->m_time <= time)
        ++i;
    // A new point needs a neighbour on each side, so the first and last point keep their roles.
    if (i == 0 || i >= m_points.size())
        return nullptr;
    const float before = m_points[i - 1]->m_time;
    const float after = m_points[i]->m_time;
    // Leaves at least one unit on either side: between 100 and 103 the new time is limited to
    // 101..102, while a gap of 2 is refused.
    if (after - before <= 2.0f)
        return nullptr;
    time = std::clamp(time, before + 1.0f, after - 1.0f);
    auto point =
        std::make_unique<CEvlSplinePoint>(time, std::clamp(level, 0.0f, 1.0f),
                                          kind == CEvlSplinePoint::kCurve ? kind : CEvlSplinePoint::kCorner);
    CEvlSplinePoint* const inserted = point.get();
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(i), std::move(point));
    return inserted;
}

void CEnvelopeDescSpline::RemovePoint(CEvlSplinePoint* pPoint)
{
    // The search goes by address, so a pointer that is not in the list gives -1 and is turned away
    // by the same test as the first point.
    const int index = IndexOf(pPoint);
    // The curve needs its first and last point.
    if (index <= 0 || index + 1 >= GetPointCount())
        return;
    m_points.erase(m_points.begin() + index);
}

std::pair<float, float> CEnvelopeDescSpline::GetPointRange(const CEvlSplinePoint* pPoint,
                                                           bool moveFollowing) const
{
    const int index = IndexOf(pPoint);
    if (index < 0)
        return {0.0f, 0.0f};
    const float minimum = index == 0 ? 0.0f : m_points[static_cast<std::size_t>(index) - 1]->m_time + 1.0f;
    const float tableEnd = static_cast<float>(CEnvelopePlayback::kTableSize - kEndMargin);
    float maximum;
    // The points behind move along, so the last one sets the limit: a point at 500 with the last
    // at 3500 has to stay 3000 units before the table's end.
    if (moveFollowing)
        maximum = tableEnd - (m_points.back()->m_time - pPoint->m_time);
    else if (index + 1 == GetPointCount())
        maximum = tableEnd;
    else
        maximum = m_points[static_cast<std::size_t>(index) + 1]->m_time - 1.0f;
    // Near the table's end (or with a following point closer than the step) the bound above can fall below
    // the minimum; a drag limited to an empty range would push the point back past its neighbour.
    return {minimum, std::max(maximum, minimum)};
}
