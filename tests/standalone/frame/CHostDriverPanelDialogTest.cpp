// The audio driver's control panel dialog: facts as text, settings as choices standing at their values, the
// chosen values given back; and the program's dialog sink answering through it.

#include "../SoloTestSupport.h"

#include "standalone/app/CHostWxDialogSink.h"
#include "standalone/frame/CHostDriverPanelDialog.h"

#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

namespace
{
// The order of the lines matters: the code below reaches them by position, 0 for the device, 1 for
// the period and 2 for the rate.
const DriverPanel kAlsaLike = {
    {driverpanel::kDeviceKey, "Device", "hw:Keys,0", {"hw:PCH,0", "hw:Keys,0"}},
    driverpanel::PeriodLine(256, true),
    driverpanel::RateLine(48000.0),
};

// Looks only at the dialog's direct children and wants the whole label to match; the cast keeps a
// choice from passing for a text.
bool ShowsText(const wxWindow& dialog, const wxString& text)
{
    for (const wxWindow* child : dialog.GetChildren())
        if (dynamic_cast<const wxStaticText*>(child) != nullptr && child->GetLabel() == text)
            return true;
    return false;
}

// Answers the panel dialogs as a user would: the period set to 1024, then the button given.
class CChoosePeriod : public wxModalDialogHook
{
public:
    // The hook acts only while the object lives, so a test's braces decide which dialogs it
    // answers.
    explicit CChoosePeriod(int button) : m_button(button) { Register(); }
    ~CChoosePeriod() override { Unregister(); }

protected:
    // Any result but wxID_NONE makes ShowModal return it at once without showing the dialog, so no
    // test waits for a user.
    int Enter(wxDialog* dialog) override
    {
        auto* panel = dynamic_cast<CHostDriverPanelDialog*>(dialog);
        if (panel == nullptr)
            return wxID_CANCEL;
        // Set before either button is returned, so a cancelled dialog also holds a changed period.
        panel->GetChoices()[1]->SetStringSelection("1024");
        return m_button;
    }
    void Exit(wxDialog* /*dialog*/) override {}

private:
    int m_button;
};
} // namespace

TEST(CHostDriverPanelDialogTest, ShowsFactsAsTextSettingsAsChoicesAndGivesTheChosenValuesBack)
{
    CHostDriverPanelDialog dialog(nullptr, "ALSA control panel", kAlsaLike);
    EXPECT_EQ(dialog.GetTitle(), "ALSA control panel");
    const std::vector<wxChoice*>& choices = dialog.GetChoices();
    ASSERT_EQ(choices.size(), 3u);
    ASSERT_NE(choices[0], nullptr);
    ASSERT_NE(choices[1], nullptr);
    // A fact keeps its place as a null entry, so an index into the choices is also an index into
    // the panel.
    EXPECT_EQ(choices[2], nullptr);
    EXPECT_EQ(choices[0]->GetCount(), 2u);
    EXPECT_EQ(choices[0]->GetStringSelection(), "hw:Keys,0");
    EXPECT_EQ(choices[1]->GetStringSelection(), "256");
    EXPECT_TRUE(ShowsText(dialog, "Sample rate"));
    EXPECT_TRUE(ShowsText(dialog, "48000 Hz"));
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);

    // Untouched, the dialog gives back the settings it was opened with.
    EXPECT_EQ(driverpanel::SettingsOf(dialog.GetPanel()), driverpanel::SettingsOf(kAlsaLike));
    choices[0]->SetSelection(0);
    choices[1]->SetStringSelection("1024");
    const DriverPanel chosen = dialog.GetPanel();
    // Two entries for three lines: the rate is a fact and does not count as a setting.
    EXPECT_EQ(driverpanel::SettingsOf(chosen),
              (DriverSettings{{driverpanel::kDeviceKey, "hw:PCH,0"}, {driverpanel::kPeriodKey, "1024"}}));
    EXPECT_EQ(chosen[2].value, "48000 Hz");

    // Nothing to change: OK alone.
    CHostDriverPanelDialog factsOnly(nullptr, "JACK control panel", {driverpanel::RateLine(44100.0)});
    EXPECT_EQ(factsOnly.FindWindow(wxID_CANCEL), nullptr);
    EXPECT_NE(factsOnly.FindWindow(wxID_OK), nullptr);
}

TEST(CHostDriverPanelDialogTest, TheProgramsSinkGivesBackWhatWasChosenAndNothingWhenCancelled)
{
    CHostWxDialogSink sink;
    DriverPanel panel = kAlsaLike;
    {
        const CChoosePeriod user(wxID_CANCEL);
        EXPECT_FALSE(sink.EditDriverPanel("ALSA control panel", panel));
    }
    // The dialog's own choice stood at 1024 by then, so 256 shows that cancelling left the
    // caller's panel alone.
    EXPECT_EQ(panel[1].value, "256");
    {
        const CChoosePeriod user(wxID_OK);
        EXPECT_TRUE(sink.EditDriverPanel("ALSA control panel", panel));
    }
    EXPECT_EQ(panel[1].value, "1024");
}
