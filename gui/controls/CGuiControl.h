#pragma once
// Base of the editor's controls: a borderless toolkit control inside a CGuiWindow that paints the window's
// background under itself (so stripes run on under it), takes the keyboard focus and passes every mouse
// press on to its window (which turns it into window events), and hands computer keys to the environment's
// computer keyboard.
//
// Concrete controls bind their own paint and mouse handlers and end their mouse handling with OnMouseEvent.
// GUI thread only.

#include <wx/control.h>

class CGuiServices;
class CGuiWindow;
class wxDC;

class CGuiControl : public wxControl
{
public:
    // style: toolkit style bits; the control never gets a border. Controls that paint every pixel
    // themselves (customBackground) erase nothing, which keeps them from flickering.
    CGuiControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size, int id = wxID_ANY,
                long style = 0, bool customBackground = true);

    // Focus on a press, then the window's handling of the press. Concrete controls call it last.
    void OnMouseEvent(wxMouseEvent& event);
    // Asks the toolkit for a repaint; refused (and counted by CGuiThreadCheck) off the GUI thread.
    void Repaint();
    // The window's background renderer over the control's client area, aligned with the window's own.
    void PaintBackground(wxDC& dc);

    // The toolkit's default font and colours of a control: the theme's answer, asked once per process.
    wxVisualAttributes GetDefaultAttributes() const override;

    CGuiWindow* GetGuiWindow() const { return m_pWindow; }
    CGuiServices* GetControlGuiEnv() const;
    const wxPoint& GetWindowPosition() const { return m_position; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    CGuiWindow* m_pWindow;
    wxPoint m_position;
};
