// The editor process as the plug-in meets it: the test plays the plug-in (an instance of the engine of its
// own, its end of the link, the socket pair), starts the built program with the link as its descriptor 3,
// and watches what it answers, what it shows in an X11 window of the test's, and how it ends.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CPlugInLinkEnd.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "platform/os/LocalSocketPair.h"
#include "platform/os/SpawnedProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/guihost/EditorLayout.h"
#include "tests/support/guihost/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using editorlink::EKind;
using guihost::Rgb;
using guihost::X11TestDisplay;

namespace
{
constexpr int kHostX = 40;
constexpr int kHostY = 30;
constexpr int kEditorWidth = guihost::editorlayout::kWidth;
constexpr int kEditorHeight = guihost::editorlayout::kHeight;
constexpr Rgb kHostColour{200, 30, 160};
// LFO 1 "Rate": host parameter 4, and the middle of its gauge in the editor.
constexpr int kLfo1Rate = guihost::editorlayout::kLfo1RateParameter;
constexpr int kRateGaugeX = guihost::editorlayout::kLfo1RateGaugeX;
constexpr int kRateGaugeY = guihost::editorlayout::kLfo1RateGaugeY;
// How long the test waits for something the program should do soon (a generous bound for a loaded machine,
// not a measure of speed).
constexpr int kAnswerWaitMs = 20000;
// The editor's ticks: what the program sends on its own goes out at them.
constexpr int kTickMs = 100;

class EditorProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the editor process's tests need a display";
        // One connection for the whole program: a display whose last client leaves resets itself, and
        // refuses the next test's connection for a moment.
        static X11TestDisplay display;
        m_x11 = &display;
        ASSERT_TRUE(m_x11->IsOpen());
        m_plugIn = testsupport::MakePlugIn();
        m_end = std::make_unique<CPlugInLinkEnd>(*m_plugIn);
    }

    // A new editor process with a fresh link; its standard error goes to a file of the test's.
    void StartProcess()
    {
        m_process = std::make_unique<SpawnedProcess>();
        m_socket = std::make_unique<LocalSocketPair>();
        ASSERT_TRUE(m_socket->IsOpen()) << m_socket->Error();
        m_writer = std::make_unique<CEditorLinkWriter>(m_end->GetIdentity());
        m_reader = std::make_unique<CEditorLinkReader>(editorlink::kToPlugIn, m_end->GetIdentity());
        m_received.clear();
        m_closed = false;
        m_errorPath = (std::filesystem::temp_directory_path() /
                       ("virmol-editor-process-" + std::to_string(getpid()) + ".err"))
                          .string();
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        std::FILE* errors = std::fopen(m_errorPath.c_str(), "w");
        ASSERT_NE(errors, nullptr);
        dup2(fileno(errors), STDERR_FILENO);
        std::string error;
        const bool started =
            m_process->Start(VIRMOL_EDITOR_PROCESS_PATH, {}, {}, m_socket->ChildEnd(), error);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::fclose(errors);
        ASSERT_TRUE(started) << error;
        m_socket->CloseChildEnd();
        m_started = std::chrono::steady_clock::now();
    }

    void TearDown() override
    {
        if (m_process != nullptr && m_process->IsRunning())
            m_process->Kill();
        for (unsigned long window : m_windows)
            if (m_x11->WindowExists(window))
                m_x11->DestroyWindow(window);
        if (!m_errorPath.empty())
            std::filesystem::remove(m_errorPath);
    }

    std::string ProcessErrors() const
    {
        std::ifstream in(m_errorPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Sends what the writer holds, waiting while the socket is full.
    void Send()
    {
        while (m_writer->GetPendingSize() > 0)
        {
            std::size_t moved = 0;
            const SocketStatus status =
                m_socket->SendSome(m_writer->GetPending(), m_writer->GetPendingSize(), moved);
            if (status == SocketStatus::kDone)
                m_writer->Consume(moved);
            else if (status == SocketStatus::kWouldBlock)
            {
                pollfd watched{m_socket->OwnEnd(), POLLOUT, 0};
                poll(&watched, 1, 100);
            }
            else
                return; // the process went; the test's expectations say what that means
        }
    }

    // Receives records until one satisfies done (true), the link ends or waitMs pass (false). Every record
    // received is kept in m_received.
    bool ReceiveUntil(const std::function<bool(const EditorLinkRecord&)>& done, int waitMs = kAnswerWaitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        EditorLinkRecord record;
        while (!m_closed)
        {
            while (m_reader->Next(record))
            {
                m_received.push_back(record);
                if (done(record))
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return false;
            pollfd watched{m_socket->OwnEnd(), POLLIN, 0};
            if (poll(&watched, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0)
                continue;
            std::uint8_t bytes[65536];
            std::size_t moved = 0;
            const SocketStatus status = m_socket->ReceiveSome(bytes, sizeof(bytes), moved);
            if (status == SocketStatus::kDone)
                m_reader->Feed(bytes, moved);
            else if (status != SocketStatus::kWouldBlock)
            {
                m_reader->FeedEnd();
                m_closed = true;
            }
        }
        while (m_reader->Next(record))
        {
            m_received.push_back(record);
            if (done(record))
                return true;
        }
        return false;
    }
    bool ReceiveKind(EKind kind, int waitMs = kAnswerWaitMs)
    {
        return ReceiveUntil([kind](const EditorLinkRecord& record) { return record.kind == kind; }, waitMs);
    }

    // Both Hellos and the plug-in's state.
    void Greet()
    {
        m_writer->WriteHello(static_cast<std::uint32_t>(getpid()));
        ASSERT_TRUE(m_end->SendFullState(*m_writer, editorlink::HostTime{}));
        Send();
        ASSERT_TRUE(ReceiveKind(EKind::kHello)) << m_reader->GetError() << ProcessErrors();
        EXPECT_EQ(m_reader->GetPeerProcessId(), static_cast<std::uint32_t>(m_process->Pid()));
    }

    unsigned long MakeHostWindow()
    {
        m_windows.push_back(m_x11->CreateHostWindow(kHostX, kHostY, 900, 700, kHostColour));
        return m_windows.back();
    }

    // OpenEditor into the window; true once Opened or OpenFailed came, which is the last record received.
    bool SendOpenEditor(unsigned long window)
    {
        m_writer->Begin(EKind::kOpenEditor);
        m_writer->PutU64(window);
        m_writer->PutU32(0);
        m_writer->End();
        Send();
        return ReceiveUntil([](const EditorLinkRecord& record)
                            { return record.kind == EKind::kOpened || record.kind == EKind::kOpenFailed; });
    }
    // OpenEditor into the window; the answer's rectangle (top, left, bottom, right), or empty for none.
    std::vector<int> OpenInto(unsigned long window)
    {
        if (!SendOpenEditor(window))
            return {};
        CEditorLinkPayload in(m_received.back().payload);
        if (m_received.back().kind == EKind::kOpenFailed)
        {
            ADD_FAILURE() << "OpenFailed: " << in.Bytes();
            return {};
        }
        std::vector<int> rect;
        for (int i = 0; i < 4; ++i)
            rect.push_back(in.I16());
        return rect;
    }

    void SendEmpty(EKind kind)
    {
        m_writer->Begin(kind);
        m_writer->End();
        Send();
    }

    // Waits for the process's end; how it ended.
    ProcessExit WaitForEnd()
    {
        ProcessExit exit = m_process->WaitExit(kAnswerWaitMs);
        return exit;
    }

    // Pixels of LFO 1's Rate row (its gauge and its neighbours') in the editor at the host window's origin.
    std::vector<Rgb> RateRow()
    {
        std::vector<Rgb> pixels;
        for (int y = 525; y < 550; y += 2)
            for (int x = 380; x < 700; x += 2)
                pixels.push_back(m_x11->Pixel(kHostX + x, kHostY + y));
        return pixels;
    }

    // Waits until the editor's pixels satisfy done; false when they do not within kAnswerWaitMs.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        for (int waited = 0; !done(); waited += kTickMs)
        {
            if (waited >= kAnswerWaitMs)
                return false;
            usleep(kTickMs * 1000);
        }
        return true;
    }

    void Screenshot(const std::string& name)
    {
        const std::filesystem::path folder(VIRMOL_GUI_ARTEFACTS_DIR);
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(m_x11->Screenshot((folder / (name + ".png")).string()));
    }

    double MsSinceStart() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
            .count();
    }

    X11TestDisplay* m_x11 = nullptr;
    std::vector<unsigned long> m_windows; // the host windows this test made, destroyed at its end
    std::unique_ptr<CPlugIn> m_plugIn;
    std::unique_ptr<CPlugInLinkEnd> m_end;
    std::unique_ptr<SpawnedProcess> m_process;
    std::unique_ptr<LocalSocketPair> m_socket;
    std::unique_ptr<CEditorLinkWriter> m_writer;
    std::unique_ptr<CEditorLinkReader> m_reader;
    std::vector<EditorLinkRecord> m_received;
    bool m_closed = false;
    std::string m_errorPath;
    std::chrono::steady_clock::time_point m_started;
};
} // namespace

