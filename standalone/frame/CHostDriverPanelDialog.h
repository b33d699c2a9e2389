#pragma once
// The audio driver's control panel as a dialog: one row per line of the driver's panel, its label and its
// value, as text when it is only shown and as a choice when the driver lets the user change it. OK and
// Cancel when something can change, else OK alone. Main thread; modal through ShowModal, answered in the
// tests through the program's dialog sink or by setting the choices and reading GetPanel.

#include "platform/audio/DriverPanel.h"

#include <wx/dialog.h>

#include <vector>

class wxChoice;

class CHostDriverPanelDialog : public wxDialog
{
public:
    CHostDriverPanelDialog(wxWindow* parent, const wxString& caption, const DriverPanel& panel);

    // The panel with the values the choices stand at now.
    DriverPanel GetPanel() const;
    // The choice of each line, null for the lines only shown.
    const std::vector<wxChoice*>& GetChoices() const { return m_choices; }

private:
    DriverPanel m_panel;
    std::vector<wxChoice*> m_choices;
};
