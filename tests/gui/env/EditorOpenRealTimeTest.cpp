// The audio thread while the editor is open: its timer ticks, repaints and idle listeners run on the GUI
// thread, the host automates parameters that gauges show, and the block still allocates nothing, writes no
// file and takes no lock but the program lock.

#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/env/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "support/AllocationCounter.h"
#include "support/SysCallCounter.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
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
