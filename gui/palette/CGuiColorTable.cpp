/*
 * Holds the palette and tells its users about changes. EditColour asks the dialog sink for a
 * colour, stores it and has NotifyUsers call the users that follow the entry. Users are held as
 * plain pointers that the table does not own, so they must be removed before they die, which
 * CGuiColorUser's destructor does. The user list and m_userWalker belong together: a removal has
 * to reach both.
 */
#include "gui/palette/CGuiColorTable.h"

#include "gui/palette/CGuiColorUser.h"
#include "gui/palette/CGuiWxColourDialog.h"

#include <algorithm>

namespace
{
struct Rgb
{
    unsigned char red, green, blue;
};

// What each entry colours: 0 focused text; 1 unused; 2/3 main window rows; 4/5 module panel rows, text editor
// background, curve face; 6 disabled bars; 7, 8, 9 bars by MIDI state (plain, modulated, learning); 10/11
// disabled and enabled gauge text; 12/13 third background's rows; 14/15 buddy link on and off; 16 label text.
constexpr Rgb kDefaultColours[CGuiColorTable::kColourCount] = {
    {0, 0, 0},       {255, 255, 255}, {25, 25, 25},    {40, 40, 40},  {45, 45, 45},   {55, 55, 55},
    {120, 120, 120}, {40, 120, 255},  {255, 140, 0},   {255, 15, 15}, {50, 50, 50},   {20, 20, 20},
    {70, 70, 70},    {80, 80, 80},    {200, 200, 200}, {15, 15, 15},  {180, 180, 180}};

bool IsPaletteIndex(int index)
{
    return index >= 0 && index < CGuiColorTable::kColourCount;
}

unsigned char LightenChannel(unsigned char c, double f)
{
    // A channel of 50 with f 0.5 gives 25 + 127.5 = 152.5, cut to 152. The clamp matters for an f
    // outside 0..1, where the conversion to a byte would otherwise be undefined.
    const double v = c * (1.0 - f) + 255.0 * f;
    return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
}
} // namespace

CGuiColorTable::CGuiColorTable(std::unique_ptr<CGuiColourDialogSink> pDialog)
{
    for (int i = 0; i < kColourCount; ++i)
        m_colours[i] = GetDefaultColour(i);
    SetDialogSink(std::move(pDialog));
}

CGuiColorTable::~CGuiColorTable()
{
    // Users may outlive the table; with the pointer cleared, their destructors do not call
    // RemoveUser on a dead object.
    for (CGuiColorUser* pUser : m_users)
        pUser->m_pTable = nullptr;
}

wxColour CGuiColorTable::GetDefaultColour(int index)
{
    const Rgb& rgb = kDefaultColours[IsPaletteIndex(index) ? index : 0];
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

const wxColour& CGuiColorTable::GetColour(int index) const
{
    return m_colours[IsPaletteIndex(index) ? index : 0];
}

bool CGuiColorTable::EditColour(wxWindow* pParent, int index)
{
    if (!IsPaletteIndex(index))
        return false;
    // The first 16 entries only; entry 16 can be edited but is not among the custom colours.
    const std::vector<wxColour> custom(m_colours.begin(), m_colours.begin() + kCustomColourCount);
    wxColour chosen;
    if (!m_pDialog->ChooseColour(pParent, m_colours[index], custom, chosen) || !chosen.IsOk())
        return false;
    // Stored before the users are told, so one that calls GetColour in its reaction reads the new
    // value.
    m_colours[index] = chosen;
    NotifyUsers(index, chosen);
    return true;
}

void CGuiColorTable::NotifyUsers(int index, const wxColour& colour)
{
    // Walks by index because a reaction may shrink m_users, which would invalidate iterators;
    // RemoveUser reports each removal to the walker.
    m_userWalker.Walk(static_cast<int>(m_users.size()),
                      [&](int i)
                      {
                          if (m_users[i]->FollowsColour(index))
                              m_users[i]->OnColourChanged(index, colour);
                      });
}

void CGuiColorTable::SetDialogSink(std::unique_ptr<CGuiColourDialogSink> pDialog)
{
    // A null sink is replaced by the toolkit's dialog, so m_pDialog is never null and EditColour
    // can use it unchecked.
    m_pDialog = pDialog ? std::move(pDialog) : std::make_unique<CGuiWxColourDialog>();
}

void CGuiColorTable::AddUser(CGuiColorUser* pUser)
{
    // A second registration is ignored; otherwise the user would be called twice per change and
    // one removal would leave a dangling pointer.
    if (pUser != nullptr && std::find(m_users.begin(), m_users.end(), pUser) == m_users.end())
        m_users.push_back(pUser);
}

void CGuiColorTable::RemoveUser(CGuiColorUser* pUser)
{
    const auto it = std::find(m_users.begin(), m_users.end(), pUser);
    if (it == m_users.end())
        return;
    // Taken before the erase, which invalidates the iterator. Later users move down one place, and
    // the walker needs the index to adjust a walk in progress.
    const int index = static_cast<int>(it - m_users.begin());
    m_users.erase(it);
    m_userWalker.OnRemoved(index);
}

wxColour LightenColour(const wxColour& colour, double f)
{
    // Alpha is not carried over: the result is opaque.
    return wxColour(LightenChannel(colour.Red(), f), LightenChannel(colour.Green(), f),
                    LightenChannel(colour.Blue(), f));
}
