#pragma once
// The palette's colour dialog over the toolkit: a modal wxColourDialog with the full chooser shown.
//
// GUI thread only; needs a display.

#include "gui/palette/CGuiColourDialogSink.h"

class CGuiWxColourDialog : public CGuiColourDialogSink
{
public:
    bool ChooseColour(wxWindow* pParent, const wxColour& current, const std::vector<wxColour>& customColours,
                      wxColour& chosen) override;
};
