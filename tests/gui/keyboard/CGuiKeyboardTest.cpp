// The on-screen and computer keyboards: which key plays which note, what reaches the engine from mouse and
// letters (one note-on per held key, velocity 100, nothing while the window is closed), the engine's notes
// lighting the keys at the next tick, and the window's close releasing what the keyboard still holds; then
// the keyboard window on the screen, played with the real pointer and its keys' colours read back.

#include "gui/keyboard/CGuiKeyboard.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/instance/CGuiWindowContainer.h"
#include "gui/keyboard/CGuiKeyboardGeometry.h"
#include "gui/keyboard/CGuiKeyboardWindowMgr.h"
#include "gui/windows/CGuiFrame.h"

#include "gui/EditorTestFixture.h"
#include "gui/GuiEventLoop.h"
#include "support/guihost/X11TestDisplay.h"

#include <filesystem>
#include <functional>

using Notes = std::vector<std::string>;

namespace
{
const wxSize kWhite(11, 40);
const wxSize kBlack(7, 28);

// The lower half of white key j of octave k of the window's keyboard.
wxPoint WhiteKeyPoint(int octave, int key)
{
    return wxPoint(octave * 70 + key * 10 + 5, 35);
}
} // namespace

TEST(CGuiKeyboardGeometry, KeysNotesAndSizeOfTheWindowsKeyboardAndCutRanges)
{
    const CGuiKeyboardGeometry keys(0, 6, kWhite, kBlack);
    EXPECT_EQ(keys.GetSize(), wxSize(431, 40));
    EXPECT_EQ(keys.GetBaseNote(), 36);
    struct Case
    {
        wxPoint point;
        int note;
    };
    const Case cases[] = {
        {{0, 39}, 36},  {{5, 35}, 36},  {{11, 10}, 37}, {{11, 35}, 38},   {{66, 35}, 47},
        {{70, 35}, 47}, {{71, 35}, 48}, {{80, 10}, 49}, {{425, 20}, 108}, {{430, 39}, 108},
        {{431, 20}, 0}, {{-1, 20}, 0},  {{200, 40}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys.HitTest(c.point), c.note) << c.point.x << "," << c.point.y;

    EXPECT_EQ(CGuiKeyboardGeometry(7, 6, kWhite, kBlack).GetBaseNote(), 60); // index 7 falls back to 2
    const CGuiKeyboardGeometry high(5, 6, kWhite, kBlack); // base 96 passes 127 at 6 octaves
    EXPECT_EQ(high.GetOctaveCount(), 2);
    EXPECT_EQ(high.GetTopNote(), 120);
}

TEST(CGuiKeyboardGeometry, ComputerLettersPlayOneOctaveShiftedByControlAndShift)
{
    const CGuiKeyboardGeometry keys(0, 6, kWhite, kBlack);
    struct Case
    {
        int key;
        bool control;
        bool shift;
        int note;
    };
    const Case cases[] = {
        {'D', false, false, 60},     {'d', false, false, 60},   {'R', false, false, 61},
        {'L', false, false, 71},     {'D', true, false, 48},    {'L', false, true, 83},
        {'D', true, true, 48},       {'A', false, false, 0},    {'1', false, false, 0},
        {WXK_SHIFT, false, true, 0}, {0x1E9E, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys.ComputerKeyNote(c.key, c.control, c.shift), c.note) << c.key;
    // A one-octave keyboard has nowhere to shift to.
    const CGuiKeyboardGeometry single(2, 1, kWhite, kBlack);
    EXPECT_EQ(single.ComputerKeyNote('D', true, false), 60);
    EXPECT_EQ(single.ComputerKeyNote('D', false, true), 60);
}

namespace
{
class CGuiKeyboardTest : public guitest::EditorTestFixture
{
protected:
    CGuiKeyboardTest() { Open(); }

    CGuiKeyboardWindowMgr& Manager() { return *m_env.GetKeyboardWindowMgr(); }
    CGuiKeyboard* Keyboard() { return Manager().GetKeyboard(); }
    void KeyDown(int key, bool control = false, bool shift = false)
    {
        Manager().KeyDown(key, control, shift);
    }
    void KeyUp(int key, bool control = false, bool shift = false) { Manager().KeyUp(key, control, shift); }

    void Mouse(wxEventType type, const wxPoint& point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(Keyboard());
        Keyboard()->GetEventHandler()->ProcessEvent(event);
    }
};
} // namespace

TEST_F(CGuiKeyboardTest, TheTabOpensTheWindowAndLettersPlayOnlyWhileItIsOpen)
{
    KeyDown('D');
    EXPECT_EQ(NotesOfNextBlock(), Notes{});
    Command(CPlugInWindow::kKeyboardCommand);
    ASSERT_NE(Keyboard(), nullptr);
    EXPECT_EQ(Manager().GetWindow()->GetClientSize(), wxSize(431, 40));
    EXPECT_EQ(Keyboard()->GetSize(), wxSize(431, 40));

    KeyDown('D');
    KeyDown('D'); // the toolkit's repeats of a held key
    KeyDown('D');
    EXPECT_EQ(NotesOfNextBlock(), Notes{"on 60 100"});
    KeyUp('D');
    KeyDown('D', true);
    KeyDown('L', false, true);
    EXPECT_EQ(NotesOfNextBlock(), (Notes{"off 60", "on 48 100", "on 83 100"}));
    KeyUp('D', true);
    KeyUp('L', false, true);
    KeyUp('L'); // never pressed: nothing
    EXPECT_EQ(NotesOfNextBlock(), (Notes{"off 48", "off 83"}));

    Command(CPlugInWindow::kKeyboardCommand);
    EXPECT_EQ(Keyboard(), nullptr);
    EXPECT_TRUE(Manager().IsClosedByUser());
    KeyDown('D');
    EXPECT_EQ(NotesOfNextBlock(), Notes{});
}

TEST_F(CGuiKeyboardTest, TheMouseDragsALegatoLineAndTheRightmostKeyPlays108)
{
    Command(CPlugInWindow::kKeyboardCommand);
    ASSERT_NE(Keyboard(), nullptr);
    // Middle C is the first key of the keyboard's fourth octave (note 36 + 24).
    Mouse(wxEVT_LEFT_DOWN, WhiteKeyPoint(2, 0));
    Mouse(wxEVT_MOTION, WhiteKeyPoint(2, 0) + wxPoint(2, 0)); // the same key: nothing new
    Mouse(wxEVT_MOTION, WhiteKeyPoint(2, 1));
    Mouse(wxEVT_MOTION, WhiteKeyPoint(2, 2));
    Mouse(wxEVT_LEFT_UP, WhiteKeyPoint(2, 2));
    EXPECT_EQ(NotesOfNextBlock(),
              (Notes{"on 60 100", "off 60", "on 62 100", "off 62", "on 64 100", "off 64"}));

    Mouse(wxEVT_LEFT_DOWN, wxPoint(428, 20));
    Mouse(wxEVT_LEFT_UP, wxPoint(428, 20));
    EXPECT_EQ(NotesOfNextBlock(), (Notes{"on 108 100", "off 108"}));
}

TEST_F(CGuiKeyboardTest, ClosingTheWindowReleasesTheNotesItHolds)
{
    struct Case
    {
        const char* how;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"tab button", [this] { Command(CPlugInWindow::kKeyboardCommand); }},
        {"editor close", [this] { m_env.close(); }},
        {"close box", [this] { Manager().GetWindow()->GetOwnFrame()->Close(); }},
    };
    for (const Case& c : cases)
    {
        if (!m_env.isOpen())
            Open();
        if (Keyboard() == nullptr)
            Command(CPlugInWindow::kKeyboardCommand);
        ASSERT_NE(Keyboard(), nullptr) << c.how;
        KeyDown('G');
        Mouse(wxEVT_LEFT_DOWN, WhiteKeyPoint(0, 0));
        EXPECT_EQ(NotesOfNextBlock(), (Notes{"on 64 100", "on 36 100"})) << c.how;
        c.close();
        EXPECT_EQ(Keyboard(), nullptr) << c.how;
        EXPECT_EQ(NotesOfNextBlock(), (Notes{"off 36", "off 64"})) << c.how;
        EXPECT_EQ(m_plugIn->GetMidi()->GetHeldNoteCount(), 0) << c.how;
    }
}

TEST_F(CGuiKeyboardTest, TheEnginesNotesLightTheirKeysAtTheNextTick)
{
    Command(CPlugInWindow::kKeyboardCommand);
    ASSERT_NE(Keyboard(), nullptr);
    miditest::HostEvents events;
    events.Midi(0, 0x90, 67, 90);
    m_plugIn->processEvents(events.Get());
    NotesOfNextBlock();
    EXPECT_TRUE(Keyboard()->IsSounding(67));
    EXPECT_FALSE(Keyboard()->IsSounding(60));
    EXPECT_FALSE(Keyboard()->IsPressed(67)); // the host's note, not the keyboard's

    miditest::HostEvents release;
    release.Midi(0, 0x80, 67, 0);
    m_plugIn->processEvents(release.Get());
    NotesOfNextBlock();
    EXPECT_FALSE(Keyboard()->IsSounding(67));
}

namespace
{
// The keyboard window on the screen, played with the real pointer (XTest) and watched on the screen.
class CGuiKeyboardOnScreenTest : public CGuiKeyboardTest
{
protected:
    CGuiKeyboardOnScreenTest()
    {
        // Below the main window, so that nothing covers the keys.
        m_plugIn->GetKeyboardWindowContainer()->GetTracker()->SetPosition(40, 700);
        Command(CPlugInWindow::kKeyboardCommand);
        if (Keyboard() == nullptr)
            return;
        Manager().GetWindow()->GetOwnFrame()->Raise();
        guitest::RunEventLoop(300); // mapped and painted
    }

    // A point of the key (a white key low, below the black ones), on the screen.
    wxPoint ScreenPointOf(int note)
    {
        for (const CGuiKeyboardGeometry::Key& key : Keyboard()->GetGeometry().GetKeys())
            if (key.note == note)
            {
                const int y = key.black ? key.rect.height / 2 : key.rect.GetBottom() - 4;
                return Keyboard()->ClientToScreen(wxPoint(key.rect.x + key.rect.width / 2, y));
            }
        ADD_FAILURE() << "no key for note " << note;
        return wxPoint();
    }

    guihost::Rgb ScreenColourOf(int note)
    {
        const wxPoint point = ScreenPointOf(note);
        return m_x11.Pixel(point.x, point.y);
    }

    // Notes on (status 0x90) or off (0x80) from the host, played in the next block.
    void HostNotes(int status, std::initializer_list<int> notes)
    {
        miditest::HostEvents events;
        for (const int note : notes)
            events.Midi(0, status, note, status == 0x90 ? 90 : 0);
        m_plugIn->processEvents(events.Get());
        NotesOfNextBlock();
    }

    // The editor's timer tick, then the event loop until the key shows colour on the screen (or a timeout).
    void TickUntilKeyShows(int note, const guihost::Rgb& colour)
    {
        m_env.Notify();
        guitest::RunEventLoopUntil([&] { return ScreenColourOf(note) == colour; });
    }

    guitest::RealInput m_input;
    guihost::X11TestDisplay m_x11;
};

constexpr guihost::Rgb kBlue{0, 0, 255};
constexpr guihost::Rgb kWhiteKey{255, 255, 255};
constexpr guihost::Rgb kBlackKey{0, 0, 0};
} // namespace

TEST_F(CGuiKeyboardOnScreenTest, ARealDragOverThreeKeysPlaysThemInTurnAndTheRightmostKeyPlays108)
{
    ASSERT_NE(Keyboard(), nullptr);
    m_input.MoveTo(ScreenPointOf(60));
    m_input.Press();
    m_input.MoveTo(ScreenPointOf(62));
    m_input.MoveTo(ScreenPointOf(64));
    m_input.Release();
    EXPECT_EQ(NotesOfNextBlock(),
              (Notes{"on 60 100", "off 60", "on 62 100", "off 62", "on 64 100", "off 64"}));

    m_input.MoveTo(ScreenPointOf(108));
    m_input.Press();
    m_input.Release();
    EXPECT_EQ(NotesOfNextBlock(), (Notes{"on 108 100", "off 108"}));
}

// The host's notes light their keys at the editor's next tick: a white and a black key, on the screen.
TEST_F(CGuiKeyboardOnScreenTest, AHostsNoteTurnsItsKeyBlueAtTheNextTickAndBackWhenItEnds)
{
    ASSERT_NE(Keyboard(), nullptr);
    ASSERT_TRUE(m_x11.IsOpen());
    ASSERT_EQ(ScreenColourOf(67), kWhiteKey);
    ASSERT_EQ(ScreenColourOf(70), kBlackKey);

    HostNotes(0x90, {67, 70});
    TickUntilKeyShows(70, kBlue);
    const std::filesystem::path folder(VIRMOL_GUI_ARTEFACTS_DIR);
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(m_x11.Screenshot((folder / "keyboard-host-notes.png").string()));
    EXPECT_EQ(ScreenColourOf(67), kBlue);
    EXPECT_EQ(ScreenColourOf(70), kBlue);
    EXPECT_EQ(ScreenColourOf(69), kWhiteKey); // its neighbours stay
    EXPECT_EQ(ScreenColourOf(68), kBlackKey);

    HostNotes(0x80, {67, 70});
    TickUntilKeyShows(70, kBlackKey);
    EXPECT_EQ(ScreenColourOf(67), kWhiteKey);
    EXPECT_EQ(ScreenColourOf(70), kBlackKey);
}
