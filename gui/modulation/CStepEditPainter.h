#pragma once
// Draws the step sequencer editor: the active columns up to "Length", the beat lines (solid and numbered on
// beats, dotted between) and one bar per note spanning its ties, its height the velocity. Geometry from
// StepEditGeometry, so the bars stand where clicks edit them.
//
// GUI thread.

class wxDC;
class wxFont;
struct ModulationPalette;

class CStepEditPainter
{
public:
    // steps: the 32 step values; resolution: steps per whole note (8, 16 or 32); font: the small font for
    // the beat numbers (none: no numbers).
    static void Paint(wxDC& dc, int width, int height, const float* steps, int length, int resolution,
                      const ModulationPalette& palette, const wxFont* font);
};
