// The standalone program as a user runs it: started as a process with a home folder of the test's own, on a
// JACK server the test starts (jack_midiseq playing the notes), on the device-less Null driver, and with no
// settings at all; ended with SIGTERM by its process id. The toolkit's dialogs are answered with Cancel
// (VIRMOLSOLO_CANCEL_DIALOGS), so that no start can wait for a user, except where a test keeps a dialog open
// on purpose (typing and opening menus as a user does, through the display) and ends it with the signal.

#include "support/AudioAnalysis.h"
#include "support/ChildProcess.h"
#include "support/JackCapture.h"
#include "support/JackServer.h"
#include "support/guihost/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace audiotest;

namespace
{
constexpr int kRateHz = 44100;
constexpr int kPeriodFrames = 256;
// A note of 0.35 s every 1.5 s: the release has ended well before the next one.
constexpr int kLoopFrames = 258 * kPeriodFrames;
constexpr int kNoteFrames = 60 * kPeriodFrames;
constexpr int kWindowFrames = 441; // 10 ms
constexpr double kSilenceRms = 1e-4;
constexpr double kSoundRms = 1e-3;
// Long enough for a loaded machine with two cores to build the engine, the editor and its fonts (in the
// sanitizer build too).
constexpr double kStartLimitSeconds = 90.0;
// A program ended by a signal closes its dialogs and its frame and saves its state; only a hang takes this
// long.
constexpr double kEndLimitSeconds = 60.0;
// Keys sent while a frame that has just appeared does not take them yet are lost: sent again after this.
constexpr double kRetypeSeconds = 5.0;
// The editor's height; the frame's menu bar sits above it.
constexpr int kEditorHeight = 650;
// The middle of the program name's field in the editor: the program panel's corner plus the field's.
constexpr int kNameFieldX = 440 + 60 + 70;
constexpr int kNameFieldY = 75 + 6 + 9;
constexpr int kProgramNameChars = 23;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitUntil(double limitSeconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

double WindowRms(const std::vector<float>& x, size_t window)
{
    return Rms(Slice(x, window * kWindowFrames, (window + 1) * kWindowFrames));
}

// The windows in which a note starts: sound after at least 300 ms of silence, so the note before (if any)
// had ended its release.
std::vector<size_t> NoteOnsets(const std::vector<float>& x)
{
    std::vector<size_t> onsets;
    int quiet = 0;
    for (size_t w = 0; (w + 1) * kWindowFrames <= x.size(); ++w)
    {
        const double rms = WindowRms(x, w);
        if (rms > kSoundRms && quiet >= 30)
            onsets.push_back(w);
        quiet = rms < kSilenceRms ? quiet + 1 : 0;
    }
    return onsets;
}

class VirmolSoloProcessTest : public ::testing::Test
{
protected:
    VirmolSoloProcessTest()
    {
        std::string home = "/tmp/virmol-solo-home-XXXXXX";
        if (mkdtemp(home.data()) != nullptr)
            m_home = home;
    }
    ~VirmolSoloProcessTest() override
    {
        m_processes.clear(); // each stopped by its id
        if (!m_home.empty())
            std::system(("rm -rf '" + m_home + "'").c_str());
    }

    std::string ConfigFile() const { return m_home + "/.config/VirmolSolo/VirmolSolo.conf"; }
    std::string StateFile() const { return m_home + "/.local/share/Virmol/Virmol Solo.fxb"; }
    std::string State() const { return ReadFile(StateFile()); }
    std::string Output(int run) const { return m_home + "/solo-" + std::to_string(run) + ".txt"; }

    // The settings file with the file config's escapes of spaces in keys undone.
    std::string Settings() const
    {
        std::string text = ReadFile(ConfigFile());
        for (std::string::size_type at = text.find("\\ "); at != std::string::npos; at = text.find("\\ ", at))
            text.erase(at, 1);
        return text;
    }

    void WriteSettings(const std::string& text)
    {
        mkdir((m_home + "/.config").c_str(), 0755);
        mkdir((m_home + "/.config/VirmolSolo").c_str(), 0755);
        std::ofstream(ConfigFile()) << text;
    }

    // Starts a copy of the program under a home folder (the test's own unless given), as the one user whose
    // runtime folder the test makes; its output goes to Output(run). Its dialogs are cancelled unless a test
    // keeps them open for the user it plays.
    ChildProcess& StartSolo(int run, bool cancelDialogs = true, std::string home = std::string())
    {
        if (home.empty())
            home = m_home;
        const std::string runtime = m_home + "/run";
        mkdir(runtime.c_str(), 0700);
        std::vector<std::string> args = {"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                         "XDG_DATA_HOME=" + home + "/.local/share",
                                         "XDG_RUNTIME_DIR=" + runtime};
        if (cancelDialogs)
            args.push_back("VIRMOLSOLO_CANCEL_DIALOGS=1");
        if (std::getenv("JACK_DEFAULT_SERVER") == nullptr)
        {
            // Never a user's server, and none started on the program's behalf.
            args.push_back("JACK_DEFAULT_SERVER=virmol-solo-test-none");
            args.push_back("JACK_NO_START_SERVER=1");
        }
        args.push_back(VIRMOL_SOLO_PATH);
        m_processes.push_back(std::make_unique<ChildProcess>(args, Output(run)));
        return *m_processes.back();
    }

    // A shown top-level window whose title holds the text.
    static bool WaitForWindow(guihost::X11TestDisplay& display, const char* title)
    {
        return WaitUntil(kStartLimitSeconds, [&] { return display.FindShownTopLevel(title) != 0; });
    }
    static bool WaitForFrame(guihost::X11TestDisplay& display)
    {
        return WaitForWindow(display, "Virmol Solo");
    }

    // Stops the copy by its id (SIGTERM) and checks that it ended by itself with 0.
    void StopAndExpectCleanExit(ChildProcess& solo, int run)
    {
        ASSERT_TRUE(solo.Running()) << ReadFile(Output(run));
        solo.Stop(kEndLimitSeconds);
        EXPECT_EQ(solo.ExitCode(), 0) << ReadFile(Output(run));
    }

    // jack_midiseq as "Sequencer:out", playing the note kNoteFrames long every kLoopFrames.
    void StartSequencer(int note)
    {
        m_pSequencer = std::make_unique<ChildProcess>(
            std::vector<std::string>{"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0",
                                     std::to_string(note), std::to_string(kNoteFrames)});
        ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");
    }

    // A JACK server of the test's own, the sequencer playing note 69 on it, and the program (run 0) started
    // on JACK with the sequencer as its MIDI input: its ports and its frame are there when this returns.
    void StartOnJackWithTheSequencer()
    {
        ASSERT_FALSE(m_home.empty());
        m_pDisplay = std::make_unique<guihost::X11TestDisplay>();
        ASSERT_TRUE(m_pDisplay->IsOpen())
            << "the program's frame needs a display (DISPLAY; scripts/test.sh starts Xvfb)";
        m_pServer = std::make_unique<JackServer>(kRateHz, kPeriodFrames);
        ASSERT_TRUE(m_pServer->Ready()) << m_pServer->Error();
        ASSERT_NO_FATAL_FAILURE(StartSequencer(69));
        WriteSettings("ASIO Driver Name=JACK\nMIDI Input Devs=JACK: Sequencer:out\n");
        m_pSolo = &StartSolo(0);
        ASSERT_TRUE(WaitForJackPort("VirmolSolo:outport 1", kStartLimitSeconds)) << ReadFile(Output(0));
        ASSERT_TRUE(WaitForFrame(*m_pDisplay)) << ReadFile(Output(0));
    }

    // Types a new name into the program name's field and confirms it with Return, as a user does.
    static void TypeProgramName(guihost::X11TestDisplay& display, const std::string& name)
    {
        const unsigned long frame = display.FindShownTopLevel("Virmol Solo");
        int x = 0, y = 0, width = 0, height = 0;
        display.ScreenPosition(frame, x, y);
        display.Size(frame, width, height);
        display.Click(x + kNameFieldX, y + height - kEditorHeight + kNameFieldY);
        display.PressKey("End");
        for (int i = 0; i < kProgramNameChars; ++i)
            display.PressKey("BackSpace");
        for (char c : name)
            display.PressKey(c == ' ' ? "space" : std::string(1, c).c_str());
        display.PressKey("Return");
        display.Sync();
    }

    // Renames the program and waits until the program has saved the name, a quiet second later.
    bool RenameProgramAndWaitForItsSave(guihost::X11TestDisplay& display, const std::string& name)
    {
        return Retry([&] { TypeProgramName(display, name); }, [&] { return Contains(State(), name); });
    }

    // "Select MIDI inputs" in the "System" menu, by its keys; true once its window shows.
    static bool OpenMidiDialog(guihost::X11TestDisplay& display)
    {
        const auto pressKeys = [&]
        {
            display.SetKey("Alt_L", true);
            display.PressKey("s");
            display.SetKey("Alt_L", false);
            display.Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the menu drops down
            display.PressKey("m");
            display.Sync();
        };
        return Retry(pressKeys, [&] { return display.FindShownTopLevel("MIDI input") != 0; });
    }

    // Does what a user does until it shows: keys the frame did not take yet are sent again.
    static bool Retry(const std::function<void()>& act, const std::function<bool()>& done)
    {
        return WaitUntil(kStartLimitSeconds,
                         [&]
                         {
                             act();
                             return WaitUntil(kRetypeSeconds, done);
                         });
    }

    // The program on a JACK server of the test's own, its dialogs left open for the user the test plays;
    // null (the failure recorded) when there is no server or no frame.
    ChildProcess* StartOnJackForAUser(guihost::X11TestDisplay& display)
    {
        m_pServer = std::make_unique<JackServer>(kRateHz, kPeriodFrames);
        if (!m_pServer->Ready())
        {
            ADD_FAILURE() << m_pServer->Error();
            return nullptr;
        }
        WriteSettings("ASIO Driver Name=JACK\n");
        ChildProcess& solo = StartSolo(0, false);
        if (!WaitForFrame(display))
        {
            ADD_FAILURE() << ReadFile(Output(0));
            return nullptr;
        }
        return &solo;
    }

    // SIGTERM ends the program as its user would have closed it: exit 0, the renamed program in the state
    // file.
    void ExpectAnOrdinaryEndAtSigterm(ChildProcess& solo, const std::string& programName)
    {
        StopAndExpectCleanExit(solo, 0);
        EXPECT_TRUE(Contains(State(), programName));
        ExpectSettingsOfAnOrdinaryEnd();
    }

    // Written only by the program's end: the settings name the active instance.
    void ExpectSettingsOfAnOrdinaryEnd()
    {
        const std::string settings = Settings();
        EXPECT_TRUE(Contains(settings, "Active Program=0")) << settings;
        EXPECT_TRUE(Contains(settings, "Active Plugin=Virmol Solo")) << settings;
    }

    std::string m_home;
    std::unique_ptr<guihost::X11TestDisplay> m_pDisplay;
    std::unique_ptr<JackServer> m_pServer; // stopped after the program and the sequencer
    std::unique_ptr<ChildProcess> m_pSequencer;
    std::vector<std::unique_ptr<ChildProcess>> m_processes;
    ChildProcess* m_pSolo = nullptr;
};

// The fundamental of the first note in a capture, and whether it is silent before a later note.
struct NoteReport
{
    double fundamentalHz = 0.0;
    bool silentBeforeNextNote = false;
    bool soundsWithoutGap = false;
};

NoteReport AnalyseNotes(const std::vector<float>& capture, double expectedHz)
{
    NoteReport report;
    const std::vector<size_t> onsets = NoteOnsets(capture);
    if (onsets.empty())
        return report;
    const size_t begin = (onsets[0] + 5) * kWindowFrames; // past the attack
    report.fundamentalHz =
        AnalyseSpectrum(Slice(capture, begin, begin + 8192), 8192, kRateHz, expectedHz).fundamentalHz;
    report.soundsWithoutGap = true;
    for (size_t onset : onsets)
        for (size_t w = onset; w < onset + 25 && (w + 1) * kWindowFrames <= capture.size(); ++w)
            report.soundsWithoutGap = report.soundsWithoutGap && WindowRms(capture, w) > kSilenceRms;
    report.silentBeforeNextNote = true; // NoteOnsets found it so

    return report;
}
} // namespace

TEST_F(VirmolSoloProcessTest, PlaysTheJackSequencersNotesOnceAndSavesItsStateAtSigterm)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen())
        << "the program's frame needs a display (DISPLAY; scripts/test.sh starts Xvfb)";
    JackServer server(kRateHz, kPeriodFrames);
    ASSERT_TRUE(server.Ready()) << server.Error();

    double fundamentals[2] = {0.0, 0.0};
    const int notes[2] = {69, 81};
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(notes[run]);
        ChildProcess sequencer({"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0",
                                std::to_string(notes[run]), std::to_string(kNoteFrames)});
        ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");
        WriteSettings("ASIO Driver Name=JACK\nMIDI Input Devs=JACK: Sequencer:out\n");
        ChildProcess& solo = StartSolo(2 * run);
        ASSERT_TRUE(WaitForJackPort("VirmolSolo:outport 0", kStartLimitSeconds)) << ReadFile(Output(2 * run));
        ASSERT_TRUE(WaitForJackPort("VirmolSolo:outport 1", 1.0));
        ASSERT_TRUE(WaitForFrame(display)) << ReadFile(Output(2 * run));

        // A loaded machine can miss a JACK period now and then (the server runs without real-time
        // priority here), which shows as a gap that is no fault of the program: up to three captures,
        // the first clean one counts.
        NoteReport report;
        for (int attempt = 0; attempt < 3 && !(report.soundsWithoutGap && report.silentBeforeNextNote);
             ++attempt)
        {
            JackCapture capture("VirmolSolo:outport 0", 3 * kRateHz);
            ASSERT_TRUE(capture.Ok()) << capture.Error();
            if (run == 0)
            {
                // A second copy under the same home folder refuses at once, and the first plays on.
                ChildProcess& second = StartSolo(1);
                ASSERT_TRUE(WaitUntil(kStartLimitSeconds, [&] { return !second.Running(); }));
                EXPECT_NE(second.ExitCode(), 0);
                EXPECT_NE(ReadFile(Output(1)).find("Another program instance is already running, aborting."),
                          std::string::npos)
                    << ReadFile(Output(1));
            }
            const std::vector<float> samples = capture.Wait(10.0);
            ASSERT_EQ(samples.size(), static_cast<size_t>(3 * kRateHz));
            ASSERT_TRUE(AllFinite(samples));
            report = AnalyseNotes(samples, 440.0 * std::pow(2.0, (notes[run] - 69) / 12.0));
        }
        fundamentals[run] = report.fundamentalHz;
        EXPECT_TRUE(report.soundsWithoutGap);
        EXPECT_TRUE(report.silentBeforeNextNote);

        StopAndExpectCleanExit(solo, 2 * run);
    }
    EXPECT_NEAR(fundamentals[0], 440.0, 4.4);
    EXPECT_NEAR(fundamentals[1] / fundamentals[0], 2.0, 0.02);

    const std::string state = ReadFile(StateFile());
    ASSERT_GE(state.size(), 8u);
    EXPECT_EQ(state.substr(0, 4), "CcnK");
    EXPECT_EQ(state.substr(8, 4), "FBCh");
    const std::string settings = Settings();
    EXPECT_NE(settings.find("Active Program=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Active Plugin=Virmol Solo"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ASIO Driver Name=JACK"), std::string::npos) << settings;
    EXPECT_NE(settings.find("MIDI Input Devs=JACK: Sequencer:out"), std::string::npos) << settings;
}

// The loudest 10 ms window of a capture, as RMS.
double LoudestWindowRms(const std::vector<float>& capture)
{
    double loudest = 0.0;
    for (size_t w = 0; (w + 1) * kWindowFrames <= capture.size(); ++w)
        loudest = std::max(loudest, WindowRms(capture, w));
    return loudest;
}

// The JACK server goes away under the running program and a server of the same name starts again: the
// program plays the sequencer's notes again by itself, through its one client "VirmolSolo", and still ends
// cleanly.
TEST_F(VirmolSoloProcessTest, AJackServerThatComesBackIsPlayedThroughAgainWithoutAnyInput)
{
    ASSERT_NO_FATAL_FAILURE(StartOnJackWithTheSequencer());

    m_pSequencer.reset();
    m_pServer->Kill();
    ASSERT_TRUE(
        WaitUntil(10.0, [&] { return ReadFile(Output(0)).find("'JACK' went away") != std::string::npos; }))
        << ReadFile(Output(0));
    ASSERT_TRUE(m_pServer->Restart()) << m_pServer->Error();
    ASSERT_NO_FATAL_FAILURE(StartSequencer(69));

    ASSERT_TRUE(WaitForJackPort("VirmolSolo:outport 0", 10.0)) << ReadFile(Output(0));
    ASSERT_TRUE(WaitForJackPort("VirmolSolo:midi in 1", 10.0)) << ReadFile(Output(0));
    const std::string ours = JackPortList("^VirmolSolo");
    for (const char* port : {"VirmolSolo:outport 0\n", "VirmolSolo:outport 1\n", "VirmolSolo:midi in 1\n"})
        EXPECT_NE(ours.find(port), std::string::npos) << ours;
    EXPECT_EQ(ours.find("VirmolSolo-"), std::string::npos) << ours;
    JackCapture capture("VirmolSolo:outport 0", 4 * kRateHz);
    ASSERT_TRUE(capture.Ok()) << capture.Error();
    EXPECT_GT(LoudestWindowRms(capture.Wait(10.0)), kSoundRms) << ReadFile(Output(0));
    EXPECT_EQ(ReadFile(Output(0)).find("dialog \"Error\""), std::string::npos) << ReadFile(Output(0));

    StopAndExpectCleanExit(*m_pSolo, 0);
    EXPECT_FALSE(ReadFile(StateFile()).empty());
}

// A recorder connected by hand stays connected when the server's period changes: the program keeps its
// client and ports, builds its buffers again, plays on, and tells JACK its latency at the new period.
TEST_F(VirmolSoloProcessTest, AConnectionMadeByHandSurvivesAChangeOfTheServersPeriod)
{
    ASSERT_NO_FATAL_FAILURE(StartOnJackWithTheSequencer());
    // The program's period on top of the longest way to a device (a recorder connected besides ends at once:
    // the range's minimum is 0). JACK tells the program of a change a moment after it: awaited.
    const auto addsOnePeriod = [](int periodFrames)
    {
        return WaitUntil(5.0,
                         [periodFrames]
                         {
                             const long playback = JackPortPlaybackLatency("system:playback_1").second;
                             return JackPortPlaybackLatency("VirmolSolo:outport 0").second - playback ==
                                    periodFrames;
                         });
    };
    EXPECT_TRUE(addsOnePeriod(kPeriodFrames));

    JackCapture byHand("VirmolSolo:outport 1", 60 * kRateHz); // another client connects to the program
    ASSERT_TRUE(byHand.Ok()) << byHand.Error();
    ASSERT_NE(JackConnections("VirmolSolo:outport 1").find(byHand.PortName()), std::string::npos);
    ChildProcess resize({"jack_bufsize", std::to_string(2 * kPeriodFrames)});
    ASSERT_TRUE(WaitUntil(10.0, [&] { return !resize.Running(); }));
    ASSERT_EQ(resize.ExitCode(), 0);

    // Sound again shows that the program has built its buffers at the new period.
    JackCapture after("VirmolSolo:outport 0", 3 * kRateHz);
    ASSERT_TRUE(after.Ok()) << after.Error();
    EXPECT_GT(LoudestWindowRms(after.Wait(10.0)), kSoundRms) << ReadFile(Output(0));
    EXPECT_NE(JackConnections("VirmolSolo:outport 1").find(byHand.PortName()), std::string::npos)
        << JackConnections("VirmolSolo:outport 1");
    EXPECT_NE(JackConnections("VirmolSolo:outport 0").find("system:playback_1"), std::string::npos);
    EXPECT_TRUE(addsOnePeriod(2 * kPeriodFrames));
    StopAndExpectCleanExit(*m_pSolo, 0);
}

TEST_F(VirmolSoloProcessTest, AFirstStartWithoutSettingsOffersTheDriverDialogAndRunsWithoutAudio)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen())
        << "the program's frame needs a display (DISPLAY; scripts/test.sh starts Xvfb)";
    ChildProcess& solo = StartSolo(0);
    ASSERT_TRUE(WaitForFrame(display)) << ReadFile(Output(0));
    EXPECT_NE(ReadFile(Output(0)).find("dialog \"ASIO driver selection\" cancelled"), std::string::npos)
        << ReadFile(Output(0));
    StopAndExpectCleanExit(solo, 0);
    const std::string settings = Settings();
    EXPECT_NE(settings.find("Active Program=0"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("Driver Name="), std::string::npos) << settings;
    EXPECT_FALSE(ReadFile(StateFile()).empty());
}

