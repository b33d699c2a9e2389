#include "gui/keyboard/CGuiKeyboardWindowMgr.h"

#include "engine/instance/CGuiWindowContainer.h"
#include "gui/keyboard/CGuiKeyboard.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
// Six octaves from note 36, white keys 11 by 40, black keys 7 by 28: exactly the window's size.
constexpr int kFirstOctaveIndex = 0;
constexpr int kOctaveCount = 6;
const wxSize kWhiteKey(11, 40);
const wxSize kBlackKey(7, 28);
// No background renderer: the floating window's own white shows.
constexpr int kNoRenderer = -1;
} // namespace

CGuiKeyboardWindowMgr::CGuiKeyboardWindowMgr(CGuiWindowContainer* pContainer, const wxString& title)
    : CGuiWindowMgr(title, wxSize(kWidth, kHeight), kNoRenderer)
{
    Init(pContainer, true, pContainer->GetTracker(), wxPoint(10, 10));
}

CGuiKeyboardWindowMgr::~CGuiKeyboardWindowMgr()
{
    // The base closes a window still open without calling back into this (by then destroyed) part.
    CloseWindow();
}

CGuiWindow* CGuiKeyboardWindowMgr::CreateWindow(CGuiWindow* parent, const wxString& title,
                                                const wxPoint& position)
{
    CGuiWindow* window = CGuiWindowMgr::CreateWindow(parent, title, position);
    m_pKeyboard =
        new CGuiKeyboard(window, wxPoint(0, 0), kFirstOctaveIndex, kOctaveCount, kWhiteKey, kBlackKey);
    return window;
}

void CGuiKeyboardWindowMgr::OnWindowClose(CGuiWindow* /*window*/, bool /*closedByUser*/)
{
    if (m_pKeyboard != nullptr)
        m_pKeyboard->Detach();
    m_pKeyboard = nullptr;
}

bool CGuiKeyboardWindowMgr::KeyDown(int keyCode, bool control, bool shift)
{
    return m_pKeyboard != nullptr && m_pKeyboard->KeyDown(keyCode, control, shift);
}

bool CGuiKeyboardWindowMgr::KeyUp(int keyCode, bool control, bool shift)
{
    return m_pKeyboard != nullptr && m_pKeyboard->KeyUp(keyCode, control, shift);
}
