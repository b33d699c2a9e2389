#include "tools/resgen/vmBmpEncoder.h"

#include <algorithm>

namespace
{
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool CollectPalette(const vmPixelCanvas& canvas, std::size_t capacity, std::vector<vmRgb>& palette)
{
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
        {
            const vmRgb& colour = canvas.GetPixel(x, y);
            if (std::find(palette.begin(), palette.end(), colour) != palette.end())
                continue;
            if (palette.size() == capacity)
                return false;
            palette.push_back(colour);
        }
    return true;
}

int PaletteIndex(const std::vector<vmRgb>& palette, const vmRgb& colour)
{
    return static_cast<int>(std::find(palette.begin(), palette.end(), colour) - palette.begin());
}

// One row of pixels at the given depth, padded to a multiple of four bytes.
std::vector<std::uint8_t> EncodeRow(const vmPixelCanvas& canvas, int y, int bitsPerPixel,
                                    const std::vector<vmRgb>& palette)
{
    std::vector<std::uint8_t> row;
    for (int x = 0; x < canvas.GetWidth(); ++x)
    {
        const vmRgb& colour = canvas.GetPixel(x, y);
        if (bitsPerPixel == 24)
        {
            row.insert(row.end(), {colour.blue, colour.green, colour.red});
        }
        else if (bitsPerPixel == 8)
        {
            row.push_back(static_cast<std::uint8_t>(PaletteIndex(palette, colour)));
        }
        else if (x % 2 == 0)
        {
            row.push_back(static_cast<std::uint8_t>(PaletteIndex(palette, colour) << 4));
        }
        else
        {
            row.back() |= static_cast<std::uint8_t>(PaletteIndex(palette, colour));
        }
    }
    row.resize((row.size() + 3) / 4 * 4, 0);
    return row;
}
} // namespace

bool EncodeBmp(const vmPixelCanvas& canvas, int bitsPerPixel, std::vector<std::uint8_t>& file,
               std::string& error)
{
    std::vector<vmRgb> palette;
    if (bitsPerPixel != 24)
    {
        const std::size_t capacity = bitsPerPixel == 8 ? 256 : bitsPerPixel == 4 ? 16 : 0;
        if (capacity == 0)
        {
            error = "unsupported depth " + std::to_string(bitsPerPixel);
            return false;
        }
        if (!CollectPalette(canvas, capacity, palette))
        {
            error = "more than " + std::to_string(capacity) + " colours";
            return false;
        }
        palette.resize(capacity, vmRgb{0, 0, 0});
    }

    std::vector<std::uint8_t> pixels;
    for (int y = canvas.GetHeight() - 1; y >= 0; --y) // bottom-up
    {
        const std::vector<std::uint8_t> row = EncodeRow(canvas, y, bitsPerPixel, palette);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }

    const std::uint32_t pixelOffset =
        kFileHeaderBytes + kInfoHeaderBytes + static_cast<std::uint32_t>(palette.size() * 4);
    file.clear();
    file.push_back('B');
    file.push_back('M');
    PutLe(file, pixelOffset + static_cast<std::uint32_t>(pixels.size()), 4);
    PutLe(file, 0, 4); // reserved
    PutLe(file, pixelOffset, 4);
    PutLe(file, kInfoHeaderBytes, 4);
    PutLe(file, static_cast<std::uint32_t>(canvas.GetWidth()), 4);
    PutLe(file, static_cast<std::uint32_t>(canvas.GetHeight()), 4);
    PutLe(file, 1, 2); // planes
    PutLe(file, static_cast<std::uint32_t>(bitsPerPixel), 2);
    PutLe(file, 0, 4); // uncompressed
    PutLe(file, static_cast<std::uint32_t>(pixels.size()), 4);
    PutLe(file, 2835, 4); // 72 dpi, in pixels per metre
    PutLe(file, 2835, 4);
    PutLe(file, static_cast<std::uint32_t>(palette.size()), 4);
    PutLe(file, 0, 4); // all colours important
    for (const vmRgb& colour : palette)
        file.insert(file.end(), {colour.blue, colour.green, colour.red, 0});
    file.insert(file.end(), pixels.begin(), pixels.end());
    return true;
}
