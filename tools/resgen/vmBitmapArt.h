#pragma once
// The editor's bitmaps, drawn in code: every entry's name, table, size, depth, frame count and drawing.
// Frames are stacked vertically and equally tall. Shapes are drawn on the mask colour (white), so what is not
// drawn stays transparent; buttons that the editor tints draw their shape in one dark ink.

#include "tools/resgen/vmPixelCanvas.h"

#include <vector>

enum class vmResourceTable
{
    kEditor,
    kPlugIn
};

struct vmBitmapArt
{
    const char* name;
    vmResourceTable table;
    int width;
    int height;
    int bitsPerPixel;
    int frames;
    void (*draw)(vmPixelCanvas& canvas);
};

// In the order of their tables.
const std::vector<vmBitmapArt>& GetBitmapArt();
