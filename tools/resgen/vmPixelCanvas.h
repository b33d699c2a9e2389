#pragma once
// A small RGB canvas for drawing the editor's bitmaps at build time. Pure white (255, 255, 255) is the mask
// colour the editor draws through: a fresh canvas is all mask, and any visible pixel plotted in pure white
// becomes off-white so that it stays visible.

#include <cstdint>
#include <vector>

struct vmRgb
{
    std::uint8_t red, green, blue;

    bool operator==(const vmRgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const vmRgb& other) const { return !(*this == other); }
};

constexpr vmRgb kMaskWhite{255, 255, 255};
constexpr vmRgb kOffWhite{250, 250, 250};

// Linear blend from a (t = 0) to b (t = 1).
vmRgb MixRgb(const vmRgb& a, const vmRgb& b, double t);

class vmPixelCanvas
{
public:
    vmPixelCanvas(int width, int height);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const vmRgb& GetPixel(int x, int y) const { return m_pixels[y * m_width + x]; }

    // Pixels outside the canvas are ignored, so shapes may be clipped at the edges.
    void Plot(int x, int y, const vmRgb& colour);
    void ClearToMask(int x, int y);
    void FillRect(int x, int y, int width, int height, const vmRgb& colour);
    void FrameRect(int x, int y, int width, int height, const vmRgb& colour);
    // Top row in top, bottom row in bottom, rows between blended.
    void FillVerticalGradient(int x, int y, int width, int height, const vmRgb& top, const vmRgb& bottom);
    void Line(int x0, int y0, int x1, int y1, const vmRgb& colour);
    // Pixels whose centre lies within radius of (cx, cy); with inner > 0 a ring.
    void Disc(double cx, double cy, double radius, const vmRgb& colour, double inner = 0.0);

private:
    int m_width;
    int m_height;
    std::vector<vmRgb> m_pixels;
};
