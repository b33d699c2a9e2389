// Entry of the editor's in-process tests: the test program plays a wxWidgets host (as the standalone program
// does) and starts the GUI application itself. A display is required (Xvfb in CI): without one the tests
// fail, they are never skipped.
#include "support/ScratchDataHome.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Answers every modal dialog of the toolkit at once with Cancel: no test can hang on one. A file dialog is
// answered with OK and the path a test asked for, while one is set. Tests that want other answers install a
// dialog sink.
class CancelEveryDialog : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        ++s_dialogs;
        auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog);
        if (fileDialog == nullptr || s_filePath.empty())
            return wxID_CANCEL;
        fileDialog->SetPath(wxString::FromUTF8(s_filePath));
        return wxID_OK;
    }
    void Exit(wxDialog* /*dialog*/) override {}

public:
    static int s_dialogs;
    static std::string s_filePath;
};
int CancelEveryDialog::s_dialogs = 0;
std::string CancelEveryDialog::s_filePath;
} // namespace

void AnswerFileDialogsWith(const std::string& path)
{
    CancelEveryDialog::s_filePath = path;
}

int ModalDialogsAnswered()
{
    return CancelEveryDialog::s_dialogs;
}

int main(int argc, char** argv)
{
    const ScratchDataHome dataHome;
    if (!dataHome.IsReady())
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // the build lists the tests, with or without a display
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        std::fprintf(stderr, "The editor's tests need a display (DISPLAY; scripts/test.sh starts Xvfb).\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char name[] = "virmol_gui_tests";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "The toolkit cannot start on display %s.\n", display);
        return 1;
    }
    wxTheApp->SetAppName("Virmol");
    CancelEveryDialog hook;
    hook.Register();
    const int result = RUN_ALL_TESTS();
    hook.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
