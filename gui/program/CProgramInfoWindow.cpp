/*
 * Builds the current program's panel out of child controls and keeps its name field in step with
 * the program manager. Typed text goes through OnNameTyped into m_pNameEdit, and CommitName passes
 * it on. Names changed elsewhere come back through TakeRefresh and ShowCurrentName, on a timer
 * tick or right after a step. Button presses arrive in OnEvent, which picks the action by value.
 * Destroy ends this traffic by resetting m_pNameEdit, so a null pointer there means the panel is
 * going.
 */
#include "gui/program/CProgramInfoWindow.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/CGuiParamTextEditor.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/env/CGuiServices.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/program/CProgramNameEdit.h"
#include "gui/windows/CGuiWindowMgr.h"

#include <string>

namespace
{
constexpr int kRendererKey = 1;
constexpr int kSmallFont = 0;
const wxColour kGrey(128, 128, 128);
// Left and top.
constexpr int kAlignment = 5;
// Vertical distance between parameter rows: the controls sit at y 45, 70, 95 and so on.
constexpr int kParameterPitch = 25;
// Measured to the button's left edge: 420 - 105 puts it at x 315.
constexpr int kRecordButtonFromRight = 105;
} // namespace

// m_pNameEdit is made in the initializer list because ShowCurrentName, called from the body,
// already uses it.
CProgramInfoWindow::CProgramInfoWindow(CPlugIn* pPlugIn, CGuiWindowMgr* pBankWindowMgr, CGuiWindow* parent,
                                       const wxPoint& position)
    : CGuiWindow(parent, "ProgInfo", position, wxSize(kWidth, kHeight), false, nullptr, nullptr),
      CGuiIdleEventListener(parent->GetGuiEnv()), m_pPlugIn(pPlugIn), m_pBankWindowMgr(pBankWindowMgr),
      m_pNameEdit(std::make_unique<CProgramNameEdit>(pPlugIn->GetProgramMgr()))
{
    SetBackgroundRenderer(kRendererKey);
    CGuiHyperlink::MakeTitle(this, CGuiHyperlinkMgr::kProductLink, "/presets", wxPoint(10, 4), wxSize(55, 18),
                             "Preset");
    // No parameter stands behind this field: its text travels through m_pNameEdit instead.
    m_pNameEditor =
        new CGuiParamTextEditor(this, nullptr, wxPoint(60, 6), wxSize(140, 19), kNameEditorId, this);
    m_pNameEditor->Bind(wxEVT_TEXT, &CProgramInfoWindow::OnNameTyped, this);
    ShowCurrentName();
    new CGuiParamButton(this, nullptr, wxPoint(210, 10), "ButtonPrev", kPreviousCommand, this);
    new CGuiParamButton(this, nullptr, wxPoint(218, 10), "ButtonNext", kNextCommand, this);
    new CGuiParamButton(this, nullptr, wxPoint(226, 10), wxSize(24, 11), "Bank", kBankCommand, this);
    new CGuiParamLabel(this, "Description", wxPoint(10, 30), wxSize(100, 16), kSmallFont, kGrey, kAlignment);
    new CGuiParamTextEditor(this, m_pPlugIn->GetDescriptionParameter(), wxPoint(10, 45), wxSize(190, 95), -1,
                            nullptr);
    CGuiCopyPasteBar(CGuiCopyPasteBar::kAllButtons, this).CreateTopRight(this);
    BuildProgramParameters();
    m_pRecordButton = new CGuiParamButton(this, nullptr, wxPoint(kWidth - kRecordButtonFromRight, 2),
                                          "ButtonRecord", kRecordCommand, this);
    // Frame 0 shows the recorder stopped, frame 1 running.
    m_pRecordButton->SetFrameCount(2);
}

// Defined here, where CProgramNameEdit is a complete type, as the unique_ptr needs to delete it.
CProgramInfoWindow::~CProgramInfoWindow() = default;

void CProgramInfoWindow::BuildProgramParameters()
{
    new CGuiParamLabel(this, "Parameter", wxPoint(220, 30), wxSize(100, 16), kSmallFont, kGrey, kAlignment);
    new CGuiParamLabel(this, "Value", wxPoint(367, 30), wxSize(48, 16), kSmallFont, kGrey, kAlignment);
    for (int k = 0; k < CPlugIn::kProgramParameterCount; ++k)
    {
        // Labels sit 4 pixels below the top of their controls: for k = 2, "3" is at y 99 and its
        // controls at y 95. A slot without a parameter still gets its number.
        new CGuiParamLabel(this, std::to_string(k + 1), wxPoint(220, 49 + kParameterPitch * k),
                           wxSize(14, 16), kSmallFont, kGrey, kAlignment);
        if (CProgramParameter* parameter = m_pPlugIn->GetProgramParameter(k))
            parameter->CreateControls(this, 235, 45 + kParameterPitch * k);
    }
}

