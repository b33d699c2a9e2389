/*
 * Draws one line of caption text over the window's background and keeps it in step with a palette
 * colour. Both public constructors lead into the private one, which registers for that colour and
 * makes the window the listener for the label's events. The text is looked up at each draw rather
 * than cached, so a repaint is enough to show a new one.
 */
#include "gui/controls/text/CGuiParamLabel.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

// The colour argument is ignored. The empty text is the fallback for a parameter without a name,
// until SetText gives another.
CGuiParamLabel::CGuiParamLabel(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                               const wxSize& size, int fontIndex, const wxColour& /*colour*/, int alignment)
    : CGuiParamLabel(pWindow, pParameter, std::string(), kKindText, position, size, fontIndex, alignment)
{
}

CGuiParamLabel::CGuiParamLabel(CGuiWindow* pWindow, const std::string& text, const wxPoint& position,
                               const wxSize& size, int fontIndex, const wxColour& /*colour*/, int alignment)
    : CGuiParamLabel(pWindow, nullptr, text, kKindFixedLabel, position, size, fontIndex, alignment)
{
}

// CGuiColorUser has to be built before m_colour, which reads the starting colour through its
// table; base classes come before members, so this order holds.
CGuiParamLabel::CGuiParamLabel(CGuiWindow* pWindow, CParameter* pParameter, const std::string& text, int kind,
                               const wxPoint& position, const wxSize& size, int fontIndex, int alignment)
    : CGuiControl(pWindow, position, size, wxID_ANY, 0),
      CGuiParamControl(pWindow, pParameter, kind, -1, pWindow),
      CGuiColorUser(pWindow->GetGuiEnv()->GetColorTable(), ColourBit(kTextColour)), m_text(text),
      m_fontIndex(fontIndex), m_alignment(alignment), m_colour(GetColorTable()->GetColour(kTextColour))
{
    Bind(wxEVT_PAINT, &CGuiParamLabel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiParamLabel::OnLeftDown, this);
    // A caption, not a control: clicks and keys go to the window around it.
    Disable();
}

void CGuiParamLabel::SetText(const std::string& text)
{
    // On a label whose parameter has a name this changes only the fallback: GetShownText goes on
    // returning the name.
    m_text = text;
    Repaint();
}

std::string CGuiParamLabel::GetShownText() const
{
    const CParameter* pParameter = GetParameter();
    if (pParameter != nullptr && !pParameter->GetName().empty())
        return pParameter->GetName();
    return m_text;
}

void CGuiParamLabel::OnColourChanged(int index, const wxColour& colour)
{
    if (index != kTextColour)
        return;
    m_colour = colour;
    Repaint();
    NotifyEvent(kEventRepaint);
}

void CGuiParamLabel::OnLeftDown(wxMouseEvent& event)
{
    // The constructor disables the label, so this event goes out only after someone has enabled
    // it.
    if (IsThisEnabled())
        NotifyEvent(kEventLeftButton);
    OnMouseEvent(event);
}

void CGuiParamLabel::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CGuiParamLabel::Draw(wxDC& dc)
{
    PaintBackground(dc);
    CGuiFont* pFont = GetControlGuiEnv()->GetFontMgr()->GetFont(m_fontIndex);
    // The background is already painted here, so a font index without a font leaves an empty label
    // rather than stale pixels.
    if (pFont == nullptr)
        return;
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetTextForeground(m_colour);
    pFont->DrawText(dc, Latin1ToWx(GetShownText()), wxRect(wxPoint(0, 0), GetClientSize()), m_alignment);
}
