/*
 * Prepares two bitmaps with one mask from a decoded image, so that Draw can copy either the
 * picture itself or its shape filled with a tint.
 */
#include "gui/resources/CGuiBitmap.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>

CGuiBitmap::CGuiBitmap(const wxImage& image)
{
    if (!image.IsOk())
        return;
    wxImage masked = image.Copy();
    masked.SetMaskColour(255, 255, 255);
    m_bitmap = wxBitmap(masked, 24);
    m_silhouette = wxBitmap(masked.GetWidth(), masked.GetHeight(), 24);
    // The mask makes the white pixels transparent; the bitmap takes ownership of it.
    m_silhouette.SetMask(new wxMask(wxBitmap(image, 24), *wxWHITE));
}

void CGuiBitmap::Draw(wxDC& dc, const wxPoint& destination, const wxSize& size, const wxPoint& source,
                      const wxColour* pTint) const
{
    if (!IsOk())
        return;
    // Never read beyond the bitmap: a frame index past the last frame draws what is left, or nothing.
    const int width = std::min(size.x > 0 ? size.x : GetWidth(), GetWidth() - source.x);
    // With a bitmap 50 high, a 20-pixel frame at source.y 40 is cut to 10 rows; at source.y 60 the
    // height is -10 and nothing is drawn.
    const int height = std::min(size.y > 0 ? size.y : GetHeight(), GetHeight() - source.y);
    if (width <= 0 || height <= 0 || source.x < 0 || source.y < 0)
        return;

    if (pTint != nullptr)
    {
        // The canvas ends with this block and so releases the silhouette, which can be selected
        // into only one memory DC at a time.
        wxMemoryDC canvas(m_silhouette);
        canvas.SetPen(wxPen(*pTint));
        canvas.SetBrush(wxBrush(*pTint));
        canvas.DrawRectangle(0, 0, GetWidth(), GetHeight());
    }
    wxMemoryDC sourceDc;
    sourceDc.SelectObjectAsSource(pTint != nullptr ? m_silhouette : m_bitmap);
    dc.Blit(destination.x, destination.y, width, height, &sourceDc, source.x, source.y, wxCOPY, true);
}
