#pragma once
// The modulation editors' plain geometry in the toolkit's types, for the painters, and crisp pixels: the
// toolkit's Cairo drawing antialiases by default, which would smear one-pixel lines and the corners of the
// points that clicks aim at.

#include "gui/modulation/logic/GuiGeometry.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

#include <vector>

inline wxRect ToWxRect(const GuiRect& rect)
{
    return wxRect(rect.x, rect.y, rect.width, rect.height);
}

inline std::vector<wxPoint> ToWxPoints(const std::vector<GuiPoint>& points)
{
    std::vector<wxPoint> out;
    out.reserve(points.size());
    for (const GuiPoint& point : points)
        out.emplace_back(point.x, point.y);
    return out;
}

inline void UseCrispPixels(wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
}
