#pragma once
// One of the editor's bitmaps, decoded once, drawn through a mask of its white (255, 255, 255) pixels:
// either as it is, or as a silhouette in one colour (a tint) painted through the same mask. Buttons with
// several states stack their frames vertically and draw one frame by its source position.
//
// Owned by the bitmap manager. GUI thread only.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxImage;

class CGuiBitmap
{
public:
    // An image that could not be decoded gives an empty bitmap, which draws nothing.
    explicit CGuiBitmap(const wxImage& image);

    bool IsOk() const { return m_bitmap.IsOk(); }
    int GetWidth() const { return m_bitmap.IsOk() ? m_bitmap.GetWidth() : 0; }
    int GetHeight() const { return m_bitmap.IsOk() ? m_bitmap.GetHeight() : 0; }

    // Copies the part of the bitmap at source, of size (0 in either direction: the bitmap's own width or
    // height), to destination through the mask; with a tint, the part's shape is drawn in that one colour.
    void Draw(wxDC& dc, const wxPoint& destination, const wxSize& size = wxSize(0, 0),
              const wxPoint& source = wxPoint(0, 0), const wxColour* pTint = nullptr) const;

private:
    wxBitmap m_bitmap;
    // Painted all over in the tint before each tinted draw; carries the same mask as m_bitmap.
    mutable wxBitmap m_silhouette;
};
