#include "gui/links/CGuiHyperlink.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/core/instance/CGuiHyperlinkMgr.h"
#include "gui/env/CGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiBitmap.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiBackgroundRenderer.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

namespace
{
constexpr int kLinkColourIndex = 16;
// Left and top.
constexpr int kBitmapAlignment = 5;
} // namespace

CGuiHyperlink::CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                             const std::string& bitmapName)
    : m_pWindow(window), m_kind(kind), m_path(path), m_alignment(kBitmapAlignment),
      m_textColour(window->GetGuiEnv()->GetColorTable()->GetColour(kLinkColourIndex)),
      m_pBitmap(window->GetGuiEnv()->GetBitmapMgr()->GetBitmap(bitmapName))
{
    const wxSize size =
        m_pBitmap != nullptr ? wxSize(m_pBitmap->GetWidth(), m_pBitmap->GetHeight()) : wxSize(1, 1);
    Build(position, size);
}

CGuiHyperlink::CGuiHyperlink(CGuiWindow* window, int kind, const std::string& path, const wxPoint& position,
                             const wxSize& size, const std::string& text, int fontIndex, int alignment,
                             int colourIndex)
    : m_pWindow(window), m_kind(kind), m_path(path), m_text(text),
      m_pFont(window->GetGuiEnv()->GetFontMgr()->GetFont(fontIndex)), m_alignment(alignment),
      m_textColour(window->GetGuiEnv()->GetColorTable()->GetColour(colourIndex))
{
    Build(position, size);
}

void CGuiHyperlink::Build(const wxPoint& position, const wxSize& size)
{
    Create(m_pWindow, wxID_ANY, position, size, wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_kind != CGuiHyperlinkMgr::kNoLink)
        SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &CGuiHyperlink::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiHyperlink::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CGuiHyperlink::OnMouseDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &CGuiHyperlink::OnMouseDown, this);
    Bind(wxEVT_KEY_DOWN, &CGuiHyperlink::OnKey, this);
    Bind(wxEVT_KEY_UP, &CGuiHyperlink::OnKey, this);
}

std::string CGuiHyperlink::GetTarget() const
{
    const CGuiHyperlinkMgr* links = m_pWindow->GetGuiEnv()->GetHyperlinkMgr();
    return links != nullptr ? links->MakeLinkUrl(m_kind, m_path) : std::string();
}

bool CGuiHyperlink::Follow()
{
    const std::string target = GetTarget();
    if (target.empty())
        return false;
    m_pWindow->GetGuiEnv()->GetEffect()->LogF(false, "CGuiHyperlink::Follow() %s", target.c_str());
    return m_pWindow->GetGuiEnv()->GetLinkLauncher().Open(target);
}

void CGuiHyperlink::OnMouseDown(wxMouseEvent& event)
{
    if (event.LeftDown() || event.RightDown())
        Follow();
    // The window hears the press too (its events 10 to 12), as with every control.
    wxMouseEvent forwarded(event);
    forwarded.SetEventObject(m_pWindow);
    forwarded.SetPosition(event.GetPosition() + GetPosition());
    m_pWindow->GetEventHandler()->ProcessEvent(forwarded);
}

void CGuiHyperlink::OnKey(wxKeyEvent& event)
{
    m_pWindow->GetGuiEnv()->ForwardComputerKey(event);
}

void CGuiHyperlink::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (CGuiBackgroundRenderer* renderer = m_pWindow->GetRenderer())
        renderer->Paint(dc, wxPoint(0, 0), size, GetPosition() + m_pWindow->GetOffset());
    if (m_pBitmap != nullptr)
        m_pBitmap->Draw(dc, wxPoint(0, 0));
    if (!m_text.empty() && m_pFont != nullptr)
    {
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(m_textColour);
        m_pFont->DrawText(dc, wxString::FromUTF8(m_text), wxRect(wxPoint(0, 0), size), m_alignment);
    }
}
