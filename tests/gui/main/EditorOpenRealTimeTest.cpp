// The audio thread while the editor is open: its timer ticks, repaints and idle listeners run on the GUI
// thread, the host automates parameters that gauges show, and the block still allocates nothing, writes no
// file and takes no lock but the program lock. The editor's own work (curve displays repainting, option
// menus opening, a gauge dragged) never takes the program lock, so no block ever waits for it.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencer.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/main/CPlugInWindow.h"
#include "gui/modulation/CEnvelopeControl.h"
#include "gui/modulation/CEnvelopeWindowMgr.h"
#include "gui/modulation/CSequencerWindowMgr.h"
#include "gui/modulation/logic/EnvelopeGeometry.h"
#include "gui/modulation/logic/StepEditGeometry.h"
#include "gui/modulation/vmMonoSeqSimpleControl.h"
#include "gui/modulation/vmWaveShaperControl.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "support/AllocationCounter.h"
#include "support/SysCallCounter.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

TEST(EditorOpenRealTime, RenderingAndAutomationWhileTheEditorIsOpenNeitherAllocateNorWriteNorLock)
{
    auto plugIn = testsupport::MakePlugIn(true);
    plugIn->resume();
    const int automatable = plugIn->GetParamContainerMgr()->GetAutomatableCount();
    ASSERT_GT(automatable, 0);
    CPlugInGuiEnv env(plugIn.get(), true);
    env.open(new CGuiPluginMainFrame(&env, nullptr, "host"));
    ASSERT_TRUE(env.isOpen());
    // Gauges of the automated parameters: the audio thread tells them of every value it applies.
    for (int index = 0; index < automatable; ++index)
        new CGuiParamGauge(env.GetMainWindow(),
                           plugIn->GetParamContainerMgr()->GetAutomatableParameter(index),
                           wxPoint(10 + 50 * (index % 16), 10 + 12 * (index / 16)), wxSize(46, 11));

    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    plugIn->processReplacing(nullptr, outputs, 512); // the first block may set things up
    std::atomic<bool> done{false};
    long allocated = -1, writes = -1, locks = -1, seen = 0;
    std::thread audio(
        [&]
        {
            {
                // The counters see this binary's allocations (the toolkit's libraries link the same C
                // library).
                void* (*volatile allocate)(std::size_t) = std::malloc; // volatile: the call cannot be dropped
                testsupport::AllocationCounter probe;
                std::free(allocate(16));
                seen = probe.GetCount();
            }
            testsupport::SysCallCounter::AllowLocksTakenBy(
                [&] { wxCriticalSectionLocker hold(plugIn->GetProgramLock()); });
            testsupport::AllocationCounter allocationCounter;
            testsupport::SysCallCounter callCounter;
            for (int block = 0; block < 400; ++block)
            {
                plugIn->setParameter(block % automatable, static_cast<float>(block % 11) / 10.0f);
                plugIn->processReplacing(nullptr, outputs, 256);
                std::this_thread::sleep_for(std::chrono::microseconds(1500));
            }
            allocated = allocationCounter.GetCount();
            writes = callCounter.GetWrites();
            locks = callCounter.GetLocks();
            testsupport::SysCallCounter::AllowNoLocks();
            done = true;
        });
    while (!done.load())
        guitest::RunEventLoop(100); // the editor's timer ticks meanwhile
    audio.join();
    env.close();
    EXPECT_GT(seen, 0);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(locks, 0);
}

namespace
{
// Answers the pop-up menus as a user who opens a menu and closes it again, except the one menu whose item
// at position `pick` is chosen; counts them.
class AnsweringMenuSink : public CGuiAnsweringMenuSink
{
public:
    int ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& /*position*/) override
    {
        ++shown;
        if (&window != pickingMenu)
            return wxID_NONE;
        int position = 0;
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator() && position++ == pick)
                return item->GetId();
        return wxID_NONE;
    }
    int shown = 0;
    const wxWindow* pickingMenu = nullptr;
    int pick = 0;
};

template <typename T> void CollectDescendants(wxWindow* window, std::vector<T*>& found)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
        CollectDescendants(child, found);
    }
}

// Every window of the editor's kind T: the main window's and those of the secondary windows open now.
template <typename T> std::vector<T*> EditorControls()
{
    std::vector<T*> found;
    for (wxWindow* top : wxTopLevelWindows)
        CollectDescendants(top, found);
    return found;
}

