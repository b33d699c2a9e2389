#pragma once
// Pixel points and rectangles of the modulation editors' geometry, and the mouse modifiers their logic
// reads: plain values, so that the mapping and the mouse rules run and are tested without a display.

struct GuiPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const GuiPoint& other) const { return x == other.x && y == other.y; }
};

struct GuiRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const GuiRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

struct GuiModifiers
{
    bool shift = false;
    bool control = false;
    bool alt = false;
};
