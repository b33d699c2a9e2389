/*
 * Draws a provider's curve, one point per pixel column, over a frame and cross grid. OnIdle
 * compares the provider's change count with the last one seen and asks for a redraw when they
 * differ; Draw then fetches the points and maps each through ValueToY. Without a provider only the
 * frame and grid appear.
 */
#include "gui/controls/CGuiCurveDisplayWithMenu.h"

#include "engine/core/params/CCurveProvider.h"
#include "gui/controls/GuiControlDrawing.h"

#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>

namespace
{
// The grid: the frame colour brightened towards white.
wxColour GridColour(const wxColour& c)
{
    // Maps 0 to 51 and 255 to 255, so the result always fits a byte.
    const auto brighten = [](unsigned char v) { return static_cast<unsigned char>(0.8 * v + 51); };
    return wxColour(brighten(c.Red()), brighten(c.Green()), brighten(c.Blue()));
}

wxColour CurveColour(const wxColour& c)
{
    // A stronger lift than the grid's: 0 becomes 153, while 255 stays 255.
    const auto brighten = [](unsigned char v) { return static_cast<unsigned char>(0.4 * v + 153); };
    return wxColour(brighten(c.Red()), brighten(c.Green()), brighten(c.Blue()));
}
} // namespace

CGuiCurveDisplayWithMenu::CGuiCurveDisplayWithMenu(CGuiWindow* pWindow, CParameter* pParameter,
                                                   const wxPoint& position, const wxSize& size,
                                                   CCurveProvider* pProvider)
    : CGuiParamOptionMenu(pWindow, pParameter, position, size), m_pProvider(pProvider)
{
    SetShowMidiState(false);
    m_points.assign(static_cast<std::size_t>(2 * std::max(GetBar().GetWidth(), 1)), 0.0f);
}

void CGuiCurveDisplayWithMenu::OnIdle()
{
    CGuiParamControl::OnIdle();
    if (m_pProvider == nullptr)
        return;
    const long long changes = m_pProvider->GetCurveChangeCount();
    if (changes == m_seenChangeCount)
        return;
    // The count starts at -1, so a provider reporting 0 still gets its first redraw.
    m_seenChangeCount = changes;
    Redraw();
}

int CGuiCurveDisplayWithMenu::ValueToY(float value) const
{
    const int h = GetBar().GetHeight();
    // For h = 45, +1 gives 45 - 40 - 3 = 2, 0 gives 22 (the grid's middle line) and -1 gives 42.
    // Values outside -1..+1 are not clamped.
    return h - static_cast<int>((value + 1.0f) * 0.5f * static_cast<float>(h - 5)) - 3;
}

void CGuiCurveDisplayWithMenu::Draw(wxDC& dc)
{
    const int w = GetBar().GetWidth();
    const int h = GetBar().GetHeight();
    CGuiServices* env = GetControlGuiEnv();
    const wxColour frame = guidraw::PaletteColour(env, kFrameColour);
    dc.SetPen(wxPen(guidraw::PaletteColour(env, kOutlineColour)));
    dc.SetBrush(wxBrush(frame));
    dc.DrawRectangle(0, 0, w, h);
    const wxColour grid = GridColour(frame);
    guidraw::HorizontalRun(dc, grid, 1, w - 1, h / 2);
    guidraw::VerticalRun(dc, grid, w / 2 - 1, 1, h - 1);
    const int columns = w - 2;
    if (m_pProvider == nullptr || columns < 1)
        return;
    m_pProvider->GetCurve(m_points.data(), columns);
    ++m_fetchCount;
    const wxColour pen = IsControlEnabled() ? CurveColour(guidraw::PaletteColour(env, kCurveColour)) : grid;
    // Each column joins its value to the next one's with a vertical run: exact pixels, no antialiasing.
    int y = ValueToY(m_points[0]);
    for (int column = 1; column < columns; ++column)
    {
        const int next = ValueToY(m_points[static_cast<std::size_t>(column)]);
        // The + 1 keeps a flat stretch one pixel high, since the run's end is exclusive.
        guidraw::VerticalRun(dc, pen, column, std::min(y, next), std::max(y, next) + 1);
        y = next;
    }
    // The last point has no successor to join, so it gets a single pixel in the last column inside
    // the frame.
    guidraw::VerticalRun(dc, pen, columns, y, y + 1);
}