wxMouseEvent Mouse(wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    return event;
}

// A press at from, a move to to and the release, as the window's mouse handlers get them.
void Drag(wxWindow& window, const wxPoint& from, const wxPoint& to)
{
    for (const auto& [type, at] : {std::pair{wxEVT_LEFT_DOWN, from}, {wxEVT_MOTION, to}, {wxEVT_LEFT_UP, to}})
    {
        wxMouseEvent event = Mouse(type, at.x, at.y);
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    }
}

// An instance at 48 kHz and 64 frames a block, resumed, as the hosts of the measured runs play it.
std::unique_ptr<CPlugIn> MakeRunningPlugIn()
{
    auto plugIn = testsupport::MakePlugIn(true);
    plugIn->setSampleRate(48000.0f);
    plugIn->setBlockSize(64);
    plugIn->resume();
    return plugIn;
}

// What the audio thread met while the editor did its work, and the longest block.
struct AudioRun
{
    long allocated = -1;
    long locks = -1;
    long waits = -1;
    long writes = -1;
    double worstBlockUs = 0.0;
};

// Renders 64-frame blocks at 48 kHz in real time on a thread of its own, with a host thread automating
// every parameter, until editorWork has run for the given number of rounds on this thread.
AudioRun RenderWhile(CPlugIn& plugIn, int rounds, const std::function<void(int round)>& editorWork)
{
    constexpr int kFrames = 64;
    const auto blockPeriod = std::chrono::microseconds(1000000 * kFrames / 48000);
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::atomic<bool> started{false}, stop{false};
    AudioRun run;
    testsupport::SysCallCounter::AllowLocksTakenBy(
        [&] { wxCriticalSectionLocker hold(plugIn.GetProgramLock()); });
    std::thread audio(
        [&]
        {
            // The first block on this thread may set things up; from then on it is the thread that renders.
            plugIn.processReplacing(nullptr, outputs, kFrames);
            started = true;
            testsupport::AllocationCounter allocations;
            testsupport::SysCallCounter calls;
            auto next = std::chrono::steady_clock::now();
            while (!stop.load())
            {
                const auto start = std::chrono::steady_clock::now();
                plugIn.processReplacing(nullptr, outputs, kFrames);
                const double us =
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                        .count();
                run.worstBlockUs = std::max(run.worstBlockUs, us);
                next += blockPeriod;
                std::this_thread::sleep_until(next);
            }
            run.allocated = allocations.GetCount();
            run.locks = calls.GetLocks();
            run.waits = calls.GetLockWaits();
            run.writes = calls.GetWrites();
        });
    while (!started.load())
        std::this_thread::yield();
    std::thread automation(
        [&]
        {
            const int count = plugIn.GetParamContainerMgr()->GetAutomatableCount();
            for (int round = 0; !stop.load(); ++round)
            {
                for (int index = 0; index < count; ++index)
                    plugIn.setParameter(index, 0.2f + 0.6f * static_cast<float>((round + index) % 7) / 6.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (int round = 0; round < rounds; ++round)
        editorWork(round);
    stop = true;
    automation.join();
    audio.join();
    testsupport::SysCallCounter::AllowNoLocks();
    return run;
}
} // namespace

// With the editor open every curve display repaints, every option menu opens and a gauge is dragged while the
// audio thread renders and a host thread automates: the editor's thread takes the program lock not once, and
// the audio thread allocates nothing, takes no other lock and never waits. The longest block is printed with
// the same run's without the editor's work (the measure, not a bound: this machine's load decides it).
TEST(EditorOpenRealTime, TheEditorsRepaintsMenusAndDragsNeverTakeTheProgramLock)
{
    ASSERT_TRUE(testsupport::SysCallCounter::IsAvailable());
    auto plugIn = MakeRunningPlugIn();
    const AudioRun alone =
        RenderWhile(*plugIn, 20, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });

    AnsweringMenuSink sink;
    CGuiMenuSink::Install(&sink);
    CPlugInGuiEnv env(plugIn.get(), true);
    env.open(new CGuiPluginMainFrame(&env, nullptr, "host"));
    ASSERT_TRUE(env.isOpen());
    auto* main = static_cast<CPlugInWindow*>(env.GetMainWindow());
    // The windows with curves of their own: the wave shapers' and the custom waves'.
    for (const int command : {CPlugInWindow::kShapersCommand, CPlugInWindow::kWaveLabCommand})
        main->OnEvent(CGuiWindow::kLeftDownEvent, command, nullptr);
    guitest::RunEventLoop(200);
    const std::vector<CGuiCurveDisplayWithMenu*> curves = EditorControls<CGuiCurveDisplayWithMenu>();
    const std::vector<vmWaveShaperControl*> shaperCurves = EditorControls<vmWaveShaperControl>();
    std::vector<CGuiParamOptionMenu*> menus = EditorControls<CGuiParamOptionMenu>();
    menus.erase(std::remove_if(menus.begin(), menus.end(),
                               [](CGuiParamOptionMenu* menu) { return menu->GetEntryCount() < 3; }),
                menus.end());
    const std::vector<CGuiParamGauge*> gauges = EditorControls<CGuiParamGauge>();
    const auto automated = std::find_if(gauges.begin(), gauges.end(),
                                        [](const CGuiParamGauge* gauge) {
                                            return gauge->GetParameter() != nullptr &&
                                                   gauge->GetParameter()->GetAutomatableIndex() >= 0;
                                        });
    ASSERT_GE(curves.size(), 3u);
    ASSERT_FALSE(shaperCurves.empty());
    ASSERT_GT(menus.size(), 10u);
    ASSERT_NE(automated, gauges.end());
    CGuiParamGauge* gauge = *automated;
    // One menu of the main window is answered with a choice each round.
    std::vector<CGuiParamOptionMenu*> mainMenus;
    CollectDescendants(main, mainMenus);
    const auto picking =
        std::find_if(mainMenus.begin(), mainMenus.end(),
                     [](const CGuiParamOptionMenu* menu)
                     { return menu->GetEntryCount() >= 3 && menu->GetParameter() != nullptr; });
    ASSERT_NE(picking, mainMenus.end());
    sink.pickingMenu = *picking;

    long programLocksByTheEditor = -1;
    const AudioRun withEditor =
        RenderWhile(*plugIn, 20,
                    [&](int round)
                    {
                        testsupport::SysCallCounter editorCalls;
                        // Every curve drawn as its paint draws it (the shaper's control by a paint of its
                        // own).
                        for (CGuiCurveDisplayWithMenu* curve : curves)
                        {
                            wxBitmap bitmap(curve->GetSize());
                            wxMemoryDC dc(bitmap);
                            curve->Draw(dc);
                        }
                        for (vmWaveShaperControl* control : shaperCurves)
                        {
                            control->Refresh();
                            control->Update();
                        }
                        // Every menu opened and closed without a choice, but one, where an item is chosen.
                        sink.pick = round % (*picking)->GetEntryCount();
                        for (CGuiParamOptionMenu* menu : menus)
                        {
                            wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, 4, 4);
                            menu->OnMouse(down);
                        }
                        // A gauge dragged up and down.
                        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP})
                        {
                            wxMouseEvent event = Mouse(type, 10 + (round % 5) * 3, 5);
                            event.SetEventObject(gauge);
                            gauge->GetEventHandler()->ProcessEvent(event);
                        }
                        guitest::RunEventLoop(30); // the timer's ticks, the toolkit's repaints
                        programLocksByTheEditor =
                            std::max(programLocksByTheEditor, 0L) + editorCalls.GetAllowedLocks();
                    });
    env.close();
    CGuiMenuSink::Install(nullptr);

    EXPECT_EQ(sink.shown, 20 * static_cast<int>(menus.size()));
    // The last choice reached the engine through the blocks (one more block, should a loaded machine have
    // given the audio thread none after it).
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    plugIn->processReplacing(nullptr, outputs, 64);
    EXPECT_EQ((*picking)->GetParameter()->GetValue(), static_cast<float>((*picking)->GetTickedValue()));
    EXPECT_EQ((*picking)->GetParameter()->GetListIndex(), 19 % (*picking)->GetEntryCount());
    EXPECT_EQ(programLocksByTheEditor, 0);
    for (const AudioRun* run : {&alone, &withEditor})
    {
        EXPECT_EQ(run->allocated, 0);
        EXPECT_EQ(run->locks, 0);
        EXPECT_EQ(run->writes, 0);
        EXPECT_EQ(run->waits, 0);
    }
    std::cout << "longest 64-frame block at 48 kHz: " << alone.worstBlockUs << " us without the editor, "
              << withEditor.worstBlockUs << " us with it (budget 1333 us)\n";
}

