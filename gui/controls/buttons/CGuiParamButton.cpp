/*
 * Draws a button as a shaded face, one frame of a vertical picture strip and a label, and steps it
 * on a click. OnMouse hands each event to the press or the release handler; both end in Act, which
 * changes the parameter or the button's own frame index, sends the event and asks for a repaint.
 * Painting reads the frame from the parameter when there is one. In release mode a press captures
 * the mouse, and both the release and a lost capture must clear the tracking and pressed flags.
 */
#include "gui/controls/buttons/CGuiParamButton.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiBitmap.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace
{
constexpr int kOrdinaryEntries = 5; // value-list mask: separators and map-to rows left out

CGuiBitmap* FindBitmap(CGuiWindow* pWindow, const std::string& name)
{
    CGuiBitmapMgr* pBitmaps = pWindow->GetGuiEnv()->GetBitmapMgr();
    return pBitmaps != nullptr ? pBitmaps->GetBitmap(name) : nullptr;
}

int ListEntryCount(const CParameter* pParameter)
{
    const CParamOptionList* pList = pParameter != nullptr ? pParameter->GetValueList() : nullptr;
    return pList != nullptr ? pList->GetCount(kOrdinaryEntries) : 0;
}
} // namespace

CGuiParamButton::CGuiParamButton(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                                 const std::string& bitmapName, int id, vmEventListener* pListener,
                                 const wxString& label, const wxPoint& labelOffset)
    : CGuiControl(pWindow, position, wxSize(kInitialSize, kInitialSize), wxID_ANY, 0),
      CGuiParamControl(pWindow, pParameter, kKindButton, id, pListener),
      CGuiColorUser(pWindow->GetGuiEnv()->GetColorTable()), m_label(label), m_labelOffset(labelOffset),
      m_face(kInitialSize, kInitialSize)
{
    if (!bitmapName.empty())
        m_pBitmap = FindBitmap(pWindow, bitmapName);
    // The whole strip sets the size first; with a parameter SetFrameCount then divides the height,
    // so a 17 by 51 strip for three entries ends as 17 by 17.
    if (m_pBitmap != nullptr)
        SetSize(m_pBitmap->GetWidth(), m_pBitmap->GetHeight());
    // A parameter without list keeps a single frame; its clicks step nothing.
    if (pParameter != nullptr)
        SetFrameCount(std::max(1, ListEntryCount(pParameter)));
    BindButtonEvents();
}

CGuiParamButton::CGuiParamButton(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                                 const wxSize& size, const wxString& label, int id,
                                 vmEventListener* pListener, const wxPoint& labelOffset)
    : CGuiControl(pWindow, position, size, wxID_ANY, 0),
      CGuiParamControl(pWindow, pParameter, kKindButton, id, pListener),
      CGuiColorUser(pWindow->GetGuiEnv()->GetColorTable()), m_label(label), m_labelOffset(labelOffset),
      m_face(size.x, size.y)
{
    BindButtonEvents();
}

CGuiParamButton::~CGuiParamButton()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture.
    ReleaseCapture();
}

void CGuiParamButton::BindButtonEvents()
{
    m_face = CGuiShadedBar(GetClientSize().x, GetClientSize().y);
    Bind(wxEVT_PAINT, &CGuiParamButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiParamButton::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CGuiParamButton::OnMouse, this);
    // The second press of a quick double click arrives as this event instead of a left down;
    // unbound, that click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CGuiParamButton::OnMouse, this);
    Bind(wxEVT_MOTION, &CGuiParamButton::OnMouse, this);
    // wxWidgets requires a window that captures the mouse to handle this event.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGuiParamButton::OnCaptureLost, this);
}

void CGuiParamButton::SetFrameCount(int frameCount)
{
    m_frameCount = std::max(1, frameCount);
    // Keeps the index inside the strip when the count shrinks: index 4 with 3 frames becomes 2.
    m_frameIndex = std::min(m_frameIndex, m_frameCount - 1);
    if (m_pBitmap != nullptr)
    {
        // Divides the bitmap's own height, not the button's current one, so repeated calls do not
        // shrink the button further.
        SetSize(m_pBitmap->GetWidth(), m_pBitmap->GetHeight() / m_frameCount);
        m_face = CGuiShadedBar(GetClientSize().x, GetClientSize().y);
    }
    Repaint();
}

void CGuiParamButton::SetFrameIndex(int frameIndex)
{
    // Indicators set it at every tick of the editor's timer: an unchanged frame costs no repaint.
    if (frameIndex == m_frameIndex)
        return;
    m_frameIndex = frameIndex;
    Repaint();
}

void CGuiParamButton::SetStateColours(int enabledTint, int disabledTint)
{
    m_enabledTint = enabledTint;
    m_disabledTint = disabledTint;
    Repaint();
}

