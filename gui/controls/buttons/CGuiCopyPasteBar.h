#pragma once
// The row of up to four 17-pixel bitmap buttons that module windows carry to exchange their data: read from
// a data file, write to one, copy to the clipboard, paste from it. Each button announces its click as event
// 10 with a fixed value (kRead .. kPaste) to the bar's listener, which runs the operation (modules handle
// the values 1000..1003 in their OnEvent), so the listener only compares values.
//
// Usually a member of the module's manager; the buttons belong to the window they are built into and go
// with it. GUI thread only.

#include <wx/gdicmn.h>

#include <vector>

class CGuiParamButton;
class CGuiWindow;
class vmEventListener;

class CGuiCopyPasteBar
{
public:
    // Mask bits, in the order the buttons stand from left to right.
    static constexpr int kReadBit = 1;
    static constexpr int kWriteBit = 2;
    static constexpr int kCopyBit = 4;
    static constexpr int kPasteBit = 8;
    static constexpr int kAllButtons = kReadBit | kWriteBit | kCopyBit | kPasteBit;
    // The event values of the buttons.
    static constexpr int kRead = 1000;
    static constexpr int kWrite = 1001;
    static constexpr int kCopy = 1002;
    static constexpr int kPaste = 1003;
    // Buttons stand this far apart; a right-aligned row ends this far left of its position (the last
    // button's 17 pixels plus a gap of 3 before the position).
    static constexpr int kButtonPitch = 20;
    static constexpr int kRightAlignSlack = 3;
    // From the window's top right corner to where a CreateTopRight row ends.
    static constexpr int kTopRightInsetX = 2;
    static constexpr int kTopRightY = 2;

    struct ButtonPlace
    {
        const char* bitmapName;
        int id;
        wxPoint position;
    };

    CGuiCopyPasteBar(int buttonMask, vmEventListener* pListener);

    // Where the buttons of mask stand: left aligned, the first at position; otherwise the row ends at
    // position. Read, write, copy, paste from left to right, kButtonPitch apart.
    static std::vector<ButtonPlace> PlaceButtons(int buttonMask, const wxPoint& position, bool leftAligned);

    // Builds the buttons into window; answers them (none for a mask of 0).
    std::vector<CGuiParamButton*> Create(CGuiWindow* pWindow, const wxPoint& position, bool leftAligned);
    // The row in the window's top right corner.
    std::vector<CGuiParamButton*> CreateTopRight(CGuiWindow* pWindow);

    int GetButtonMask() const { return m_buttonMask; }

private:
    int m_buttonMask;
    vmEventListener* m_pListener;
};
