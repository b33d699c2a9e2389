// Labels and text editors: the palette colour they follow, the characters a text editor takes, Enter storing
// the text and moving on, and texts kept in programs as Latin-1.

#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/CGuiParamTextEditor.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"

#include "gui/controls/ControlTestFixture.h"

using controltest::ControlTest;
using controltest::EventRecorder;

namespace
{
constexpr int kEditorId = 5;
// An editor of this size reports IsMultiLine() as false, while the 120 by 40 one built further
// down reports true.
const wxSize kOneLine(120, 19);
// Red exceeds blue by 230 here, whereas a grey has equal channels. The pixel count in the label
// test relies on that gap.
const wxColour kNewTextColour(250, 200, 20);

// "Grüße" as a program stores it: one byte a character.
const std::string kGreetingLatin1 = "Gr\xFC\xDF"
                                    "e";

// Fixture for the tests that need a window, a parameter container and a palette. The conversion
// and key classification tests call free or static functions and do without it.
class CGuiTextControlsTest : public ControlTest
{
protected:
    // The text parameter goes into the fixture's container and no test deletes the returned
    // pointer. A test that makes two gives them different ids.
    CParameter* MakeTextParameter(int id, const std::string& text)
    {
        return new CParameter(&m_container, PAR_STORE_PROGRAM, 0, id, "Note", text);
    }
};
} // namespace

TEST(Latin1Text, TextsCrossTheBoundaryOneByteACharacter)
{
    // The literal is split because a \x escape takes in all hex digits that follow: written
    // together, \x9F and the "e" would form one escape that is too large for a char.
    const wxString greeting = wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                                                 "e");
    EXPECT_EQ(WxToLatin1(greeting), kGreetingLatin1);
    // Five characters give five bytes. The same word in UTF-8 takes seven, as two of its letters
    // need two bytes each.
    EXPECT_EQ(WxToLatin1(greeting).size(), 5u);
    EXPECT_EQ(Latin1ToWx(kGreetingLatin1), greeting);
    EXPECT_EQ(WxToLatin1(Latin1ToWx(kGreetingLatin1)), kGreetingLatin1);
    // Every Latin-1 byte comes back as it went.
    std::string all;
    // The counter is an int so that it can reach 256 and end the loop. Code 0 is left out, which
    // leaves 255 characters, among them 128 to 159, where Windows-1252 would differ from Latin-1.
    for (int code = 1; code < 256; ++code)
        all += static_cast<char>(code);
    EXPECT_EQ(WxToLatin1(Latin1ToWx(all)), all);
    // What Latin-1 cannot hold is marked, not dropped and not widened into several bytes.
    EXPECT_EQ(WxToLatin1(wxString::FromUTF8("5\xE2\x82\xAC!")), "5?!");
}