// Each way the plug-in ends an open editor: the process answers Hello, opens into the host's window with the
// main window's size (a child of that size appears in the window), and ends with 0 and without a word on
// standard error. A close takes the editor out of the host's window before the process goes. The open times
// are printed, the first process's and the later ones'.
TEST_F(EditorProcessTest, OpensIntoTheHostsWindowAndEndsCleanlyAsThePlugInSays)
{
    struct Case
    {
        const char* name;
        EKind end; // Hello for none: the plug-in closes its end of the socket
    };
    const Case cases[] = {
        {"CloseEditor", EKind::kCloseEditor}, {"Quit", EKind::kQuit}, {"end of file", EKind::kHello}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartProcess();
        Greet();
        const double helloMs = MsSinceStart();
        const unsigned long window = MakeHostWindow();
        const std::vector<int> rect = OpenInto(window);
        const double openMs = MsSinceStart();
        EXPECT_EQ(rect, (std::vector<int>{0, 0, kEditorHeight, kEditorWidth}));
        std::cout << "[ measure  ] " << c.name << ": start to Hello " << helloMs << " ms, to Opened "
                  << openMs << " ms" << std::endl;
        const std::vector<unsigned long> children = m_x11->Children(window);
        ASSERT_EQ(children.size(), 1u);
        int width = 0, height = 0;
        m_x11->Size(children[0], width, height);
        EXPECT_EQ(width, kEditorWidth);
        EXPECT_EQ(height, kEditorHeight);
        EXPECT_TRUE(WaitUntil([&] { return !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour); }))
            << "the editor never painted";
        if (&c == &cases[0])
            Screenshot("editor-process-open");

        if (c.end == EKind::kHello)
            m_socket.reset();
        else
            SendEmpty(c.end);
        const ProcessExit exit = WaitForEnd();
        EXPECT_TRUE(exit.ended);
        EXPECT_FALSE(exit.signalled);
        EXPECT_EQ(exit.code, 0);
        EXPECT_EQ(ProcessErrors(), "");
        // A close takes the editor out of the host's window; the other ends leave that to the X server.
        EXPECT_TRUE(m_x11->Children(window).empty());
        m_x11->DestroyWindow(window);
    }
}

