#pragma once
// An object that caches palette colours and must hear when one of them changes: line renderers, labels,
// text editors, gauges, menus, buttons. It follows a set of palette indices and is told only of changes to
// those. Joins its table's user list on construction and leaves it on destruction, so a user destroyed
// while the table notifies (a repaint that rebuilds a window) is simply not called.
//
// GUI thread only.

#include <wx/colour.h>

#include <cstdint>

class CGuiColorTable;

class CGuiColorUser
{
public:
    static constexpr std::uint32_t kAllColours = (1u << 17) - 1;

    static constexpr std::uint32_t ColourBit(int index) { return 1u << index; }

    // A null table registers nothing (a control built without an editor environment).
    explicit CGuiColorUser(CGuiColorTable* pTable, std::uint32_t followedColours = kAllColours);
    virtual ~CGuiColorUser();
    CGuiColorUser(const CGuiColorUser&) = delete;
    CGuiColorUser& operator=(const CGuiColorUser&) = delete;

    virtual void OnColourChanged(int index, const wxColour& colour) = 0;

    bool FollowsColour(int index) const;
    void SetFollowedColours(std::uint32_t followedColours) { m_followedColours = followedColours; }
    CGuiColorTable* GetColorTable() const { return m_pTable; }

private:
    // A table destroyed before its users (an editor torn down out of order) lets them go without a call.
    friend class CGuiColorTable;

    CGuiColorTable* m_pTable;
    std::uint32_t m_followedColours;
};
