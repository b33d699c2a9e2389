#pragma once
// The floating "Keyboard" window (431 by 40, white under the keys) and its on-screen keyboard, placed from
// the keyboard container's position tracker. While the window is open, the computer keyboard plays through
// it; closing the window (the user's close box, its tab button or the editor's close) releases the notes the
// keyboard still holds. Owned by the plug-in's editor environment; GUI thread.

#include "gui/windows/CGuiWindowMgr.h"

class CGuiKeyboard;
class CGuiWindowContainer;

class CGuiKeyboardWindowMgr : public CGuiWindowMgr
{
public:
    static constexpr int kWidth = 431;
    static constexpr int kHeight = 40;

    CGuiKeyboardWindowMgr(CGuiWindowContainer* pContainer, const wxString& title);
    ~CGuiKeyboardWindowMgr() override;

    // The keyboard while the window is open, else null.
    CGuiKeyboard* GetKeyboard() const { return m_pKeyboard; }
    // Computer keys; false (nothing played) while the window is closed.
    bool KeyDown(int keyCode, bool control, bool shift);
    bool KeyUp(int keyCode, bool control, bool shift);

protected:
    CGuiWindow* CreateWindow(CGuiWindow* parent, const wxString& title, const wxPoint& position) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    CGuiKeyboard* m_pKeyboard = nullptr; // a child of the window
};