// The plug-in's value reaches the editor: LFO 1's Rate row shows the host's new value and the old one again,
// and nothing goes back (not the plug-in's values, not the state it sent at the start).
TEST_F(EditorProcessTest, ValuesFromThePlugInShowInTheEditorAndAreNotSentBack)
{
    m_plugIn->setParameter(kLfo1Rate, 0.0f);
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(OpenInto(window).size(), 4u);
    std::vector<Rgb> before;
    // The row settles once the first paint is done.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::vector<Rgb> now = RateRow();
            const bool same = now == before;
            before = std::move(now);
            return same && !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour);
        }));
    for (float rate : {1.0f, 0.0f})
    {
        SCOPED_TRACE(rate);
        m_plugIn->setParameter(kLfo1Rate, rate);
        m_end->Poll(*m_writer);
        Send();
        const bool slowest = rate == 0.0f;
        EXPECT_TRUE(WaitUntil([&] { return (RateRow() == before) == slowest; }));
    }
    // Several ticks: whatever the program had to send has gone.
    EXPECT_FALSE(ReceiveKind(EKind::kValues, 5 * kTickMs));
    SendEmpty(EKind::kQuit);
    EXPECT_EQ(WaitForEnd().code, 0);
}

// A drag on LFO 1's Rate gauge: the plug-in hears the host's beginEdit(4), rising automate(4, v) from the
// value the plug-in had, endEdit(4), and the values themselves, which bring its parameter to the last one.
TEST_F(EditorProcessTest, AGaugeDragReachesThePlugInAsTheHostsEditsAndAsValues)
{
    constexpr float kStart = 0.5f;
    m_plugIn->setParameter(kLfo1Rate, kStart);
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(OpenInto(window).size(), 4u);
    ASSERT_TRUE(WaitUntil([&] { return !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour); }));
    usleep(4 * kTickMs * 1000);

    m_x11->MovePointer(kHostX + kRateGaugeX, kHostY + kRateGaugeY);
    m_x11->SetButton(true);
    for (int step = 1; step <= 10; ++step)
    {
        m_x11->MovePointer(kHostX + kRateGaugeX, kHostY + kRateGaugeY - 4 * step);
        m_x11->Sync();
        usleep(30 * 1000);
    }
    m_x11->SetButton(false);
    m_x11->Sync();
    ASSERT_TRUE(ReceiveKind(EKind::kEndEdit)) << ProcessErrors();
    // The values stored by the drag's last step follow at once.
    ReceiveKind(EKind::kValues, 5 * kTickMs);

    std::vector<EKind> edits;
    std::vector<float> automated;
    for (const EditorLinkRecord& record : m_received)
    {
        CEditorLinkPayload in(record.payload);
        if (record.kind == EKind::kBeginEdit || record.kind == EKind::kEndEdit ||
            record.kind == EKind::kAutomate)
        {
            EXPECT_EQ(in.I32(), kLfo1Rate);
            if (edits.empty() || edits.back() != record.kind)
                edits.push_back(record.kind);
        }
        if (record.kind == EKind::kAutomate)
            automated.push_back(in.F32());
        if (record.kind == EKind::kValues)
            m_end->OnRecord(record);
    }
    EXPECT_EQ(edits, (std::vector<EKind>{EKind::kBeginEdit, EKind::kAutomate, EKind::kEndEdit}));
    // A loaded machine may merge the drag's steps into fewer events: one automate at least, none going back.
    ASSERT_FALSE(automated.empty());
    EXPECT_GE(automated.front(), kStart) << "the drag did not start from the plug-in's value";
    for (std::size_t i = 1; i < automated.size(); ++i)
        EXPECT_GE(automated[i], automated[i - 1]) << i;
    EXPECT_GT(automated.back(), kStart);
    EXPECT_FLOAT_EQ(m_plugIn->getParameter(kLfo1Rate), automated.back());
    SendEmpty(EKind::kCloseEditor);
    EXPECT_EQ(WaitForEnd().code, 0);
}

