/*
 * Edits a parameter's text in a toolkit field, filtering each typed character and storing the
 * result when the focus leaves. Keys go through ClassifyKey, which lets them reach the field,
 * turns them into a focus move or drops them. Text flows out through CommitText and back in
 * through ReloadText; both stand still while m_commitDepth is above zero, so a store cannot loop
 * back into the field. Colours depend only on m_focused, which the focus handlers set before they
 * call ApplyColours.
 */
#include "gui/controls/text/CGuiParamTextEditor.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/platform/WidgetStyle.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <algorithm>
#include <iterator>

namespace
{
// The only characters beyond ASCII that a text may hold: the section sign, the German umlauts and sharp s.
constexpr int kLatin1Extras[] = {167, 196, 214, 220, 223, 228, 246, 252};
// ASCII characters the editor's fonts do not show usefully.
constexpr int kRefusedAscii[] = {'^', '`'};
constexpr int kEditingKeys[] = {WXK_BACK, WXK_DELETE,      WXK_LEFT,         WXK_RIGHT,     WXK_UP,
                                WXK_DOWN, WXK_NUMPAD_LEFT, WXK_NUMPAD_RIGHT, WXK_NUMPAD_UP, WXK_NUMPAD_DOWN};
constexpr int kFocusKeys[] = {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_TAB};
constexpr const char* kTextWithoutParameter = "Text note";

template <size_t N> bool IsIn(const int (&codes)[N], int code)
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// A single-line field needs wxTE_PROCESS_ENTER, or the toolkit sends no wxEVT_TEXT_ENTER for
// OnEnter to handle. In a multi-line field Enter arrives as a character in OnChar instead.
long StyleFor(bool multiLine)
{
    return wxBORDER_SIMPLE | (multiLine ? wxTE_MULTILINE | wxTE_NO_VSCROLL : wxTE_PROCESS_ENTER);
}

// The placeholder is only ever displayed: without a parameter CommitText returns before storing
// anything.
wxString InitialText(const CParameter* pParameter)
{
    return pParameter != nullptr ? Latin1ToWx(pParameter->GetText()) : wxString(kTextWithoutParameter);
}
} // namespace

CGuiParamTextEditor::KeyAction CGuiParamTextEditor::ClassifyKey(int keyCode)
{
    if (IsIn(kFocusKeys, keyCode))
        return KeyAction::kMoveFocus;
    // Codes 32 to 126 are the printable ASCII range, so "A" (65) passes, while "^" and any
    // unlisted control code fall through to kSwallow.
    const bool printableAscii = keyCode >= 32 && keyCode <= 126 && !IsIn(kRefusedAscii, keyCode);
    if (printableAscii || IsIn(kLatin1Extras, keyCode) || IsIn(kEditingKeys, keyCode))
        return KeyAction::kAccept;
    return KeyAction::kSwallow;
}

// The toolkit gets the same fixed id for every field; the caller's id goes to CGuiParamControl.
// The height test is repeated for the style because m_multiLine is not yet set when the wxTextCtrl
// base is built: 20 pixels give one line, 21 several.
CGuiParamTextEditor::CGuiParamTextEditor(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                                         const wxSize& size, int id, vmEventListener* pListener)
    : wxTextCtrl(pWindow, kToolkitId, InitialText(pParameter), position, size,
                 StyleFor(size.y >= kMultiLineHeight)),
      CGuiParamControl(pWindow, pParameter, kKindText, id, pListener),
      CGuiColorUser(pWindow->GetGuiEnv()->GetColorTable(),
                    ColourBit(kBackgroundColour) | ColourBit(kTextColour) |
                        ColourBit(kFocusBackgroundColour) | ColourBit(kFocusTextColour)),
      m_multiLine(size.y >= kMultiLineHeight)
{
    // Before the font: the theme would animate the field from its own font size to the editor's.
    guiplatform::DisableStyleTransitions(*this);
    if (CGuiFont* pFont = pWindow->GetGuiEnv()->GetFontMgr()->GetFont(CGuiFontMgr::kSmall))
        SetFont(pFont->GetFont());
    ApplyColours();
    Bind(wxEVT_CHAR, &CGuiParamTextEditor::OnChar, this);
    if (!m_multiLine)
        Bind(wxEVT_TEXT_ENTER, &CGuiParamTextEditor::OnEnter, this);
    Bind(wxEVT_SET_FOCUS, &CGuiParamTextEditor::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CGuiParamTextEditor::OnKillFocus, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiParamTextEditor::OnMouseDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &CGuiParamTextEditor::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CGuiParamTextEditor::OnMouseDown, this);
}