TEST(CGuiParamTextEditorKeys, OnlyTheCharactersAProgramCanHoldAreTaken)
{
    using Action = CGuiParamTextEditor::KeyAction;
    // The accepted set is narrower than Latin-1: the codes from 167 to 252 marked kAccept are the
    // section sign and the German letters, while 233 fits in one byte and is still swallowed.
    // Backspace is accepted although it lies below 32, where 31 and 1 are not.
    const struct
    {
        int code;
        Action action;
    } cases[] = {
        {'a', Action::kAccept},
        {'Z', Action::kAccept},
        {' ', Action::kAccept},
        {'~', Action::kAccept},
        {'0', Action::kAccept},
        {'^', Action::kSwallow},
        {'`', Action::kSwallow},
        {WXK_BACK, Action::kAccept},
        {WXK_DELETE, Action::kAccept},
        {WXK_LEFT, Action::kAccept},
        {WXK_RIGHT, Action::kAccept},
        {WXK_UP, Action::kAccept},
        {WXK_DOWN, Action::kAccept},
        {167, Action::kAccept},
        {196, Action::kAccept},
        {214, Action::kAccept},
        {220, Action::kAccept},
        {223, Action::kAccept},
        {228, Action::kAccept},
        {246, Action::kAccept},
        {252, Action::kAccept},
        {233, Action::kSwallow},
        {128, Action::kSwallow},
        {255, Action::kSwallow},
        {0x20AC, Action::kSwallow},
        {31, Action::kSwallow},
        {1, Action::kSwallow},
        {WXK_RETURN, Action::kMoveFocus},
        {WXK_NUMPAD_ENTER, Action::kMoveFocus},
        {WXK_HOME, Action::kSwallow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGuiParamTextEditor::ClassifyKey(c.code), c.action) << c.code;
}

TEST_F(CGuiTextControlsTest, LabelsShowTheNameOrTheirTextAndFollowPaletteColourSixteen)
{
    // The text is empty, so "Note" on the label can come only from the parameter's name.
    CParameter* named = MakeTextParameter(1, "");
    CParameter* unnamed = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, 2, "", 0.5f);
    const int alignment = CGuiFont::kLeft | CGuiFont::kTop;
    auto* nameLabel = new CGuiParamLabel(Window(), named, wxPoint(10, 10), wxSize(60, 13),
                                         CGuiFontMgr::kSmall, *wxRED, alignment);
    auto* emptyName = new CGuiParamLabel(Window(), unnamed, wxPoint(10, 30), wxSize(60, 13),
                                         CGuiFontMgr::kSmall, *wxRED, alignment);
    auto* digit = new CGuiParamLabel(Window(), std::string("3"), wxPoint(10, 50), wxSize(16, 16),
                                     CGuiFontMgr::kLarge, *wxRED, alignment);
    EXPECT_EQ(nameLabel->GetShownText(), "Note");
    EXPECT_EQ(emptyName->GetShownText(), ""); // no name: its (empty) fixed text
    EXPECT_EQ(digit->GetShownText(), "3");
    EXPECT_FALSE(nameLabel->IsThisEnabled()); // captions take no input of their own

    // Read from the table instead of written as a number, so the check does not depend on the
    // default palette.
    const wxColour original = m_env.GetColorTable()->GetColour(CGuiParamLabel::kTextColour);
    for (CGuiParamLabel* label : {nameLabel, emptyName, digit})
        EXPECT_EQ(label->GetTextColour(), original); // the colour argument gives way at once

    EventRecorder recorder;
    // The recorder joins after construction and on one label only, so its counts cover just the
    // palette change that follows.
    digit->AddListener(&recorder, -1);
    SetPaletteColour(CGuiParamLabel::kTextColour, kNewTextColour);
    for (CGuiParamLabel* label : {nameLabel, emptyName, digit})
        EXPECT_EQ(label->GetTextColour(), kNewTextColour);
    EXPECT_EQ(recorder.Count(kEventRepaint), 1); // the window around it repaints

    // Drawn in the new colour (the small font's thin strokes blend into the grey background, so its pixels
    // count by their yellow tinge); a label without text draws none of it.
    const auto yellowPixels = [](CGuiParamLabel* label)
    {
        // Paint is called directly on an off-screen image of the label's own size, so the result
        // does not depend on what is visible on the display.
        const wxImage image =
            controltest::PaintToImage(label->GetClientSize(), [&](wxDC& dc) { label->Paint(dc); });
        // Plain grey gives a red minus blue of 0 and the full text colour 230. A stroke pixel with
        // a fifth of the text colour over grey gives about 46 and still counts; one with a tenth
        // gives 23 and does not.
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += image.GetRed(x, y) - image.GetBlue(x, y) > 40 ? 1 : 0;
        return count;
    };
    EXPECT_GT(yellowPixels(digit), 0);
    EXPECT_GT(yellowPixels(nameLabel), 0);
    EXPECT_EQ(yellowPixels(emptyName), 0);
    // Other palette entries are none of a label's business.
    recorder.events.clear();
    SetPaletteColour(7, *wxGREEN);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(CGuiTextControlsTest, TheEditorTakesOnlyStorableCharactersAndEnterStoresTheTextAndMovesOn)
{
    CParameter* note = MakeTextParameter(1, "");
    CParameter* other = MakeTextParameter(2, "next");
    EventRecorder recorder;
    // Only this editor reports to the recorder, so the click and focus counts below cannot come
    // from its neighbours.
    auto* editor = new CGuiParamTextEditor(Window(), note, wxPoint(20, 20), kOneLine, kEditorId, &recorder);
    // Created directly after the first editor, because the default tab order in wxWidgets follows
    // creation order and Enter is expected to lead here.
    auto* next = new CGuiParamTextEditor(Window(), other, wxPoint(20, 50), kOneLine, -1, nullptr);
    EXPECT_FALSE(editor->IsMultiLine());
    EXPECT_TRUE((new CGuiParamTextEditor(Window(), nullptr, wxPoint(20, 80), wxSize(120, 40), -1, nullptr))
                    ->IsMultiLine());
    Settle();

    ClickAt(editor, wxPoint(10, 8));
    EXPECT_TRUE(editor->HasFocus());
    EXPECT_TRUE(editor->HasEditFocus());
    EXPECT_EQ(recorder.Count(kEventLeftButton), 1);
    const CGuiColorTable* table = m_env.GetColorTable();
    // While being edited, the field uses entry 8 lightened by 0.6 with text in entry 0. After
    // Enter it is back to entries 4 and 16.
    EXPECT_EQ(editor->GetBackgroundColour(), LightenColour(table->GetColour(8), 0.6));
    EXPECT_EQ(editor->GetForegroundColour(), table->GetColour(0));

    // "^" is Shift+6 on the display's (US) keyboard.
    TypeKey('a');
    // The refused keys sit between accepted ones, so five keystrokes must leave exactly "abc",
    // with nothing lost or reordered around them.
    TypeKey('6', wxMOD_SHIFT);
    TypeKey('b');
    TypeKey('`');
    TypeKey('c');
    EXPECT_EQ(editor->GetValue(), "abc");
    EXPECT_EQ(note->GetText(), ""); // not before the commit

    TypeKey(WXK_RETURN);
    EXPECT_EQ(note->GetText(), "abc");
    EXPECT_TRUE(next->HasFocus());
    EXPECT_FALSE(editor->HasEditFocus());
    EXPECT_EQ(recorder.Count(kEventFocusLost), 1);
    EXPECT_EQ(editor->GetBackgroundColour(), table->GetColour(4));
    EXPECT_EQ(editor->GetForegroundColour(), table->GetColour(16));
    EXPECT_EQ(other->GetText(), "next"); // passing through a field changes nothing
}

TEST_F(CGuiTextControlsTest, TextsReachTheProgramAsLatin1AndComeBackUnchanged)
{
    CParameter* note = MakeTextParameter(1, kGreetingLatin1);
    auto* editor = new CGuiParamTextEditor(Window(), note, wxPoint(20, 20), kOneLine, kEditorId, nullptr);
    EXPECT_EQ(editor->GetValue(), wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                                                     "e"));

    // ChangeValue sets the text without a text event and without key presses, so the key filter
    // plays no part here.
    editor->ChangeValue(wxString::FromUTF8("\xC3\x84pfel \xC2\xA7"
                                           "3"));
    editor->CommitText();
    // Eight characters are stored as eight bytes. The "3" stands apart so that it is not read as
    // part of the \xA7 escape.
    EXPECT_EQ(note->GetText(), "\xC4"
                               "pfel \xA7"
                               "3");

    note->SetText(kGreetingLatin1, true); // a program loaded: the field shows the stored text
    Settle();
    EXPECT_EQ(WxToLatin1(editor->GetValue()), kGreetingLatin1);
    // Committing an unedited field must write back the same five bytes; storing UTF-8 by mistake
    // would make them seven.
    editor->CommitText();
    EXPECT_EQ(note->GetText(), kGreetingLatin1);
    EXPECT_EQ(note->GetText().size(), 5u);
}

TEST_F(CGuiTextControlsTest, TheEditorsTextColourFollowsPaletteColourSixteen)
{
    // Without a parameter the editor shows a fixed text. It is never clicked, so the colour
    // checked is the one used outside editing.
    auto* editor = new CGuiParamTextEditor(Window(), nullptr, wxPoint(20, 20), kOneLine, -1, nullptr);
    EXPECT_EQ(editor->GetValue(), "Text note");
    SetPaletteColour(16, kNewTextColour);
    EXPECT_EQ(editor->GetForegroundColour(), kNewTextColour);
}
