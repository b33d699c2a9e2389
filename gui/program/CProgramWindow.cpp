/*
 * Builds a column of number buttons and name labels, one pair per program, and keeps it in step
 * with the program manager. Clicks on a number arrive through OnEvent and clicks on a name through
 * a bound handler; both end in SelectProgram, which changes the program and redraws at once.
 * Changes made elsewhere raise m_refreshPending, which OnIdle turns into a ShowBank. The two
 * vectors are parallel: position i in each belongs to program i.
 */
#include "gui/program/CProgramWindow.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CPlugIn.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"

#include <string>

namespace
{
constexpr int kRendererKey = 0;
constexpr int kSmallFont = 0;
constexpr int kLargeFont = 1;
const wxColour kGrey(128, 128, 128);
// Left and top.
constexpr int kAlignment = 5;
constexpr int kFirstRowY = 30;
constexpr int kRowPitch = 18;
constexpr int kColumnPitch = 150;
const wxSize kNumberSize(13, 13);
const wxSize kNameSize(125, 12);
} // namespace

CProgramWindow::CProgramWindow(CPlugIn* pPlugIn, CGuiWindow* parent, const wxPoint& position)
    : CGuiWindow(parent, "Program Window", position, wxSize(kWidth, kHeight), false, nullptr, nullptr),
      CGuiIdleEventListener(parent->GetGuiEnv()), m_pPlugIn(pPlugIn)
{
    SetBackgroundRenderer(kRendererKey);
    new CGuiParamLabel(this, "Preset Bank", wxPoint(10, 4), wxSize(150, 18), kLargeFont, kGrey, kAlignment);
    CGuiCopyPasteBar(CGuiCopyPasteBar::kReadBit | CGuiCopyPasteBar::kWriteBit, this).CreateTopRight(this);
    CProgramMgr* programs = m_pPlugIn->GetProgramMgr();
    const int count = programs->GetProgramCount();
    for (int i = 0; i < count; ++i)
    {
        const int x = 10 + kColumnPitch * (i / count);
        // Rows are 18 pixels apart: the third program (i = 2) sits at y = 30 + 18 * 2 = 66.
        const int y = kFirstRowY + kRowPitch * (i % count);
        // The caption counts from 1 but the index passed along counts from 0, so the button
        // reading "1" selects program 0.
        auto* button =
            new CGuiParamButton(this, nullptr, wxPoint(x, y), kNumberSize, std::to_string(i + 1), i, this);
        button->SetFrameCount(2);
        m_numberButtons.push_back(button);
        auto* label = new CGuiParamLabel(this, programs->GetProgramName(i), wxPoint(x + 18, y + 1), kNameSize,
                                         kSmallFont, kGrey, kAlignment);
        // A name is a button too: the label, a caption elsewhere, takes the click here.
        label->Enable();
        // The index is captured by value, since the loop variable is gone by the time a click
        // arrives.
        label->Bind(wxEVT_LEFT_DOWN, [this, i](wxMouseEvent&) { SelectProgram(i); });
        m_nameLabels.push_back(label);
    }
    ShowBank();
    programs->AddListener(this, -1);
    m_listening = true;
}

CProgramWindow::~CProgramWindow()
{
    // Destroy clears m_listening, so the removal happens here only if the window is deleted
    // without a Destroy before it.
    if (m_listening)
        m_pPlugIn->GetProgramMgr()->RemoveListener(this);
}

bool CProgramWindow::Destroy()
{
    // The toolkit may delete this window after the environment is gone.
    StopIdle();
    if (m_listening)
    {
        m_pPlugIn->GetProgramMgr()->RemoveListener(this);
        m_listening = false;
    }
    return CGuiWindow::Destroy();
}

void CProgramWindow::SelectProgram(int index)
{
    m_pPlugIn->setProgram(index);
    // This is the GUI thread: no need to wait for the tick.
    ShowBank();
}

void CProgramWindow::ShowBank()
{
    // Cleared before the names are read: a change announced during the loop raises the flag again
    // and the next tick redraws. Cleared afterwards, that change would be lost.
    m_refreshPending = false;
    CProgramMgr* programs = m_pPlugIn->GetProgramMgr();
    const int current = programs->GetCurProgram();
    for (int i = 0; i < static_cast<int>(m_numberButtons.size()); ++i)
    {
        m_numberButtons[i]->SetFrameIndex(i == current ? 1 : 0);
        m_numberButtons[i]->SetMidiState(i == current ? kCurrentMark : 0);
        m_nameLabels[i]->SetText(programs->GetProgramName(i));
    }
}

void CProgramWindow::OnIdle()
{
    // A destroyed window may still await deletion, and its controls are then left alone.
    if (m_refreshPending && !IsDestroyed())
        ShowBank();
}

int CProgramWindow::OnEvent(int event, int value, void* sender)
{
    if (event == kEventProgramChanged || event == kEventProgramRenamed)
    {
        // Possibly a host thread: the timer shows it.
        m_refreshPending = true;
        return 0;
    }
    if (event != kLeftDownEvent)
        return CGuiWindow::OnEvent(event, value, sender);
    // The bar's values are tested before the program index because the mask would turn them into
    // one: 1000 & 0xff is 232. An index beyond the last button selects nothing.
    if (value == CGuiCopyPasteBar::kRead)
    {
        m_pPlugIn->ReadProgramChunkFromFile(false);
        ShowBank();
    }
    else if (value == CGuiCopyPasteBar::kWrite)
        m_pPlugIn->WriteProgramChunkToFile(false);
    else if ((value & 0xff) < static_cast<int>(m_numberButtons.size()))
        SelectProgram(value & 0xff);
    return 1;
}