// The order matters: the name is committed while both the field and m_pNameEdit exist, and the
// parameters drop their controls before the base class takes the window down. A repeated call
// changes nothing.
bool CProgramInfoWindow::Destroy()
{
    if (IsDestroyed())
        return true;
    // The toolkit may delete this window after the environment is gone.
    StopIdle();
    CommitName();
    // No more commits from a host's program change: the field is going.
    m_pNameEdit.reset();
    for (int k = 0; k < CPlugIn::kProgramParameterCount; ++k)
        if (CProgramParameter* parameter = m_pPlugIn->GetProgramParameter(k))
            parameter->DestroyGui();
    return CGuiWindow::Destroy();
}

void CProgramInfoWindow::OnNameTyped(wxCommandEvent& event)
{
    // Lets the field's own handling of the event go on.
    event.Skip();
    if (m_pNameEdit != nullptr)
        m_pNameEdit->Edit(WxToLatin1(m_pNameEditor->GetValue()));
}

void CProgramInfoWindow::CommitName()
{
    if (m_pNameEdit != nullptr)
        m_pNameEdit->Commit();
}

void CProgramInfoWindow::ShowCurrentName()
{
    // ChangeValue: a refill is not typing.
    m_pNameEditor->ChangeValue(Latin1ToWx(m_pPlugIn->GetProgramMgr()->GetProgramName(-1)));
    // The field now shows the stored name, so text typed earlier must not be committed over it.
    // Needs m_pNameEdit, so this cannot run after Destroy.
    m_pNameEdit->Discard();
}

void CProgramInfoWindow::OnIdle()
{
    if (IsDestroyed() || m_pNameEdit == nullptr)
        return;
    if (m_pNameEdit->TakeRefresh())
        ShowCurrentName();
    // The recorder also stops by itself (a full disk, a failed write); its collecting and telling the user
    // belong to this timer.
    m_pPlugIn->GetRecorder().Idle();
    // Read after the recorder's Idle, so a recording that ended there shows in the same tick.
    m_pRecordButton->SetFrameIndex(m_pPlugIn->IsRecording() ? 1 : 0);
}

// Stops at both ends without wrapping: with 10 programs, 9 + 1 = 10 and 0 - 1 = -1 are both
// ignored.
void CProgramInfoWindow::StepProgram(int step)
{
    CProgramMgr* programs = m_pPlugIn->GetProgramMgr();
    const int target = programs->GetCurProgram() + step;
    if (target < 0 || target >= programs->GetProgramCount())
        return;
    // The program manager commits a pending name before the change (CProgramNameEdit hears it).
    m_pPlugIn->setProgram(target);
    // Shows the new name at once instead of at the next tick.
    if (m_pNameEdit->TakeRefresh())
        ShowCurrentName();
}

void CProgramInfoWindow::ToggleRecording()
{
    m_pPlugIn->ToggleRecording();
    // Asks for the actual state, so a recording that did not start leaves the button at frame 0.
    m_pRecordButton->SetFrameIndex(m_pPlugIn->IsRecording() ? 1 : 0);
}

// Answers 0 for a lost focus and 1 for every left press, even one with an unknown value; other
// events go to the base class.
int CProgramInfoWindow::OnEvent(int event, int value, void* sender)
{
    if (event == kEventFocusLost)
    {
        CommitName();
        return 0;
    }
    if (event != kLeftDownEvent)
        return CGuiWindow::OnEvent(event, value, sender);
    switch (value)
    {
    // All four program transfers commit first: a written or copied program then carries the name
    // just typed, and before a read or paste no typed name stays pending that could land on the
    // incoming program.
    case CGuiCopyPasteBar::kRead:
        CommitName();
        m_pPlugIn->ReadProgramChunkFromFile(true);
        break;
    case CGuiCopyPasteBar::kWrite:
        CommitName();
        m_pPlugIn->WriteProgramChunkToFile(true);
        break;
    case CGuiCopyPasteBar::kCopy:
        CommitName();
        m_pPlugIn->CopyProgramChunkToClipboard(true);
        break;
    case CGuiCopyPasteBar::kPaste:
        CommitName();
        m_pPlugIn->PasteProgramChunkFromClipboard(true);
        break;
    case kBankCommand:
        m_pBankWindowMgr->ToggleWindow(GetGuiEnv()->GetMainWindow());
        break;
    case kNextCommand:
        StepProgram(1);
        break;
    case kPreviousCommand:
        StepProgram(-1);
        break;
    case kRecordCommand:
        ToggleRecording();
        break;
    default:
        break;
    }
    return 1;
}
