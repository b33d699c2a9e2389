#include "gui/controls/CGuiControl.h"

#include "gui/controls/CGuiThreadCheck.h"
#include "gui/env/CGuiBackgroundRenderer.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

CGuiControl::CGuiControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size, int id, long style,
                         bool customBackground)
    : m_pWindow(pWindow), m_position(position)
{
    if (customBackground)
        SetBackgroundStyle(wxBG_STYLE_PAINT); // before Create, as the toolkit requires
    Create(pWindow, id, position, size, style | wxBORDER_NONE);
    Bind(wxEVT_KEY_DOWN, &CGuiControl::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CGuiControl::OnKeyUp, this);
}

CGuiServices* CGuiControl::GetControlGuiEnv() const
{
    return m_pWindow != nullptr ? m_pWindow->GetGuiEnv() : nullptr;
}

void CGuiControl::OnMouseEvent(wxMouseEvent& event)
{
    if (event.ButtonDown())
        SetFocus();
    if (m_pWindow != nullptr)
        m_pWindow->OnControlMouseEvent(event);
    event.Skip();
}

wxVisualAttributes CGuiControl::GetDefaultAttributes() const
{
    // Every paint asks (its paint context takes the control's font and colours), and the toolkit answers by
    // building a widget of the theme and reading its style: that was most of an editor open's time, and the
    // answer is the same for all our controls. Kept for the process's life (never deleted: the toolkit may
    // have gone when static objects are).
    static const wxVisualAttributes* const pAttributes =
        new wxVisualAttributes(wxControl::GetDefaultAttributes());
    return *pAttributes;
}

void CGuiControl::Repaint()
{
    if (CGuiThreadCheck::Check("CGuiControl::Repaint"))
        Refresh(false);
}

void CGuiControl::PaintBackground(wxDC& dc)
{
    CGuiBackgroundRenderer* renderer = m_pWindow != nullptr ? m_pWindow->GetRenderer() : nullptr;
    if (renderer != nullptr)
        renderer->Paint(dc, m_position, GetClientSize(), m_position + m_pWindow->GetOffset());
}

void CGuiControl::OnKeyDown(wxKeyEvent& event)
{
    if (CGuiServices* env = GetControlGuiEnv())
        env->OnComputerKeyDown(event);
    event.Skip();
}

void CGuiControl::OnKeyUp(wxKeyEvent& event)
{
    if (CGuiServices* env = GetControlGuiEnv())
        env->OnComputerKeyUp(event);
    event.Skip();
}
