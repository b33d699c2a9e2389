/*
 * Checks how a palette edit travels: the table asks its dialog sink for a colour, stores a
 * confirmed answer and tells the registered users that follow the entry. A scripted sink stands in
 * for the dialog, and users append what they hear to one journal, so a single comparison covers
 * who was called, with what and in which order. Colours are compared as "r,g,b" text. The
 * remaining tests cover users that come and go around a notification, and the arithmetic of
 * LightenColour.
 */
#include "gui/palette/CGuiColorTable.h"
#include "gui/palette/CGuiColorUser.h"
#include "gui/palette/CGuiColourDialogSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Rgb(const wxColour& c)
{
    return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

// Answers the colour dialog like a user would: OK with a colour, or Cancel. Records what it was shown.
class ScriptedColourDialog : public CGuiColourDialogSink
{
public:
    // Kept outside the dialog because the table takes ownership of the dialog; the tests declare
    // the record before the table so that it outlives both.
    struct Record
    {
        int calls = 0;
        wxColour current;
        std::vector<wxColour> custom;
    };

    ScriptedColourDialog(Record& record, bool confirm, wxColour answer)
        : m_record(record), m_confirm(confirm), m_answer(answer)
    {
    }

    bool ChooseColour(wxWindow*, const wxColour& current, const std::vector<wxColour>& custom,
                      wxColour& chosen) override
    {
        ++m_record.calls;
        m_record.current = current;
        m_record.custom = custom;
        // On Cancel chosen stays untouched, so only the return value tells the table what
        // happened.
        if (m_confirm)
            chosen = m_answer;
        return m_confirm;
    }

private:
    Record& m_record;
    bool m_confirm;
    wxColour m_answer;
};

// A colour user that writes what it heard into a shared journal and may run an action when told.
class JournalUser : public CGuiColorUser
{
public:
    // Registers with pTable through the base class; without a mask the user follows every colour.
    // The journal is held by reference and must outlive the user.
    JournalUser(CGuiColorTable* pTable, std::string name, std::vector<std::string>& journal,
                std::uint32_t followed = kAllColours)
        : CGuiColorUser(pTable, followed), m_name(std::move(name)), m_journal(journal)
    {
    }

    void OnColourChanged(int index, const wxColour& colour) override
    {
        // Written before the action runs, because the action may delete this user; nothing after
        // the call may use a member.
        m_journal.push_back(m_name + ":" + std::to_string(index) + "=" + Rgb(colour));
        if (m_onChange)
            m_onChange();
    }

    std::function<void()> m_onChange;

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

std::unique_ptr<CGuiColourDialogSink> Dialog(ScriptedColourDialog::Record& record, bool confirm,
                                             wxColour answer = wxColour(1, 2, 3))
{
    return std::make_unique<ScriptedColourDialog>(record, confirm, answer);
}
} // namespace

TEST(CGuiColorTable, StartsWithTheDefaultPaletteAndAnswersBlackOutsideIt)
{
    const char* expected[CGuiColorTable::kColourCount] = {
        "0,0,0",       "255,255,255", "25,25,25",    "40,40,40",  "45,45,45",   "55,55,55",
        "120,120,120", "40,120,255",  "255,140,0",   "255,15,15", "50,50,50",   "20,20,20",
        "70,70,70",    "80,80,80",    "200,200,200", "15,15,15",  "180,180,180"};
    CGuiColorTable table;
    for (int i = 0; i < CGuiColorTable::kColourCount; ++i)
        EXPECT_EQ(Rgb(table.GetColour(i)), expected[i]) << "entry " << i;
    // -1 and 17 lie directly beside the valid range of 0 to 16.
    for (int outside : {-1, 17, 1000})
        EXPECT_EQ(Rgb(table.GetColour(outside)), "0,0,0") << "index " << outside;
}

TEST(CGuiColorTable, ConfirmedColourReachesOnlyTheUsersOfThatEntryInOrder)
{
    ScriptedColourDialog::Record record;
    CGuiColorTable table(Dialog(record, true, wxColour(10, 20, 30)));
    std::vector<std::string> journal;
    JournalUser background(&table, "renderer0", journal,
                           CGuiColorUser::ColourBit(2) | CGuiColorUser::ColourBit(3));
    // Follows entry 16 only, so it must stay silent when entry 3 changes, while gauge hears it
    // through the default mask.
    JournalUser label(&table, "label", journal, CGuiColorUser::ColourBit(16));
    JournalUser gauge(&table, "gauge", journal);

    ASSERT_TRUE(table.EditColour(nullptr, 3));

    EXPECT_EQ(Rgb(table.GetColour(3)), "10,20,30");
    EXPECT_EQ(journal, (std::vector<std::string>{"renderer0:3=10,20,30", "gauge:3=10,20,30"}));
    // The dialog opened on the entry's colour with entries 0 to 15 as the custom colours.
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(Rgb(record.current), "40,40,40");
    // The palette has 17 entries but the dialog is offered 16, so entry 16 is left out. Custom
    // colour 3 is still the default 40,40,40, since the list was handed over before the edit was
    // stored.
    ASSERT_EQ(record.custom.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Rgb(record.custom[i]), Rgb(CGuiColorTable::GetDefaultColour(i)));
}

TEST(CGuiColorTable, CancelAndIndicesOutsideThePaletteChangeNothingAndTellNobody)
{
    ScriptedColourDialog::Record record;
    CGuiColorTable table(Dialog(record, false));
    std::vector<std::string> journal;
    JournalUser anyColour(&table, "any", journal);

    EXPECT_FALSE(table.EditColour(nullptr, 7));
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(Rgb(table.GetColour(7)), "40,120,255");

    // The new dialog would answer OK and counts into the same record. A false result below
    // therefore cannot come from a Cancel, and a count still at 1 shows that no dialog was asked.
    table.SetDialogSink(Dialog(record, true));
    for (int outside : {-1, 17})
        EXPECT_FALSE(table.EditColour(nullptr, outside));
    EXPECT_EQ(record.calls, 1) << "no dialog for an index outside the palette";
    EXPECT_TRUE(journal.empty());
}

TEST(CGuiColorTable, EachInstanceStartsFromTheDefaults)
{
    ScriptedColourDialog::Record record;
    CGuiColorTable edited(Dialog(record, true, wxColour(9, 9, 9)));
    ASSERT_TRUE(edited.EditColour(nullptr, 2));

    // If the instances shared their colours, entry 2 would read 9,9,9 here.
    CGuiColorTable fresh;
    EXPECT_EQ(Rgb(fresh.GetColour(2)), "25,25,25");
}

TEST(CGuiColorTable, UsersLeavingDuringANotificationAreNotCalled)
{
    CGuiColorTable table;
    std::vector<std::string> journal;
    auto pFirst = std::make_unique<JournalUser>(&table, "first", journal);
    auto pSecond = std::make_unique<JournalUser>(&table, "second", journal);
    auto pThird = std::make_unique<JournalUser>(&table, "third", journal);
    // The second user's reaction rebuilds its window: it and the third user go away mid-walk.
    pSecond->m_onChange = [&]
    {
        // The third user is registered but not yet reached, so the walk must notice that it has
        // gone. The second is deleted while its own OnColourChanged is still running, which is why
        // its reset comes last.
        pThird.reset();
        pSecond.reset();
    };

    table.NotifyUsers(5, wxColour(1, 1, 1));

    EXPECT_EQ(journal, (std::vector<std::string>{"first:5=1,1,1", "second:5=1,1,1"}));
    EXPECT_EQ(table.GetUserCount(), 1);
    journal.clear();
    // A second walk shows that the list is still usable and that the first user kept its
    // registration.
    table.NotifyUsers(5, wxColour(2, 2, 2));
    EXPECT_EQ(journal, (std::vector<std::string>{"first:5=2,2,2"}));
}

TEST(CGuiColorTable, UserRegisteredTwiceHearsOnceAndMayOutliveItsTable)
{
    std::vector<std::string> journal;
    auto pTable = std::make_unique<CGuiColorTable>();
    JournalUser user(pTable.get(), "user", journal);
    // The constructor has already registered the user, so this repeat must not add a second entry.
    pTable->AddUser(&user);
    pTable->NotifyUsers(0, wxColour(4, 5, 6));
    EXPECT_EQ(journal.size(), 1u);

    // A user without a table is allowed: it registers nowhere, and the count stays at 1.
    JournalUser detached(nullptr, "detached", journal);
    EXPECT_EQ(pTable->GetUserCount(), 1);
    pTable.reset(); // the users' destructors must not reach the deleted table (sanitizer build)
    EXPECT_EQ(user.GetColorTable(), nullptr);
}

// Each channel c becomes c + f * (255 - c), cut to an integer. For 140 and f = 0.6 that is 140 +
// 0.6 * 115 = 209; f = 0 keeps the colour and f = 1 gives white.
TEST(LightenColour, MovesEachChannelTowardsWhiteAndTruncates)
{
    struct Case
    {
        wxColour colour;
        double f;
        const char* expected;
    };
    const Case cases[] = {{wxColour(0, 0, 0), 0.6, "153,153,153"},
                          {wxColour(255, 140, 0), 0.6, "255,209,153"},
                          {wxColour(7, 7, 7), 0.6, "155,155,155"}, // 155.8 is truncated
                          {wxColour(40, 120, 255), 0.0, "40,120,255"},
                          {wxColour(40, 120, 255), 1.0, "255,255,255"}};
    for (const Case& c : cases)
        EXPECT_EQ(Rgb(LightenColour(c.colour, c.f)), c.expected) << Rgb(c.colour) << " by " << c.f;
}
