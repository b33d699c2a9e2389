#pragma once
// The editor's palette: 17 numbered colours that controls, renderers and module editors refer to by index,
// and the colour users that follow them. Every instance starts with the default colours; the palette is not
// stored. The only way to change an entry is the colour dialog (EditColour), which goes through a dialog
// sink so that tests can answer it.
//
// Owned by the editor environment. GUI thread only.

#include "engine/core/services/vmListWalker.h"
#include "gui/palette/CGuiColourDialogSink.h"

#include <wx/colour.h>

#include <array>
#include <memory>
#include <vector>

class CGuiColorUser;
class wxWindow;

class CGuiColorTable
{
public:
    static constexpr int kColourCount = 17;
    // The dialog offers palette entries 0 to 15 as the user's custom colours (the toolkit keeps 16).
    static constexpr int kCustomColourCount = 16;

    // Without a sink the toolkit's modal colour dialog answers.
    explicit CGuiColorTable(std::unique_ptr<CGuiColourDialogSink> pDialog = nullptr);
    ~CGuiColorTable();
    CGuiColorTable(const CGuiColorTable&) = delete;
    CGuiColorTable& operator=(const CGuiColorTable&) = delete;

    static wxColour GetDefaultColour(int index);

    // Entry index; an index outside 0 to 16 yields entry 0.
    const wxColour& GetColour(int index) const;

    // Asks the user for a new colour of entry index over parent. On OK the entry takes the chosen colour and
    // the users that follow it hear of it; Cancel (or an index outside 0 to 16) changes nothing and tells
    // nobody. Answers whether the entry was changed.
    bool EditColour(wxWindow* pParent, int index);

    // Tells every user that follows entry index of its colour, in registration order.
    void NotifyUsers(int index, const wxColour& colour);

    void SetDialogSink(std::unique_ptr<CGuiColourDialogSink> pDialog);

    void AddUser(CGuiColorUser* pUser);
    void RemoveUser(CGuiColorUser* pUser);
    int GetUserCount() const { return static_cast<int>(m_users.size()); }

private:
    std::array<wxColour, kColourCount> m_colours;
    std::unique_ptr<CGuiColourDialogSink> m_pDialog;
    std::vector<CGuiColorUser*> m_users;
    // A user's reaction may destroy other users (a window rebuilt by a repaint); the walk stays in step.
    vmListWalker m_userWalker;
};

// Each channel moved towards white by factor f: trunc(c * (1 - f) + 255 * f). 0.6 is the framework's pale
// shade (bar remainders, a focused text editor).
wxColour LightenColour(const wxColour& colour, double f);
