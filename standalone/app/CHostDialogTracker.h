#pragma once
// The modal dialogs the program has open (its own boxes and choices, the editor's boxes and file dialogs), so
// that a signal can end every one of them before the program closes its frame: a frame deleted while a
// dialog's loop still runs takes the program down, and the bank with it. While the program ends, a dialog
// about to open is answered with Cancel at once and its title (and a box's text) written to standard error:
// nobody is there to answer it. The program's end-to-end tests ask for that from the start.
//
// Main thread only (the toolkit calls its hook there).

#include <wx/modalhook.h>

#include <vector>

class CHostDialogTracker : public wxModalDialogHook
{
public:
    // Every dialog from now on is answered with Cancel without being shown.
    void CancelFromNowOn() { m_cancelling = true; }
    // Ends the dialogs open now, the innermost first, and the open menus; later dialogs are cancelled.
    void EndAll();
    bool HasOpenDialogs() const { return !m_open.empty(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    // In the order they opened: a dialog opened from inside another one's loop comes after it. A dialog whose
    // ShowModal calls its base's is in twice.
    std::vector<wxDialog*> m_open;
    bool m_cancelling = false;
};
