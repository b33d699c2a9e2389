// Layout rows of the button, label and text editor kinds build those controls where and as large as the rows
// say, bound to the row's parameter, or unbound when the container has no such parameter.

#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/CGuiParamTextEditor.h"

#include "gui/controls/ControlTestFixture.h"

using controltest::ControlTest;

namespace
{
template <class Control> Control* ControlAt(wxWindow* window, const wxPoint& position)
{
    for (wxWindow* child : window->GetChildren())
        if (child->GetPosition() == position)
            return dynamic_cast<Control*>(child);
    return nullptr;
}

class CGuiButtonTextKindsTest : public ControlTest
{
};
} // namespace

TEST_F(CGuiButtonTextKindsTest, EachKindBuildsItsControlAtTheRowsPlace)
{
    CParameter* onOff = MakeListParameter(1, {0, 1});
    CParameter* note = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, 2, "Note", std::string("Hi"));
    CParameter* cutoff = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, 3, "Cutoff", 0.5f);
    constexpr int kMissing = 77;
    const CLayoutRow layout[] = {
        {1, 10, 10, 3, 0.0f},           {2, 30, 10, 9, 0.0f},           {3, 10, 40, 10, 0.0f},
        {3, 10, 60, 11, 0.0f},          {3, 10, 80, 12, 0.0f},          {kMissing, 200, 40, 3, 0.0f},
        {kMissing, 100, 100, 16, 0.0f}, {1, 120, 100, 17, 0.0f},        {kMissing, 140, 100, 18, 0.0f},
        {kMissing, 160, 100, 19, 0.0f}, {kMissing, 180, 100, 20, 0.0f}, LAYOUT_END_LISTED,
    };
    auto* window =
        new CGuiWindow(Window(), "Kinds", wxPoint(0, 0), wxSize(400, 200), false, nullptr, nullptr);
    m_container.CreateControls(window, 5, 5, layout);

    auto* switchButton = ControlAt<CGuiParamButton>(window, wxPoint(15, 15));
    ASSERT_NE(switchButton, nullptr);
    EXPECT_EQ(switchButton->GetParameter(), onOff);
    EXPECT_EQ(switchButton->GetSize(), wxSize(11, 11));
    EXPECT_EQ(switchButton->GetFrameCount(), 2);
    EXPECT_EQ(switchButton->GetControlId(), 0);

    auto* editor = ControlAt<CGuiParamTextEditor>(window, wxPoint(35, 15));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParameter(), note);
    EXPECT_EQ(editor->GetSize(), wxSize(120, 19));
    EXPECT_EQ(editor->GetValue(), "Hi");

    const int labelWidths[] = {44, 60, 79};
    for (int i = 0; i < 3; ++i)
    {
        auto* label = ControlAt<CGuiParamLabel>(window, wxPoint(15, 45 + 20 * i));
        ASSERT_NE(label, nullptr) << "kind " << 10 + i;
        EXPECT_EQ(label->GetParameter(), cutoff);
        EXPECT_EQ(label->GetSize(), wxSize(labelWidths[i], 13));
        EXPECT_EQ(label->GetShownText(), "Cutoff");
    }

    // A switch without parameter still builds, and cycles the strip's own two frames.
    auto* unbound = ControlAt<CGuiParamButton>(window, wxPoint(205, 45));
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetParameter(), nullptr);
    EXPECT_EQ(unbound->GetFrameCount(), 2);
    EXPECT_EQ(unbound->GetSize(), wxSize(11, 11));

    // Digits 0 to 4 by kind, whatever parameter the row names, and bound to none.
    for (int digit = 0; digit < 5; ++digit)
    {
        auto* label = ControlAt<CGuiParamLabel>(window, wxPoint(105 + 20 * digit, 105));
        ASSERT_NE(label, nullptr) << digit;
        EXPECT_EQ(label->GetShownText(), std::to_string(digit));
        EXPECT_EQ(label->GetParameter(), nullptr);
        EXPECT_EQ(label->GetSize(), wxSize(16, 16));
    }
}
