#pragma once
// Encodes a canvas as a Windows BMP file (BITMAPINFOHEADER, bottom-up rows padded to four bytes): 24 bits
// per pixel, or 8 or 4 bits with a palette of the colours the canvas uses.

#include "tools/resgen/vmPixelCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

// False with error set when the canvas has more colours than the depth's palette holds, or the depth is not
// 4, 8 or 24.
bool EncodeBmp(const vmPixelCanvas& canvas, int bitsPerPixel, std::vector<std::uint8_t>& file,
               std::string& error);
