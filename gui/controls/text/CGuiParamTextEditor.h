#pragma once
// The editor's text field for a text parameter (a program's name, a note): one line below 21 pixels of
// height, several lines (without a vertical scroll bar) from there on. It takes only the characters a
// program can store and show in the editor's fonts (printable ASCII but "^" and "`", the section sign and
// the German umlauts and sharp s, and the editing keys); Enter moves the focus on like Tab, and losing the
// focus stores the text in the parameter (which marks the program dirty) and tells the listeners (event 40).
// The parameter holds Latin-1, the field Unicode: Latin1Text converts at the boundary.
//
// Focused it shows dark text on a pale orange (palette 0 on palette 8 lightened by 0.6), otherwise
// palette 16 on palette 4, following palette changes.
//
// GUI thread only; a text set on another thread is shown at the editor's next tick.

#include "gui/controls/CGuiParamControl.h"
#include "gui/palette/CGuiColorUser.h"

#include <wx/textctrl.h>

class CGuiParamTextEditor : public wxTextCtrl, public CGuiParamControl, public CGuiColorUser
{
public:
    static constexpr int kToolkitId = 1;
    // From this height on the field has several lines.
    static constexpr int kMultiLineHeight = 21;
    static constexpr int kBackgroundColour = 4;
    static constexpr int kTextColour = 16;
    static constexpr int kFocusBackgroundColour = 8;
    static constexpr double kFocusBackgroundLightening = 0.6;
    static constexpr int kFocusTextColour = 0;

    // What a typed key does.
    enum class KeyAction
    {
        kAccept,    // typed or edits as usual
        kMoveFocus, // Enter: on to the next control, which stores the text
        kSwallow    // dropped
    };
    // keyCode: the typed character's code (Unicode) or the toolkit's code of a key without one (arrows).
    static KeyAction ClassifyKey(int keyCode);

    CGuiParamTextEditor(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                        const wxSize& size, int id, vmEventListener* pListener);
    ~CGuiParamTextEditor() override;

    bool IsMultiLine() const { return m_multiLine; }
    bool HasEditFocus() const { return m_focused; }
    // Stores the field's text in the parameter (as Latin-1) unless a store is already running.
    void CommitText();

    void OnColourChanged(int index, const wxColour& colour) override;

protected:
    // The parameter's text changed: shown at once, unless this field is storing it.
    void OnParameterValueChanged() override;
    void Redraw() override { Refresh(false); }

private:
    void OnChar(wxKeyEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void MoveFocusOn(bool forward);
    void ApplyColours();
    void ReloadText();

    bool m_multiLine;
    bool m_focused = false;
    // Storing the text tells the parameter's controls, this one too: no second store from in there.
    int m_commitDepth = 0;
};
