#pragma once
// Where the palette asks the user for a colour. The editor answers with the toolkit's modal colour dialog
// (CGuiWxColourDialog); tests answer with a scripted sink, so that no test can hang on a modal window.
//
// GUI thread only.

#include <wx/colour.h>

#include <vector>

class wxWindow;

class CGuiColourDialogSink
{
public:
    virtual ~CGuiColourDialogSink() = default;

    // Shows current preselected and customColours as the user's custom colours. True with chosen set when
    // the user confirmed a colour; false when the dialog was cancelled.
    virtual bool ChooseColour(wxWindow* pParent, const wxColour& current,
                              const std::vector<wxColour>& customColours, wxColour& chosen) = 0;
};