// What the program cannot take ends it with a line on standard error, never with a crash: a record of a kind
// only the plug-in receives, bytes that are no record, the Hello of another engine build, and a record cut
// short by the plug-in's end.
TEST_F(EditorProcessTest, ABrokenLinkEndsTheProcessWithOneLineAndNoCrash)
{
    struct Case
    {
        const char* name;
        bool otherEngine;
        std::function<void(CEditorLinkWriter& writer)> write; // after the Hello
        bool endAfter;
        std::string said;
    };
    const Case cases[] = {
        {"a kind for the plug-in", false,
         [](CEditorLinkWriter& writer)
         {
             writer.Begin(EKind::kOpened);
             for (int i = 0; i < 4; ++i)
                 writer.PutI16(0);
             writer.End();
         },
         false, "Opened of 8 bytes: sent the wrong way"},
        {"no record", false,
         [](CEditorLinkWriter& writer)
         {
             writer.PutU64(~0ull);
             writer.PutU64(~0ull);
         },
         false, "kind 65535 of 4294967295 bytes: unknown kind"},
        {"another engine", true, [](CEditorLinkWriter&) {}, false,
         "the plug-in's engine differs from the editor process's"},
        {"cut short", false,
         [](CEditorLinkWriter& writer)
         {
             writer.PutU32(static_cast<std::uint32_t>(EKind::kCloseEditor));
             writer.PutU8(0);
         },
         true, "the link ended inside a record (5 bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartProcess();
        editorlink::EngineIdentity identity = m_end->GetIdentity();
        if (c.otherEngine)
            identity.layoutHash ^= 1;
        m_writer = std::make_unique<CEditorLinkWriter>(identity);
        m_writer->WriteHello(static_cast<std::uint32_t>(getpid()));
        c.write(*m_writer);
        Send();
        if (c.endAfter)
            m_socket.reset();
        const ProcessExit exit = WaitForEnd();
        EXPECT_TRUE(exit.ended);
        EXPECT_FALSE(exit.signalled) << "signal " << exit.code;
        EXPECT_EQ(exit.code, 1);
        const std::string errors = ProcessErrors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.rfind("Virmol.editor-process: link ended: editor link: ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
}

// A plug-in that goes without a word (its link thread ends, the host dies) takes the process with it: the
// kernel's parent-death signal follows the thread that started it, here one that ends once the process has
// said Hello, while the socket stays open.
TEST_F(EditorProcessTest, TheProcessEndsWithTheThreadThatStartedIt)
{
    std::thread starter(
        [this]
        {
            StartProcess();
            m_writer->WriteHello(static_cast<std::uint32_t>(getpid()));
            Send();
            EXPECT_TRUE(ReceiveKind(EKind::kHello)) << ProcessErrors();
        });
    starter.join();
    const ProcessExit exit = WaitForEnd();
    EXPECT_TRUE(exit.ended);
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, SIGKILL);
}

// A window the editor cannot go into (gone before the open): OpenFailed with the reason, and the process
// serves on, so that the plug-in ends it its own way.
TEST_F(EditorProcessTest, AnOpenIntoAWindowThatIsGoneAnswersOpenFailedAndTheProcessServesOn)
{
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    m_x11->DestroyWindow(window);
    m_x11->Sync();
    ASSERT_TRUE(SendOpenEditor(window));
    ASSERT_EQ(m_received.back().kind, EKind::kOpenFailed);
    CEditorLinkPayload in(m_received.back().payload);
    EXPECT_NE(in.Bytes().find("the editor did not open in window"), std::string::npos);
    SendEmpty(EKind::kQuit);
    const ProcessExit exit = WaitForEnd();
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.code, 0);
}

// A key the host gives the plug-in's editor reaches the editor's main window in the process (its computer
// keyboard logs it), and the answer names the request; the keyboard window is closed, so nothing took it.
TEST_F(EditorProcessTest, AHostKeyReachesTheEditorAndIsAnswered)
{
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(OpenInto(window).size(), 4u);
    constexpr std::uint32_t kRequest = 77;
    m_writer->Begin(EKind::kHostKey);
    m_writer->PutU8(1);
    m_writer->PutI32('a');
    m_writer->PutU8(0);
    m_writer->PutU8(0);
    m_writer->PutU32(kRequest);
    m_writer->End();
    Send();
    ASSERT_TRUE(ReceiveKind(EKind::kKeyAnswer));
    CEditorLinkPayload in(m_received.back().payload);
    EXPECT_EQ(in.U32(), kRequest);
    EXPECT_EQ(in.U8(), 0);
    SendEmpty(EKind::kQuit);
    EXPECT_EQ(WaitForEnd().code, 0);

    // The process wrote its instance's log out before it ended.
    bool logged = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("XDG_DATA_HOME")))
    {
        if (entry.path().filename().string().rfind("Virmol_", 0) != 0)
            continue;
        std::ifstream log(entry.path());
        std::stringstream text;
        text << log.rdbuf();
        logged = logged || text.str().find("OnComputerKeyDown(97)") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

// The floating windows the editor opens in the process (the keyboard, the preset bank) say they are transient
// for the host's top-level window, a window of another process, so that a window manager keeps them above it.
TEST_F(EditorProcessTest, FloatingWindowsAreTransientForTheHostsTopLevelWindow)
{
    struct Case
    {
        const char* title;
        int x, y; // the button that opens it, in the editor
    };
    const Case cases[] = {{"Keyboard", 435 + 40, 12}, {"Preset Bank", 440 + 226 + 12, 75 + 10 + 5}};
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(OpenInto(window).size(), 4u);
    ASSERT_TRUE(WaitUntil([&] { return !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour); }));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(m_x11->FindShownTopLevel(c.title), 0u);
        m_x11->Click(kHostX + c.x, kHostY + c.y);
        unsigned long floating = 0;
        ASSERT_TRUE(WaitUntil([&] { return (floating = m_x11->FindShownTopLevel(c.title)) != 0; }))
            << ProcessErrors();
        EXPECT_EQ(m_x11->TransientFor(floating), window);
    }
    SendEmpty(EKind::kCloseEditor);
    EXPECT_EQ(WaitForEnd().code, 0);
}