void CGuiParamButton::SetActOnPress(bool actOnPress)
{
    m_actOnPress = actOnPress;
    Repaint();
}

int CGuiParamButton::NextFrameIndex(int frameIndex, int frameCount)
{
    return frameIndex + 1 < frameCount ? frameIndex + 1 : 0;
}

int CGuiParamButton::GetShownFrame() const
{
    const CParameter* pParameter = GetParameter();
    // The button's own index counts only without a parameter; with one, SetFrameIndex does not
    // change the frame shown.
    if (pParameter == nullptr)
        return m_frameCount > 1 ? m_frameIndex : 0;
    if (pParameter->GetValueList() != nullptr)
        return pParameter->GetListIndexOf(GetShownValue());
    return static_cast<int>(GetShownValue());
}

void CGuiParamButton::Act(bool reset)
{
    CParameter* pParameter = GetParameter();
    if (pParameter != nullptr)
    {
        if (reset)
            ResetParameterToDefault();
        else
            SelectNextParameterEntry();
    }
    else
        m_frameIndex = reset ? 0 : NextFrameIndex(m_frameIndex, m_frameCount);
    // Sent after the step, so the button's own frame index is already the new one when the
    // listener runs.
    NotifyEvent(kEventLeftButton);
    Repaint();
}

void CGuiParamButton::OnMouse(wxMouseEvent& event)
{
    if (m_actOnPress)
        HandleActOnPress(event);
    else
        HandleActOnRelease(event);
    OnMouseEvent(event);
}

void CGuiParamButton::HandleActOnPress(const wxMouseEvent& event)
{
    if (event.LeftDown() || event.LeftDClick())
        Act(event.ControlDown());
}

void CGuiParamButton::HandleActOnRelease(const wxMouseEvent& event)
{
    if (event.LeftDown() || event.LeftDClick())
    {
        SetPressed(true);
        // Capture keeps the drag and the release coming here when the pointer leaves the button;
        // taken once, it matches the single release in ReleaseCapture.
        if (!HasCapture())
            CaptureMouse();
        m_tracking = true;
    }
    else if (event.Dragging() && event.LeftIsDown() && m_tracking)
        SetPressed(GetClientRect().Contains(event.GetPosition()));
    else if (event.LeftUp())
    {
        // Worked out before ReleaseCapture, which clears m_tracking. Act comes last, when the
        // mouse is free again, so a listener can open something that captures it.
        const bool inside = m_tracking && GetClientRect().Contains(event.GetPosition());
        ReleaseCapture();
        SetPressed(false);
        if (inside)
            Act(false);
    }
}

void CGuiParamButton::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // Another window took the mouse: the click is abandoned, as a release outside the button would be.
    m_tracking = false;
    // The capture is already gone at this point, so it must not be released again.
    SetPressed(false);
}

void CGuiParamButton::SetPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    Repaint();
}

void CGuiParamButton::ReleaseCapture()
{
    m_tracking = false;
    // ReleaseMouse without capture is an error in wxWidgets, and the destructor comes here in
    // either state.
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

void CGuiParamButton::Redraw()
{
    Repaint();
}

void CGuiParamButton::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    Repaint();
}

void CGuiParamButton::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void CGuiParamButton::Draw(wxDC& dc)
{
    PaintBackground(dc);
    if (!m_actOnPress)
        PaintFace(dc);
    PaintFrame(dc);
    PaintLabel(dc);
}

void CGuiParamButton::PaintFace(wxDC& dc)
{
    const int width = GetClientSize().x;
    // Length 0 leaves the whole face in the pale shade; the full width fills it with the stronger
    // colour.
    m_face.Draw(dc, GetColorTable()->GetColour(GetBarColourIndex()), m_pressed ? width : 0);
}

void CGuiParamButton::PaintFrame(wxDC& dc)
{
    if (m_pBitmap == nullptr)
        return;
    const wxSize size = GetClientSize();
    const int tint = IsControlEnabled() ? m_enabledTint : m_disabledTint;
    const wxColour tintColour = GetColorTable()->GetColour(tint);
    // Frames lie one below the other: frame 2 of a button 17 pixels high starts at row 34 of the
    // bitmap.
    m_pBitmap->Draw(dc, wxPoint(0, 0), size, wxPoint(0, GetShownFrame() * size.y),
                    tint >= 0 ? &tintColour : nullptr);
}

void CGuiParamButton::PaintLabel(wxDC& dc)
{
    if (m_label.empty())
        return;
    CGuiFont* pFont = GetControlGuiEnv()->GetFontMgr()->GetFont(CGuiFontMgr::kSmall);
    if (pFont == nullptr)
        return;
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);
    pFont->DrawText(dc, m_label, GetLabelArea(), 0);
}
