/*
 * Rasterises simple shapes into a row-major array of RGB pixels in which one colour value doubles
 * as the mask. Rectangles, frames, gradients, lines and discs all end in Plot, which does the
 * clipping and keeps drawn pixels distinct from the mask; ClearToMask is the way back to it.
 * Shapes are opaque, so a later call overwrites what an earlier one drew.
 */
#include "tools/resgen/vmPixelCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

vmRgb MixRgb(const vmRgb& a, const vmRgb& b, double t)
{
    // The subtraction is done in int, so a falling channel works as well: 200 to 100 at t = 0.25
    // gives 175. Keep t within 0..1, as nothing clamps the result to a byte.
    auto mix = [t](std::uint8_t from, std::uint8_t to)
    { return static_cast<std::uint8_t>(std::lround(from + (to - from) * t)); };
    return vmRgb{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

vmPixelCanvas::vmPixelCanvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height), kMaskWhite)
{
}

void vmPixelCanvas::Plot(int x, int y, const vmRgb& colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[y * m_width + x] = colour == kMaskWhite ? kOffWhite : colour;
}

void vmPixelCanvas::ClearToMask(int x, int y)
{
    if (x >= 0 && y >= 0 && x < m_width && y < m_height)
        m_pixels[y * m_width + x] = kMaskWhite;
}

void vmPixelCanvas::FillRect(int x, int y, int width, int height, const vmRgb& colour)
{
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            Plot(column, row, colour);
}

void vmPixelCanvas::FrameRect(int x, int y, int width, int height, const vmRgb& colour)
{
    // Line draws both of its end points, hence the - 1 on the far edges.
    Line(x, y, x + width - 1, y, colour);
    Line(x, y + height - 1, x + width - 1, y + height - 1, colour);
    Line(x, y, x, y + height - 1, colour);
    Line(x + width - 1, y, x + width - 1, y + height - 1, colour);
}

void vmPixelCanvas::FillVerticalGradient(int x, int y, int width, int height, const vmRgb& top,
                                         const vmRgb& bottom)
{
    for (int row = 0; row < height; ++row)
        FillRect(x, y + row, width, 1, MixRgb(top, bottom, height > 1 ? row / double(height - 1) : 0.0));
}

void vmPixelCanvas::Line(int x0, int y0, int x1, int y1, const vmRgb& colour)
{
    // Bresenham: every step moves one pixel along the major axis.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Keeping dy negative lets one error term serve both axes. From (0, 0) to (3, 1) it starts at
    // 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    int error = dx + dy;
    for (;;)
    {
        Plot(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            y0 += sy;
        }
    }
}

void vmPixelCanvas::Disc(double cx, double cy, double radius, const vmRgb& colour, double inner)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
        {
            const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (distance <= radius && distance >= inner)
                Plot(x, y, colour);
        }
}
