/*
 * Turns a bit mask into a row of buttons. PlaceButtons works out names, ids and positions without
 * touching a window, and Create makes one button per place, each with the bar's listener;
 * CreateTopRight only supplies the position.
 */
#include "gui/controls/buttons/CGuiCopyPasteBar.h"

#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/windows/CGuiWindow.h"

namespace
{
struct ButtonKind
{
    int bit;
    const char* bitmapName;
    int id;
};

constexpr ButtonKind kButtonKinds[] = {
    {CGuiCopyPasteBar::kReadBit, "ButtonRead", CGuiCopyPasteBar::kRead},
    {CGuiCopyPasteBar::kWriteBit, "ButtonWrite", CGuiCopyPasteBar::kWrite},
    {CGuiCopyPasteBar::kCopyBit, "ButtonCopy", CGuiCopyPasteBar::kCopy},
    {CGuiCopyPasteBar::kPasteBit, "ButtonPaste", CGuiCopyPasteBar::kPaste},
};
} // namespace

CGuiCopyPasteBar::CGuiCopyPasteBar(int buttonMask, vmEventListener* pListener)
    : m_buttonMask(buttonMask), m_pListener(pListener)
{
}

std::vector<CGuiCopyPasteBar::ButtonPlace>
CGuiCopyPasteBar::PlaceButtons(int buttonMask, const wxPoint& position, bool leftAligned)
{
    std::vector<ButtonPlace> places;
    for (const ButtonKind& kind : kButtonKinds)
        if ((buttonMask & kind.bit) != 0)
            places.push_back({kind.bitmapName, kind.id, wxPoint(0, position.y)});
    const int count = static_cast<int>(places.size());
    // The start of a right-aligned row depends on the count, so x is filled in after the buttons
    // are chosen. Mask 12 ending at x = 98 gives two buttons, at 98 - 40 + 3 = 61 and at 81, and
    // the second ends at 81 + 17 = 98.
    const int firstX = leftAligned ? position.x : position.x - kButtonPitch * count + kRightAlignSlack;
    for (int i = 0; i < count; ++i)
        places[i].position.x = firstX + kButtonPitch * i;
    return places;
}

std::vector<CGuiParamButton*> CGuiCopyPasteBar::Create(CGuiWindow* pWindow, const wxPoint& position,
                                                       bool leftAligned)
{
    std::vector<CGuiParamButton*> buttons;
    // With a null parameter a click changes no value: CGuiParamButton::Act steps the button's own
    // frame and notifies the listener.
    for (const ButtonPlace& place : PlaceButtons(m_buttonMask, position, leftAligned))
        buttons.push_back(
            new CGuiParamButton(pWindow, nullptr, place.position, place.bitmapName, place.id, m_pListener));
    return buttons;
}

std::vector<CGuiParamButton*> CGuiCopyPasteBar::CreateTopRight(CGuiWindow* pWindow)
{
    const wxPoint topRight(pWindow->GetClientSize().x - kTopRightInsetX, kTopRightY);
    return Create(pWindow, topRight, false);
}
