// The layout kinds of buttons, labels and text editors: 3 on/off switch, 9 text editor, 10 to 12 name labels,
// 16 to 20 the digits 0 to 4.
#include "gui/controls/CGuiStandardControls.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/CGuiParamTextEditor.h"
#include "gui/env/CGuiServices.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/windows/CGuiWindow.h"

#include <string>

namespace
{
constexpr int kSwitchKind = 3;
constexpr int kTextEditorKind = 9;
constexpr int kFirstNameLabelKind = 10;
constexpr int kFirstDigitKind = 16;
constexpr int kLastDigitKind = 20;
// The on/off switch's strip holds an off and an on frame.
constexpr int kSwitchFrames = 2;
constexpr int kLabelAlignment = CGuiFont::kLeft | CGuiFont::kTop;
const wxSize kTextEditorSize(120, 19);
const wxSize kNameLabelSizes[] = {{44, 13}, {60, 13}, {79, 13}};
const wxSize kDigitSize(16, 16);

wxColour LabelColour(const CGuiControlRow& row)
{
    return row.pWindow->GetGuiEnv()->GetColorTable()->GetColour(CGuiParamLabel::kTextColour);
}

void MakeSwitch(const CGuiControlRow& row)
{
    auto* pButton =
        new CGuiParamButton(row.pWindow, row.pParameter, wxPoint(row.x, row.y), "ButtonSwitchOn", 0, nullptr);
    // Without a list to count them (no parameter, or one without a value list) the strip's own frames.
    if (pButton->GetFrameCount() < kSwitchFrames)
        pButton->SetFrameCount(kSwitchFrames);
}

void MakeTextEditor(const CGuiControlRow& row)
{
    new CGuiParamTextEditor(row.pWindow, row.pParameter, wxPoint(row.x, row.y), kTextEditorSize, -1, nullptr);
}

void MakeNameLabel(const CGuiControlRow& row)
{
    new CGuiParamLabel(row.pWindow, row.pParameter, wxPoint(row.x, row.y),
                       kNameLabelSizes[row.kind - kFirstNameLabelKind], CGuiFontMgr::kSmall, LabelColour(row),
                       kLabelAlignment);
}

// The digit is the kind's, whatever parameter the row names.
void MakeDigitLabel(const CGuiControlRow& row)
{
    new CGuiParamLabel(row.pWindow, std::to_string(row.kind - kFirstDigitKind), wxPoint(row.x, row.y),
                       kDigitSize, CGuiFontMgr::kLarge, LabelColour(row), kLabelAlignment);
}
} // namespace

void RegisterButtonAndTextKinds()
{
    CGuiStandardControls::RegisterKind(kSwitchKind, &MakeSwitch);
    CGuiStandardControls::RegisterKind(kTextEditorKind, &MakeTextEditor);
    for (int kind = kFirstNameLabelKind; kind < kFirstNameLabelKind + 3; ++kind)
        CGuiStandardControls::RegisterKind(kind, &MakeNameLabel);
    for (int kind = kFirstDigitKind; kind <= kLastDigitKind; ++kind)
        CGuiStandardControls::RegisterKind(kind, &MakeDigitLabel);
}
