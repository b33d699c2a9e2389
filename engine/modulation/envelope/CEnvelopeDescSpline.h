#pragma once
// A spline envelope's curve: an ordered list of points (times strictly rising, the first at time 0, level 0
// and the last at level 0) joined by lines and parabolas, rendered into a 60000-point table. Where two curve
// points meet, their parabolas cross-fade along a raised cosine.
//
// Stream (version 1): int32 point count, then each point's own bytes. Points read from a program are
// sanitised before they replace the current ones (see Sanitise): stored data cannot put NaN into the
// table or divide by zero. A record that ends early or claims more points than its bytes can hold leaves
// the current points as they were.
//
// Owned by its CEnvelope. Edits and reads on host or GUI threads; rendering publishes the table by a
// pointer swap under the program lock, so the audio thread never reads a half-rendered table.

#include "engine/modulation/envelope/CEnvelopeDesc.h"
#include "engine/modulation/envelope/CEvlSplinePoint.h"

#include <memory>
#include <utility>
#include <vector>

class CEnvelopeDescSpline : public CEnvelopeDesc
{
public:
    static constexpr int kVersion = 1;
    // Points stay this far before the table's end (the editor's limit) and at least one unit apart.
    static constexpr int kEndMargin = 10;
    static constexpr float kMinGap = 1.0f;

    CEnvelopeDescSpline(CModuleEnv* pEnv, CEnvelopePlayback* pPlayback);
    ~CEnvelopeDescSpline() override;

    void WriteData() override;
    void ReadData(int version) override;
    // The default curve; Loop Start and Rel Start default to 3000 and Env End to 3500.
    void Reset() override;
    void RenderTable(CEnvelopePlayback* pPlayback) override;

    // A new point between two existing ones at least 2 units apart; null otherwise.
    CEvlSplinePoint* InsertPoint(float time, float level, int kind);
    void RemovePoint(CEvlSplinePoint* pPoint);
    // The time range a point may be dragged within.
    std::pair<float, float> GetPointRange(const CEvlSplinePoint* pPoint, bool moveFollowing) const;

    // Takes over the points of another description (one a read filled).
    void TakePoints(CEnvelopeDescSpline& other) { m_points = std::move(other.m_points); }

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    CEvlSplinePoint* GetPoint(int index) const { return m_points[static_cast<std::size_t>(index)].get(); }

    // Drops points that are no numbers, clamps times and levels, sorts by time and drops points closer
    // than kMinGap to the one before; false (and nothing kept) when fewer than two points remain.
    static bool Sanitise(std::vector<std::unique_ptr<CEvlSplinePoint>>& points);

private:
    using PointList = std::vector<std::unique_ptr<CEvlSplinePoint>>;
    void SetDefaultPoints();
    void ComputeCoefficients();
    int IndexOf(const CEvlSplinePoint* pPoint) const;

    PointList m_points;
};