CGuiParamTextEditor::~CGuiParamTextEditor()
{
    // The toolkit reports a lost focus while it takes the field down, after this part of it is gone.
    Unbind(wxEVT_KILL_FOCUS, &CGuiParamTextEditor::OnKillFocus, this);
    Unbind(wxEVT_SET_FOCUS, &CGuiParamTextEditor::OnSetFocus, this);
}

void CGuiParamTextEditor::OnChar(wxKeyEvent& event)
{
    // A typed "ü" has the Unicode value 252, but an arrow key has none and is known only by its
    // toolkit code.
    const int unicode = static_cast<int>(event.GetUnicodeKey());
    const int keyCode = unicode != WXK_NONE ? unicode : event.GetKeyCode();
    switch (ClassifyKey(keyCode))
    {
    case KeyAction::kAccept:
        // Skip hands the key on to the field. The other cases leave it out, so a swallowed
        // character is not inserted and Enter adds no line break.
        event.Skip();
        break;
    case KeyAction::kMoveFocus:
        // Only Shift+Tab goes backward; Enter moves forward even with Shift held.
        MoveFocusOn(!(keyCode == WXK_TAB && event.ShiftDown()));
        break;
    case KeyAction::kSwallow:
        break;
    }
}

void CGuiParamTextEditor::OnEnter(wxCommandEvent& /*event*/)
{
    MoveFocusOn(true);
}

void CGuiParamTextEditor::MoveFocusOn(bool forward)
{
    // Stored here as well: with no other control to take the focus it would stay, and the text unstored.
    CommitText();
    Navigate(forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
}

void CGuiParamTextEditor::CommitText()
{
    CParameter* pParameter = GetParameter();
    // Once its window is going the field no longer speaks for the parameter.
    if (pParameter == nullptr || IsDetached() || m_commitDepth > 0)
        return;
    // The comparison is made in Latin-1, the form that is stored. A pasted "a€" is stored as "a?",
    // and the next commit finds "a?" on both sides and stores nothing.
    const std::string text = WxToLatin1(GetValue());
    // Passing through the field without a change leaves the program clean.
    if (text == pParameter->GetText())
        return;
    // SetText can call back into OnParameterValueChanged before it returns; the raised depth makes
    // ReloadText leave the field alone meanwhile.
    ++m_commitDepth;
    pParameter->SetText(text, true);
    --m_commitDepth;
}

void CGuiParamTextEditor::OnSetFocus(wxFocusEvent& event)
{
    m_focused = true;
    ApplyColours();
    event.Skip();
}

// The text is committed before the listeners are told, so they can already read the new value from
// the parameter. Collapsing the selection to the caret leaves no highlighted text in an unfocused
// field.
void CGuiParamTextEditor::OnKillFocus(wxFocusEvent& event)
{
    m_focused = false;
    ApplyColours();
    CommitText();
    SetSelection(GetInsertionPoint(), GetInsertionPoint());
    NotifyEvent(kEventFocusLost);
    event.Skip();
}

void CGuiParamTextEditor::OnMouseDown(wxMouseEvent& event)
{
    // Only the three button-down events are bound to this handler, so what is neither left nor
    // middle is right.
    const int controlEvent = event.LeftDown()     ? kEventLeftButton
                             : event.MiddleDown() ? kEventMiddleButton
                                                  : kEventRightButton;
    NotifyEvent(controlEvent);
    event.Skip();
}

void CGuiParamTextEditor::OnParameterValueChanged()
{
    ReloadText();
    Redraw();
}

void CGuiParamTextEditor::ReloadText()
{
    const CParameter* pParameter = GetParameter();
    if (pParameter == nullptr || m_commitDepth > 0)
        return;
    const wxString text = Latin1ToWx(pParameter->GetText());
    // ChangeValue, unlike SetValue, sends no text event, and skipping equal text leaves the caret
    // where it is.
    if (text != GetValue())
        ChangeValue(text);
}

// The index does not matter: the focus state decides which pair of colours applies, so both are
// set again.
void CGuiParamTextEditor::OnColourChanged(int /*index*/, const wxColour& /*colour*/)
{
    ApplyColours();
}

void CGuiParamTextEditor::ApplyColours()
{
    const CGuiColorTable* pTable = GetColorTable();
    if (m_focused)
    {
        SetBackgroundColour(
            LightenColour(pTable->GetColour(kFocusBackgroundColour), kFocusBackgroundLightening));
        SetForegroundColour(pTable->GetColour(kFocusTextColour));
    }
    else
    {
        SetBackgroundColour(pTable->GetColour(kBackgroundColour));
        SetForegroundColour(pTable->GetColour(kTextColour));
    }
    Refresh(false);
}
