/*
 * A control that shows a bitmap or a line of text and opens a web address when clicked. Each
 * constructor fills the members for its own form, and OnPaint draws whichever is present. A click
 * runs OnMouseDown, then Follow, which asks GetTarget for the address and hands it to the
 * environment's link launcher. Bitmap, font and link manager are looked up through the window's
 * environment.
 */
#include "gui/links/CGuiHyperlink.h"

#include "engine/instance/CAEEnv.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiBitmap.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

namespace
{
constexpr int kLinkColourIndex = 16;
// Left and top.
constexpr int kLeftTopAlignment = 5;
constexpr int kLargeFont = 1;

CGuiBitmap* FindBitmap(CGuiWindow* window, const std::string& name)
{
    return window->GetGuiEnv()->GetBitmapMgr()->GetBitmap(name);
}

// The base constructor needs a size before m_pBitmap is set, hence a lookup of its own. Without a
// bitmap the control shrinks to 1 by 1, and OnPaint draws only the background.
wxSize BitmapSize(CGuiWindow* window, const std::string& name)
{
    const CGuiBitmap* bitmap = FindBitmap(window, name);
    return bitmap != nullptr ? wxSize(bitmap->GetWidth(), bitmap->GetHeight()) : wxSize(1, 1);
}
} // namespace

CGuiHyperlink::CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                             const std::string& bitmapName)
    : CGuiControl(window, position, BitmapSize(window, bitmapName)), m_kind(kind), m_path(path),
      m_alignment(kLeftTopAlignment),
      m_textColour(window->GetGuiEnv()->GetColorTable()->GetColour(kLinkColourIndex)),
      m_pBitmap(FindBitmap(window, bitmapName))
{
    BindEvents();
}

// The size comes from the caller and is not measured from the text; the whole rectangle takes
// clicks, including the part beside the words.
CGuiHyperlink::CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                             const wxSize& size, const std::string& text, int fontIndex, int alignment,
                             int colourIndex)
    : CGuiControl(window, position, size), m_kind(kind), m_path(path), m_text(text),
      m_pFont(window->GetGuiEnv()->GetFontMgr()->GetFont(fontIndex)), m_alignment(alignment),
      m_textColour(window->GetGuiEnv()->GetColorTable()->GetColour(colourIndex))
{
    BindEvents();
}

CGuiHyperlink* CGuiHyperlink::MakeTitle(CGuiWindow* window, int kind, const std::string& path,
                                        const wxPoint& position, const wxSize& size, const std::string& text)
{
    return new CGuiHyperlink(window, kind, path, position, size, text, kLargeFont, kLeftTopAlignment,
                             kLinkColourIndex);
}

// Called by both constructors after m_kind is set, because the hand cursor depends on it. The
// click handlers are bound even for kNoLink; whether anything opens is decided in Follow.
void CGuiHyperlink::BindEvents()
{
    if (m_kind != CGuiHyperlinkMgr::kNoLink)
        SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CGuiHyperlink::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiHyperlink::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CGuiHyperlink::OnMouseDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &CGuiHyperlink::OnMouseDown, this);
}

// Built anew at each call from kind and path, so nothing here can go stale; empty when the
// environment has no link manager.
std::string CGuiHyperlink::GetTarget() const
{
    const CGuiHyperlinkMgr* links = GetControlGuiEnv()->GetHyperlinkMgr();
    return links != nullptr ? links->MakeLinkUrl(m_kind, m_path) : std::string();
}

// False for an empty target, otherwise the launcher's answer. The log line comes first, so an
// attempt is recorded even if opening fails.
bool CGuiHyperlink::Follow()
{
    const std::string target = GetTarget();
    if (target.empty())
        return false;
    CGuiServices* env = GetControlGuiEnv();
    env->GetEffect()->LogF(false, "CGuiHyperlink::Follow() %s", target.c_str());
    return env->GetLinkLauncher().Open(target);
}

void CGuiHyperlink::OnMouseDown(wxMouseEvent& event)
{
    // The middle button opens nothing, but its event still reaches OnMouseEvent below like the
    // others.
    if (event.LeftDown() || event.RightDown())
        Follow();
    OnMouseEvent(event);
}

void CGuiHyperlink::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    PaintBackground(dc);
    if (m_pBitmap != nullptr)
        m_pBitmap->Draw(dc, wxPoint(0, 0));
    // The bitmap form has no text and skips this part.
    if (!m_text.empty() && m_pFont != nullptr)
    {
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(m_textColour);
        m_pFont->DrawText(dc, wxString::FromUTF8(m_text), wxRect(wxPoint(0, 0), GetClientSize()),
                          m_alignment);
    }
}