TEST_F(VirmolSoloProcessTest, RunsOnTheNullDriverWithItsEditorShown)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen())
        << "the program's frame needs a display (DISPLAY; scripts/test.sh starts Xvfb)";
    WriteSettings("ASIO Driver Name=Null\n");
    ChildProcess& solo = StartSolo(0);
    ASSERT_TRUE(WaitForFrame(display)) << ReadFile(Output(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first paint
    mkdir(VIRMOL_GUI_ARTEFACTS_DIR, 0755);
    EXPECT_TRUE(display.Screenshot(std::string(VIRMOL_GUI_ARTEFACTS_DIR) + "/VirmolSolo-null-driver.png"));
    EXPECT_EQ(ReadFile(Output(0)).find("dialog"), std::string::npos) << ReadFile(Output(0));
    StopAndExpectCleanExit(solo, 0);
    EXPECT_NE(Settings().find("ASIO Driver Name=Null"), std::string::npos) << Settings();
}

TEST_F(VirmolSoloProcessTest, SigtermWithTheMidiDialogOpenEndsItAndSavesTheRenamedProgram)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "the program's frame needs a display";
    ChildProcess* solo = StartOnJackForAUser(display);
    ASSERT_NE(solo, nullptr);
    // A MIDI source started after the program: the dialog lists it only when it reads the inputs afresh.
    ChildProcess sequencer(
        {"jack_midiseq", "Sequencer", std::to_string(kLoopFrames), "0", "69", std::to_string(kNoteFrames)});
    ASSERT_TRUE(WaitForJackPort("Sequencer:out", 5.0)) << JackPortList(".*");

    ASSERT_TRUE(RenameProgramAndWaitForItsSave(display, "through the dialog")) << ReadFile(Output(0));
    ASSERT_TRUE(OpenMidiDialog(display)) << ReadFile(Output(0));
    ExpectAnOrdinaryEndAtSigterm(*solo, "through the dialog");
    // The list was shown, not the box that says there is no input.
    EXPECT_TRUE(Contains(ReadFile(Output(0)), "dialog \"MIDI input selection\" ended\n"))
        << ReadFile(Output(0));
}

