#include "gui/GuiTestSupport.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/palette/CGuiColorUser.h"

#include <gtest/gtest.h>
#include <wx/colordlg.h>
#include <wx/modalhook.h>

namespace
{
// Answers every modal dialog at once, as a user would with OK or Cancel, and looks at what it was shown.
class DialogAnswerer : public wxModalDialogHook
{
public:
    explicit DialogAnswerer(int answer) : m_answer(answer) { Register(); }
    ~DialogAnswerer() override { Unregister(); }

    int Enter(wxDialog* pDialog) override
    {
        ++m_shown;
        if (auto* pColour = dynamic_cast<wxColourDialog*>(pDialog))
        {
            m_chooseFull = pColour->GetColourData().GetChooseFull();
            m_custom3 = pColour->GetColourData().GetCustomColour(3);
        }
        return m_answer;
    }
    void Exit(wxDialog*) override {}

    int m_shown = 0;
    bool m_chooseFull = false;
    wxColour m_custom3;

private:
    int m_answer;
};

class CountingUser : public CGuiColorUser
{
public:
    using CGuiColorUser::CGuiColorUser;
    void OnColourChanged(int, const wxColour&) override { ++m_calls; }
    int m_calls = 0;
};
} // namespace

// The toolkit's colour dialog behind the palette: shown modally with the full chooser, the palette as custom
// colours and the entry preselected; OK keeps what the dialog holds, Cancel tells nobody.
TEST(CGuiWxColourDialogOnDisplay, OkAndCancelOfTheToolkitDialog)
{
    ASSERT_TRUE(GuiTestHasDisplay()) << "drawing tests need a display (run-with-display.sh)";
    CGuiColorTable table;
    CountingUser user(&table);
    {
        DialogAnswerer cancel(wxID_CANCEL);
        EXPECT_FALSE(table.EditColour(nullptr, 9));
        EXPECT_EQ(cancel.m_shown, 1);
        EXPECT_TRUE(cancel.m_chooseFull);
        EXPECT_EQ(cancel.m_custom3, wxColour(40, 40, 40));
    }
    EXPECT_EQ(user.m_calls, 0);
    {
        DialogAnswerer ok(wxID_OK);
        EXPECT_TRUE(table.EditColour(nullptr, 9));
        EXPECT_EQ(ok.m_shown, 1);
    }
    EXPECT_EQ(user.m_calls, 1);
    EXPECT_EQ(table.GetColour(9), wxColour(255, 15, 15)) << "the preselected colour, confirmed unchanged";
}
