/*
 * Turns a change of the shown value or of a palette colour into a repaint, and paints by handing a
 * buffered dc to the subclass's Draw. GetText and GetTextArea work out the text and its place anew
 * at each call, so there is no stored copy to keep up to date.
 */
#include "gui/controls/CGuiParamValueControl.h"

#include "engine/core/params/CParameter.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

namespace
{
CGuiColorTable* ColorTableOf(CGuiWindow* pWindow)
{
    return pWindow != nullptr && pWindow->GetGuiEnv() != nullptr ? pWindow->GetGuiEnv()->GetColorTable()
                                                                 : nullptr;
}
} // namespace

CGuiParamValueControl::CGuiParamValueControl(CGuiWindow* pWindow, CParameter* pParameter,
                                             const wxPoint& position, const wxSize& size)
    : CGuiControl(pWindow, position, size, kControlId), CGuiParamControl(pWindow, pParameter, kKindValue),
      CGuiColorUser(ColorTableOf(pWindow))
{
    wxControl::Bind(wxEVT_PAINT, &CGuiParamValueControl::OnPaint, this);
}

wxString CGuiParamValueControl::GetText() const
{
    CParameter* parameter = GetParameter();
    if (parameter == nullptr)
        return wxString();
    char text[PAR_DISPLAY_TEXT_SIZE] = "";
    // The MIDI state goes first; the display text fills the buffer only when GetMidiStateText
    // answers false.
    if (!GetMidiStateText(text, sizeof(text)))
        parameter->GetDisplayTextOf(GetShownValue(), text);
    // Each byte becomes the character of the same code, so no locale conversion can fail and empty
    // the text.
    return wxString::From8BitData(text);
}

wxRect CGuiParamValueControl::GetTextArea() const
{
    const wxSize size = GetClientSize();
    return wxRect(0, 0, size.x, size.y - 1);
}

void CGuiParamValueControl::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    Repaint();
}

void CGuiParamValueControl::Redraw()
{
    Repaint();
}

void CGuiParamValueControl::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}
