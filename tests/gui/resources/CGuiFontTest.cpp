#include "gui/resources/CGuiFont.h"

#include <gtest/gtest.h>

TEST(CGuiFont, PlacesTextByItsAlignmentFlagsAndOffset)
{
    const CGuiFont font(wxFont(), wxPoint(0, 1));
    const wxRect box(10, 20, 100, 30);
    const wxSize text(40, 12);
    struct Case
    {
        int flags;
        wxPoint expected;
    };
    const Case cases[] = {
        {0, wxPoint(40, 30)},                                  // centred both ways (+1 down: the offset)
        {CGuiFont::kLeft, wxPoint(11, 30)},                    // a pixel in from the side
        {CGuiFont::kRight, wxPoint(69, 30)},                   //
        {CGuiFont::kLeft | CGuiFont::kRight, wxPoint(69, 30)}, // right wins
        {CGuiFont::kTop, wxPoint(40, 21)},                     //
        {CGuiFont::kLeft | CGuiFont::kTop, wxPoint(11, 21)},   // labels and help links
    };
    for (const Case& c : cases)
        EXPECT_EQ(font.PlaceText(text, box, c.flags), c.expected) << "flags " << c.flags;
}