// The modulation editors' own edits while blocks render: a point dragged in the envelope editor (its table is
// rebuilt and swapped in without the program lock) and a step drawn in the sequencer (compiled by the next
// block) take the program lock not once on the editor's thread, and the blocks play the edits.
TEST(EditorOpenRealTime, EnvelopeAndSequencerEditsNeverTakeTheProgramLock)
{
    ASSERT_TRUE(testsupport::SysCallCounter::IsAvailable());
    auto plugIn = MakeRunningPlugIn();
    CPlugInGuiEnv env(plugIn.get(), true);
    env.open(new CGuiPluginMainFrame(&env, nullptr, "host"));
    auto* main = static_cast<CPlugInWindow*>(env.GetMainWindow());
    plugIn->GetSequencerMgr()->SetParameterValue(vmMonoSequencerMgr::kPageId, 0.0f);
    for (const int command : {CPlugInWindow::kEnvelopesCommand, CPlugInWindow::kSequencerCommand})
        main->OnEvent(CGuiWindow::kLeftDownEvent, command, nullptr);
    guitest::RunEventLoop(200);
    CEnvelopeControl* envelopeEditor =
        static_cast<CEnvelopeWindowMgr*>(env.GetModulationWindowMgr(CPlugInWindow::kEnvelopesCommand))
            ->GetEditor(0);
    vmMonoSeqSimpleControl* stepEditor =
        static_cast<CSequencerWindowMgr*>(env.GetModulationWindowMgr(CPlugInWindow::kSequencerCommand))
            ->GetStepEditor();
    ASSERT_NE(envelopeEditor, nullptr);
    ASSERT_NE(stepEditor, nullptr);

    // The envelope's second point, dragged down to a quarter of the level; the sequencer's fifth step, drawn
    // full after it was cleared.
    CEnvelope& envelope = *plugIn->GetEnvelopeMgr()->GetEnvelope(0);
    const CEvlSplinePoint& point = *envelope.GetCurve().GetPoint(1);
    const EnvelopeGeometry::Frame frame = envelopeEditor->GetLogic().GetFrame();
    const wxPoint from(EnvelopeGeometry::TimeToX(frame, point.m_time),
                       EnvelopeGeometry::LevelToY(frame, point.m_level));
    const wxPoint to(from.x, EnvelopeGeometry::LevelToY(frame, 0.25f));
    vmMonoSequencer& sequencer = *plugIn->GetSequencerMgr()->GetSequencer(0);
    float cleared[vmMonoSeqSimpleData::kStepCount] = {};
    sequencer.GetData()->SetSteps(cleared, vmMonoSeqSimpleData::kStepCount);
    const GuiRect area =
        StepEditGeometry::StepArea(stepEditor->GetClientSize().x, stepEditor->GetClientSize().y);
    const wxPoint top(area.x + 4 * StepEditGeometry::kColumnWidth + StepEditGeometry::kColumnWidth / 2,
                      area.y + 1);

    long programLocksByTheEditor = 0;
    const AudioRun run = RenderWhile(*plugIn, 2,
                                     [&](int round)
                                     {
                                         testsupport::SysCallCounter editorCalls;
                                         if (round == 0)
                                             Drag(*envelopeEditor, from, to);
                                         else
                                             Drag(*stepEditor, top, top);
                                         guitest::RunEventLoop(50);
                                         programLocksByTheEditor += editorCalls.GetAllowedLocks();
                                     });
    env.close();

    EXPECT_EQ(programLocksByTheEditor, 0);
    EXPECT_EQ(run.allocated, 0);
    EXPECT_EQ(run.locks, 0);
    EXPECT_EQ(run.waits, 0);
    EXPECT_NEAR(point.m_level, 0.25f, 0.03f);
    EXPECT_NEAR(envelope.GetPlayback().GetTableValue(point.m_time), point.m_level, 0.03f)
        << "the table blocks read";
    EXPECT_GT(sequencer.GetData()->GetStep(4), 0.9f);
    EXPECT_EQ(sequencer.GetEvents().count, 3) << "the note, its end and the loop's jump: compiled by a block";
}
