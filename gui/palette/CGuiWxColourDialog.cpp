/*
 * Asks for a colour with the toolkit's modal dialog, blocking until the user closes it.
 */
#include "gui/palette/CGuiWxColourDialog.h"

#include <wx/cmndata.h>
#include <wx/colordlg.h>

bool CGuiWxColourDialog::ChooseColour(wxWindow* pParent, const wxColour& current,
                                      const std::vector<wxColour>& customColours, wxColour& chosen)
{
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(current);
    // Bounded by both the list and the toolkit's number of custom slots, so a list of either size
    // fits.
    for (size_t i = 0; i < customColours.size() && i < wxColourData::NUM_CUSTOM; ++i)
        data.SetCustomColour(static_cast<int>(i), customColours[i]);

    wxColourDialog dialog(pParent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    chosen = dialog.GetColourData().GetColour();
    // A confirmed but invalid colour counts as no choice.
    return chosen.IsOk();
}