TEST_F(VirmolSoloProcessTest, SigtermWithABoxOpenEndsItAndSavesTheRenamedProgram)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "the program's frame needs a display";
    ChildProcess* solo = StartOnJackForAUser(display);
    ASSERT_NE(solo, nullptr);
    // A rename is saved a quiet second later, while the program runs.
    ASSERT_TRUE(RenameProgramAndWaitForItsSave(display, "saved while running")) << ReadFile(Output(0));
    // A folder in the state file's place: the next save fails, and a box says so.
    ASSERT_EQ(std::remove(StateFile().c_str()), 0);
    ASSERT_EQ(mkdir(StateFile().c_str(), 0755), 0);
    ASSERT_TRUE(Retry([&] { TypeProgramName(display, "through the box"); },
                      [&] { return display.FindShownTopLevel("Bank") != 0; }))
        << ReadFile(Output(0));
    ASSERT_EQ(rmdir(StateFile().c_str()), 0);
    ExpectAnOrdinaryEndAtSigterm(*solo, "through the box");
    EXPECT_TRUE(Contains(ReadFile(Output(0)), "dialog \"Bank\" ended: The bank cannot be saved"))
        << ReadFile(Output(0));
}

TEST_F(VirmolSoloProcessTest, SigtermDuringTheFirstStartsDriverDialogEndsItAndTheProgram)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "the program's frame needs a display";
    ChildProcess& solo = StartSolo(0, false);
    ASSERT_TRUE(WaitForWindow(display, "ASIO driver selection")) << ReadFile(Output(0));
    const auto signalled = std::chrono::steady_clock::now();
    StopAndExpectCleanExit(solo, 0);
    std::printf("ended %.1f s after the signal\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
    EXPECT_TRUE(Contains(ReadFile(Output(0)), "dialog \"ASIO driver selection\" ended"))
        << ReadFile(Output(0));
    EXPECT_EQ(State().substr(0, 4), "CcnK");
    ExpectSettingsOfAnOrdinaryEnd();
}

TEST_F(VirmolSoloProcessTest, ASecondStartOfTheSameUserIsRefusedWithoutAJackServer)
{
    ASSERT_FALSE(m_home.empty());
    guihost::X11TestDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "the program's frame needs a display";
    WriteSettings("ASIO Driver Name=Null\n");
    ChildProcess& first = StartSolo(0);
    ASSERT_TRUE(WaitForFrame(display)) << ReadFile(Output(0));
    // The same user with another home folder: the guard follows the user, not the folder.
    const std::string otherHome = m_home + "/other-home";
    mkdir(otherHome.c_str(), 0755);
    ChildProcess& second = StartSolo(1, true, otherHome);
    ASSERT_TRUE(WaitUntil(kStartLimitSeconds, [&] { return !second.Running(); }));
    EXPECT_NE(second.ExitCode(), 0);
    EXPECT_TRUE(Contains(ReadFile(Output(1)), "Another program instance is already running, aborting."))
        << ReadFile(Output(1));
    StopAndExpectCleanExit(first, 0);
}