// The record button's light follows the plug-in's recorder (the editor's own instance never records), and a
// recording the plug-in cannot start shows the plug-in's message box in the editor, which the user answers.
TEST_F(EditorProcessTest, TheRecordLightAndTheRecordersMessagesAreThePlugIns)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("virmol-editor-process-take-" + std::to_string(getpid()) + ".wav"))
                                 .string();
    StartProcess();
    Greet();
    const unsigned long window = MakeHostWindow();
    ASSERT_EQ(OpenInto(window).size(), 4u);
    // The record button and around it: the program panel is at (440, 75), the button 105 from its right
    // end (420 wide) and 2 below its top.
    const auto panel = [&]
    {
        std::vector<Rgb> pixels;
        for (int y = 75; y < 101; y += 2)
            for (int x = 745; x < 805; x += 2)
                pixels.push_back(m_x11->Pixel(kHostX + x, kHostY + y));
        return pixels;
    };
    std::vector<Rgb> idle;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            std::vector<Rgb> now = panel();
            const bool same = now == idle;
            idle = std::move(now);
            return same && !(m_x11->Pixel(kHostX + 10, kHostY + 10) == kHostColour);
        }));
    const auto pollToEditor = [&]
    {
        m_end->Poll(*m_writer);
        Send();
    };
    ASSERT_TRUE(m_plugIn->GetRecorder().StartFile(path, false));
    pollToEditor();
    EXPECT_TRUE(WaitUntil([&] { return panel() != idle; })) << "the light did not come on";
    // Several ticks: the editor's timer does not put it out again.
    usleep(4 * kTickMs * 1000);
    EXPECT_NE(panel(), idle);
    m_plugIn->GetRecorder().Stop();
    pollToEditor();
    EXPECT_TRUE(WaitUntil([&] { return panel() == idle; })) << "the light did not go out";

    const std::string caption = m_plugIn->GetProductName() + " Error";
    EXPECT_FALSE(m_plugIn->GetRecorder().StartFile("/no-such-folder-of-virmol/take.wav", false));
    pollToEditor();
    unsigned long box = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = m_x11->FindShownTopLevel(caption)) != 0; }))
        << "no message box " << caption;
    m_x11->PressKey("Return");
    EXPECT_TRUE(WaitUntil([&] { return m_x11->FindShownTopLevel(caption) == 0; }));
    SendEmpty(EKind::kCloseEditor);
    EXPECT_EQ(WaitForEnd().code, 0);
    for (int i = 0; i < 200 && m_plugIn->GetRecorder().IsOpen(); ++i)
    {
        m_plugIn->GetRecorder().Idle();
        usleep(5000);
    }
    std::filesystem::remove(path);
}
