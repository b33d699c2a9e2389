#pragma once
// A clickable title, logo or line of text that opens a help page or the feedback mail. It stores only its
// link kind (-1 none, 1 home, 2 product, 4 mail) and a path (a page such as "/overview", or the mail's
// subject); the environment's hyperlink manager supplies the addresses and its launcher opens them. Either
// mouse button follows the link. GUI thread.

#include "gui/controls/CGuiControl.h"

#include <wx/colour.h>

#include <string>

class CGuiBitmap;
class CGuiFont;
class CGuiWindow;

class CGuiHyperlink : public CGuiControl
{
public:
    // A bitmap link of the bitmap's size, text colour palette 16, alignment 5.
    CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                  const std::string& bitmapName);
    // A text link in a font of the font manager, its colour copied from the palette entry.
    CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                  const wxSize& size, const std::string& text, int fontIndex, int alignment, int colourIndex);

    // A panel's title: the text in the large font, left and top aligned, in palette entry 16, as every
    // module panel and window heads itself.
    static CGuiHyperlink* MakeTitle(CGuiWindow* window, int kind, const std::string& path,
                                    const wxPoint& position, const wxSize& size, const std::string& text);

    // Opens what the link points to; false when it points nowhere or the handler could not start.
    bool Follow();

    int GetKind() const { return m_kind; }
    const std::string& GetPath() const { return m_path; }
    // A text link's text, empty for a bitmap link, and how it is drawn.
    const std::string& GetText() const { return m_text; }
    const CGuiFont* GetTextFont() const { return m_pFont; }
    int GetAlignment() const { return m_alignment; }
    // The address a click opens now, empty when none.
    std::string GetTarget() const;

private:
    void BindEvents();
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);

    int m_kind;
    std::string m_path;
    std::string m_text;
    CGuiFont* m_pFont = nullptr;
    int m_alignment;
    wxColour m_textColour;
    CGuiBitmap* m_pBitmap = nullptr;
};
