#pragma once
// Draws the envelope editor's surface: rulers, the grid with numbered beats, the Loop Start and Rel Start
// markers with their handles, the rendered curve up to Env End and the points (corners as squares, curve
// points as circles). All positions come from EnvelopeGeometry through the edit logic, so what is drawn is
// what a click hits.
//
// GUI thread.

class CEnvelope;
class CEnvelopeEditLogic;
class wxColour;
class wxDC;
class wxFont;
struct ModulationPalette;

class CEnvelopePainter
{
public:
    // font: the small font for the beat numbers (none: no numbers). A disabled envelope (no unit reads it)
    // draws its markers and curve in the grid's colour.
    static void Paint(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                      const ModulationPalette& palette, const wxFont* font, bool enabled);

private:
    static void PaintGrid(wxDC& dc, const CEnvelopeEditLogic& logic, const ModulationPalette& palette,
                          const wxFont* font);
    static void PaintMarkers(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                             const wxColour& colour);
    static void PaintCurve(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                           const wxColour& colour);
    static void PaintPoints(wxDC& dc, const CEnvelopeEditLogic& logic, CEnvelope& envelope,
                            const wxColour& outline, const wxColour& fill);
};
