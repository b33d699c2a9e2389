#pragma once
// Where things are in the step sequencer editor: 32 columns of 10 pixels, each showing its step as a bar
// whose height is the velocity, a note and the ties after it drawn as one bar, beat lines and numbers in a
// strip above. Steps: above 0 a note with that velocity (0..1], 0 a rest, -1 a tie that lengthens the note
// before it. Only the columns below the sequence's length are edited and drawn.
//
// Free functions over plain values; the control paints with them and CStepEditLogic edits with them.

#include "gui/modulation/logic/GuiGeometry.h"

#include <vector>

namespace StepEditGeometry
{
constexpr int kStepCount = 32;
constexpr int kColumnWidth = 10;
constexpr float kTie = -1.0f;
// A click this low in the step area sets a rest.
constexpr float kRestBelow = 0.025f;

// The step area of a control of width x height pixels, with the beat-number strip above it.
GuiRect StepArea(int width, int height);
// The column under x, or -1 outside the first `length` columns.
int ColumnAt(const GuiRect& area, int x, int length);
// The note a column belongs to: the column itself unless it is a tie, else the note (or first step) before.
int NoteOf(const float* steps, int column);
// The note at column and the ties after it, counted within the length.
int RunLength(const float* steps, int column, int length);
// The velocity for a pointer at y: 0 (a rest) near the bottom or below, 1 at the top or above.
float ValueAt(const GuiRect& area, int y);

struct StepBar
{
    int column;
    int run; // the note and its ties
    GuiRect rect;
};
// The bars of the notes within the length (rests draw nothing).
std::vector<StepBar> Bars(const GuiRect& area, const float* steps, int length);

struct BeatLine
{
    int x;
    bool beat;      // solid; the others are dotted
    int beatNumber; // 1, 2, ... on beats, else 0
    bool labelled;  // the number fits before the end of the active area
};
// The column lines for a length and a resolution (8, 16 or 32: steps per whole note).
std::vector<BeatLine> BeatLines(const GuiRect& area, int length, int resolution);
} // namespace StepEditGeometry
