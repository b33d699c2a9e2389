// The standalone program's audio system over the test driver: the state machine's steps and failures, its
// boxes, the rate fallbacks, the driver's messages and callbacks, and the blocks the audio thread renders.

#include "SoloTestSupport.h"

#include "platform/audio/AsioFunctions.h"
#include "standalone/audio/CHostAsioSystemThread.h"
#include "standalone/proxy/CPluginProxy.h"
#include "support/AllocationCounter.h"
#include "support/SysCallCounter.h"

#include <algorithm>
#include <cstring>
#include <thread>

using namespace asio;
using solotest::SoloFixture;

namespace
{
class CHostAsioSystemTest : public SoloFixture
{
protected:
    CHostAsioSystem& Audio() { return *CHostAsioSystem::GetInstance(); }

    // The setting names a driver of that setup.
    void UseDriver(const TestDriverSetup& setup)
    {
        AddDriver(setup);
        Configure(CHostConfiguration::kDriverNameKey, setup.name);
    }

    static std::int32_t SampleOf(const std::vector<unsigned char>& half, size_t frame)
    {
        std::int32_t value = 0;
        std::memcpy(&value, half.data() + frame * 4, 4);
        return value;
    }
};
} // namespace

TEST_F(CHostAsioSystemTest, StartRaisesTheStateToRunningAndStopLowersItStepByStep)
{
    TestDriverSetup setup;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_TRUE(Audio().IsAudioThreadRunning());
    EXPECT_TRUE(Driver()->Started());
    EXPECT_EQ(Audio().GetBlockSize(), setup.blockFrames);
    EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), setup.name);

    Audio().Stop(2);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kBuffersCreated);
    EXPECT_FALSE(Audio().IsAudioThreadRunning());
    EXPECT_FALSE(Driver()->Started());
    ASSERT_EQ(Audio().Start(), ASE_OK); // resumes from where it stands
    EXPECT_EQ(Driver()->InitCalls(), 1);

    Audio().Stop(1);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kDriverLoaded);
    EXPECT_EQ(Audio().GetBlockSize(), 0);
    Audio().Stop(0);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kNoDriver);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(CHostAsioSystemTest, WithoutAConfiguredDriverStartEndsSilently)
{
    EXPECT_EQ(Audio().Start(), ASE_NotPresent);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kNoDriver);
    EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(CHostAsioSystemTest, EachFailingStepShowsItsBoxAndLeavesTheStateWhereItStarted)
{
    // A box says the driver's own reason on a line of its own, when the driver gave one.
    struct Case
    {
        const char* what;
        std::function<void(TestDriverSetup&)> spoil;
        std::string configured; // empty: the driver's own name
        int state;
        const char* box;
    };
    const Case cases[] = {
        {"unknown name", [](TestDriverSetup&) {}, "No Such Driver", CHostAsioSystem::kNoDriver,
         "ASIO driver 'No Such Driver' cannot be loaded"},
        {"refused init", [](TestDriverSetup& s) { s.refuseInit = true; }, "", CHostAsioSystem::kNoDriver,
         "ASIO driver 'Test Driver' cannot be loaded\nthe test driver refuses"},
        {"no outputs", [](TestDriverSetup& s) { s.outputs = 0; }, "", CHostAsioSystem::kDriverLoaded,
         "ASIO system for driver 'Test Driver' cannot be initialized"},
        {"rate the engine lacks, 44100 refused",
         [](TestDriverSetup& s)
         {
             s.rateHz = 22050.0;
             s.rates = {22050.0};
         },
         "", CHostAsioSystem::kDriverLoaded, "ASIO system for driver 'Test Driver' cannot be initialized"},
        {"refused start", [](TestDriverSetup& s) { s.refuseStart = true; }, "",
         CHostAsioSystem::kBuffersCreated,
         "ASIO processing for driver 'Test Driver' cannot be started\nthe test driver refuses"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestDriverSetup setup;
        c.spoil(setup);
        AddDriver(setup);
        Configure(CHostConfiguration::kDriverNameKey, c.configured.empty() ? setup.name : c.configured);
        sink.boxes.clear();
        EXPECT_NE(Audio().Start(), ASE_OK);
        EXPECT_EQ(Audio().GetState(), c.state);
        // A failed start leaves no thread behind.
        EXPECT_FALSE(Audio().IsAudioThreadRunning());
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, c.box);
        EXPECT_EQ(sink.boxes[0].caption, "Error");
        // The setting keeps the driver the user chose.
        EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey),
                  c.configured.empty() ? setup.name : c.configured);
        TearDownHost();
        CAsioDriverList::ClearRowsForTests();
    }
}

TEST_F(CHostAsioSystemTest, ARateOutsideTheEnginesFallsBackTo44100WhenTheDriverHasIt)
{
    struct Case
    {
        double driverRate;
        double expected;
    };
    const Case cases[] = {
        {192000.0, 44100.0}, {22050.0, 44100.0}, {0.0, 44100.0}, {48000.0, 48000.0}, {96000.0, 96000.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driverRate);
        TestDriverSetup setup;
        setup.rateHz = c.driverRate;
        setup.rates = {c.driverRate, 44100.0};
        UseDriver(setup);
        ASSERT_EQ(Audio().Start(), ASE_OK);
        EXPECT_EQ(Audio().GetSampleRate(), c.expected);
        TearDownHost();
        CAsioDriverList::ClearRowsForTests();
    }
}

TEST_F(CHostAsioSystemTest, MessagesAreAnsweredByTheTable)
{
    struct Case
    {
        long selector;
        long value;
        long answer;
    };
    const Case cases[] = {
        {kAsioSelectorSupported, 1, 0},
        {kAsioSelectorSupported, 2, 1},
        {kAsioSelectorSupported, 3, 1},
        {kAsioSelectorSupported, 4, 0},
        {kAsioSelectorSupported, 5, 1},
        {kAsioSelectorSupported, 6, 1},
        {kAsioSelectorSupported, 7, 1},
        {kAsioSelectorSupported, 8, 1},
        {kAsioSelectorSupported, 9, 0},
        {kAsioSelectorSupported, 10, 1},
        {kAsioEngineVersion, 0, 2},
        {kAsioResyncRequest, 0, 1},
        {kAsioLatenciesChanged, 0, 1},
        {kAsioSupportsTimeInfo, 0, 1},
        {4, 0, 0},
        {8, 0, 0},
        {99, 0, 0},
    };
    Audio();
    for (const Case& c : cases)
        EXPECT_EQ(CHostAsioSystem::AsioMessage(c.selector, c.value, nullptr, nullptr), c.answer)
            << c.selector << "/" << c.value;
    EXPECT_EQ(PostedCount(), 0);
}

// A reset keeps the driver loaded: the same driver is initialised again and its buffers built at its new
// period (a JACK client keeps its ports and their connections so).
TEST_F(CHostAsioSystemTest, ARateChangeOnTheDriversThreadRestartsOnTheMainThreadOnce)
{
    TestDriverSetup setup;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    CTestAsioDriver* driver = Driver();
    driver->SetBlockFrames(2 * setup.blockFrames);
    std::thread driverThread(
        []
        {
            CHostAsioSystem::SampleRateDidChange(48000.0);
            CHostAsioSystem::SampleRateDidChange(48000.0); // the same rate again: nothing more
            CHostAsioSystem::AsioMessage(kAsioResetRequest, 0, nullptr, nullptr); // joins the pending restart
        });
    driverThread.join();
    // Nothing ran on the driver's thread: the driver still runs, no box.
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(PostedCount(), 1);
    EXPECT_EQ(RunPosted(), 1);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(Driver(), driver);
    EXPECT_EQ(driver->InitCalls(), 2);
    EXPECT_EQ(Audio().GetBlockSize(), 2 * setup.blockFrames);
    EXPECT_TRUE(driver->Started());
    EXPECT_TRUE(driver->Pump(0));
    EXPECT_TRUE(sink.boxes.empty());
}

// A driver whose device goes away (a JACK server that stopped) refuses to initialise again; it is awaited
// without a box, and plays again by itself once its device is back. So is the configured driver whose device
// is not there at start, after the box that says why.
TEST_F(CHostAsioSystemTest, ADriverWhoseDeviceIsAwayIsAwaitedQuietlyAndPlaysWhenItComesBack)
{
    struct Case
    {
        const char* what;
        bool awayAtStart;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"went away while running", false, {}},
        {"away at start", true, {"ASIO driver 'Test Driver' cannot be loaded\nthe device is away"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestDriverSetup setup;
        setup.refusal = "the device is away";
        UseDriver(setup);
        if (c.awayAtStart)
        {
            *setup.deviceAway = true;
            EXPECT_NE(Audio().Start(), ASE_OK);
        }
        else
        {
            ASSERT_EQ(Audio().Start(), ASE_OK);
            *setup.deviceAway = true;
            std::thread([] { CHostAsioSystem::AsioMessage(kAsioResetRequest, 0, nullptr, nullptr); }).join();
            EXPECT_EQ(RunPosted(), 1);
        }
        EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kNoDriver);
        EXPECT_TRUE(Audio().IsAwaitingDriver());
        for (int second = 0; second < 3; ++second)
            Audio().Poll();
        EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kNoDriver);

        *setup.deviceAway = false;
        Audio().Poll();
        EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
        EXPECT_FALSE(Audio().IsAwaitingDriver());
        EXPECT_TRUE(Driver()->Pump(0));
        std::vector<std::string> boxes;
        for (const solotest::Box& box : sink.boxes)
            boxes.push_back(box.text);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), setup.name);
        sink.boxes.clear();
        TearDownHost();
        CAsioDriverList::ClearRowsForTests();
    }
}

// The user's choice ends the waiting: a driver stopped on purpose is not loaded behind the user's back.
TEST_F(CHostAsioSystemTest, AStopOnPurposeEndsTheWaitForAnAwayDriver)
{
    TestDriverSetup setup;
    UseDriver(setup);
    *setup.deviceAway = true;
    Audio().Start();
    ASSERT_TRUE(Audio().IsAwaitingDriver());
    Audio().Stop(0);
    *setup.deviceAway = false;
    Audio().Poll();
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kNoDriver);
}

TEST_F(CHostAsioSystemTest, TheAudioThreadRendersTheEngineIntoEveryHalfItIsGiven)
{
    TestDriverSetup setup;
    setup.outputs = 8;
    setup.rateHz = 48000.0;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    CHostPluginMgr::SetEditorsWanted(false);
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    ASSERT_TRUE(proxy->HasEffect());
    proxy->SetProgram(0);
    proxy->AddMidiEvent({0, 0x90 | 69 << 8 | 100 << 16});
    constexpr int kBlocks = 40;
    bool heard = false;
    for (int block = 0; block < kBlocks; ++block)
    {
        const long half = block % 2;
        ASSERT_TRUE(Driver()->Pump(half));
        for (long channel = 2; channel < 8; ++channel)
            for (size_t frame = 0; frame < static_cast<size_t>(setup.blockFrames); ++frame)
                ASSERT_EQ(SampleOf(Driver()->HalfBytes(channel, half), frame), 0) << channel;
        for (size_t frame = 0; frame < static_cast<size_t>(setup.blockFrames); ++frame)
            heard = heard || SampleOf(Driver()->HalfBytes(0, half), frame) != 0;
    }
    EXPECT_TRUE(heard);
    EXPECT_EQ(Audio().GetBlockCount(), kBlocks);
    // The song position follows the driver's rate.
    const vst::VstTimeInfo& time = Audio().GetTimeInfo().info;
    EXPECT_EQ(time.sampleRate, 48000.0);
    EXPECT_EQ(time.samplePos, kBlocks * setup.blockFrames);
    EXPECT_NEAR(time.ppqPos, time.samplePos * 2.0 / 48000.0, 1e-9);
}

TEST_F(CHostAsioSystemTest, TheEngineIsGivenTheRunningSongPositionOnlyWhileTheAudioSystemExists)
{
    const auto engineTime = []
    {
        return reinterpret_cast<const vst::VstTimeInfo*>(
            CPluginProxy::HostCallback(nullptr, vst::audioMasterGetTime, 0, 0, nullptr, 0.0f));
    };
    const vst::VstTimeInfo* before = engineTime();
    TestDriverSetup setup;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    CHostPluginMgr::GetInstance()->CreatePluginProxy();
    for (long half : {0, 1, 0})
        ASSERT_TRUE(Driver()->Pump(half));
    EXPECT_EQ(engineTime(), &Audio().GetTimeInfo().info);
    EXPECT_EQ(engineTime()->samplePos, 3.0 * setup.blockFrames);

    TearDownHost();
    // Not the deleted system's: the fixed time of the program without audio, at the start of the song.
    EXPECT_EQ(engineTime(), before);
    EXPECT_EQ(engineTime()->samplePos, 0.0);
    EXPECT_EQ(engineTime()->tempo, 120.0);
}

TEST_F(CHostAsioSystemTest, ABlockAllocatesNothingWritesNoFileAndWaitsForNoOtherThread)
{
    TestDriverSetup setup;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    CPluginProxy* proxy = CHostPluginMgr::GetInstance()->CreatePluginProxy();
    proxy->SetProgram(0);
    ASSERT_TRUE(Driver()->Pump(0)); // the first block takes the rate and sizes the proxy's buffers
    Audio().Stop(2);                // buffers stay; the test's thread renders in the audio thread's place
    for (int block = 0; block < 8; ++block)
    {
        proxy->AddMidiEvent({0, static_cast<std::uint32_t>(0x90 | (60 + block) << 8 | 100 << 16)});
        testsupport::AllocationCounter allocations;
        testsupport::SysCallCounter calls;
        Audio().RenderBlock(block % 2);
        EXPECT_EQ(allocations.GetCount(), 0);
        EXPECT_EQ(calls.GetWrites(), 0);
        EXPECT_EQ(calls.GetLockWaits(), 0);
    }
}

TEST_F(CHostAsioSystemTest, TheDriverDialogSwitchesDriversAndReportsAChoiceThatCannotBeLoaded)
{
    TestDriverSetup first;
    first.name = "First";
    TestDriverSetup second;
    second.name = "Second";
    TestDriverSetup broken;
    broken.name = "Broken";
    broken.refuseInit = true;
    AddDriver(first);
    AddDriver(second);
    AddDriver(broken);
    Configure(CHostConfiguration::kDriverNameKey, "First");
    ASSERT_EQ(Audio().Start(), ASE_OK);
    const std::vector<std::string> offered = Audio().DriverNames();
    const auto indexOf = [&](const std::string& name)
    { return static_cast<int>(std::find(offered.begin(), offered.end(), name) - offered.begin()); };
    CTestAsioDriver* running = Driver();

    sink.oneAnswer = indexOf("First"); // the current driver again: nothing happens
    Audio().SelectDriver(nullptr);
    EXPECT_EQ(sink.offered, offered);
    EXPECT_EQ(sink.lastPreselected, indexOf("First"));
    EXPECT_EQ(Driver(), running);
    EXPECT_TRUE(running->Started());

    sink.oneAnswer = indexOf("Second");
    Audio().SelectDriver(nullptr);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(Audio().CurrentDriverName(), "Second");
    EXPECT_EQ(Setting(CHostConfiguration::kDriverNameKey), "Second");
    EXPECT_TRUE(sink.boxes.empty());

    // A choice that cannot be loaded is said, and the configured driver plays again.
    sink.oneAnswer = indexOf("Broken");
    Audio().SelectDriver(nullptr);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "ASIO driver 'Broken' cannot be loaded\nthe test driver refuses");
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(Audio().CurrentDriverName(), "Second");

    sink.oneAnswer = -1; // cancelled
    Audio().SelectDriver(nullptr);
    EXPECT_EQ(Audio().CurrentDriverName(), "Second");
}

// The control panel changes the driver's period: the driver asks for a reset, the host builds everything
// again on the main thread at the new period and renders there; the choice is stored and holds at the next
// start. Cancelling, or confirming without a change, touches nothing.
TEST_F(CHostAsioSystemTest, TheControlPanelChangesThePeriodThroughTheDriversReset)
{
    TestDriverSetup setup;
    UseDriver(setup);
    ASSERT_EQ(Audio().Start(), ASE_OK);
    CTestAsioDriver* before = Driver();

    sink.panelConfirms = false;
    Audio().OpenControlPanel();
    EXPECT_EQ(sink.panelCaptions, std::vector<std::string>{"Test Driver control panel"});
    ASSERT_EQ(sink.shownPanel.size(), 2u);
    EXPECT_EQ(sink.shownPanel[0].key, driverpanel::kPeriodKey);
    EXPECT_EQ(sink.shownPanel[0].value, "64");
    EXPECT_EQ(sink.shownPanel[0].choices,
              (std::vector<std::string>{"64", "128", "256", "512", "1024", "2048"}));
    EXPECT_EQ(sink.shownPanel[1].label, "Sample rate");
    EXPECT_EQ(sink.shownPanel[1].value, "44100 Hz");
    sink.panelConfirms = true; // confirmed as shown
    Audio().OpenControlPanel();
    EXPECT_EQ(PostedCount(), 0);
    EXPECT_EQ(Driver(), before);
    EXPECT_TRUE(before->Started());
    EXPECT_EQ(Setting("Test Driver/Period"), "<none>");

    sink.panelAnswer = {{driverpanel::kPeriodKey, "128"}};
    Audio().OpenControlPanel();
    EXPECT_EQ(Setting("Test Driver/Period"), "128");
    // The reset is the driver's request, carried out on the main thread like any other.
    EXPECT_EQ(Audio().GetBlockSize(), 64);
    EXPECT_EQ(RunPosted(), 1);
    EXPECT_EQ(Audio().GetState(), CHostAsioSystem::kRunning);
    EXPECT_EQ(Audio().GetBlockSize(), 128);
    CHostPluginMgr::GetInstance()->CreatePluginProxy();
    ASSERT_TRUE(Driver()->Pump(0));
    EXPECT_EQ(Audio().GetTimeInfo().info.samplePos, 128.0); // one block of the new period rendered
    EXPECT_EQ(Driver()->HalfBytes(0, 0).size(), 128u * 4);
    EXPECT_TRUE(sink.boxes.empty());

    TearDownHost(); // the next start
    ASSERT_EQ(Audio().Start(), ASE_OK);
    EXPECT_EQ(Audio().GetBlockSize(), 128);
}

// Without buffers the driver asks for no reset: the host starts it again itself with the new settings.
TEST_F(CHostAsioSystemTest, APanelChangeToADriverThatFailedToStartStartsItAgain)
{
    TestDriverSetup setup;
    setup.rates = {22050.0};
    setup.rateHz = 22050.0; // a rate the engine lacks: the setup fails, the driver stays loaded
    UseDriver(setup);
    EXPECT_NE(Audio().Start(), ASE_OK);
    ASSERT_EQ(Audio().GetState(), CHostAsioSystem::kDriverLoaded);
    sink.panelConfirms = true;
    sink.panelAnswer = {{driverpanel::kPeriodKey, "256"}};
    Audio().OpenControlPanel();
    EXPECT_EQ(PostedCount(), 0);
    EXPECT_EQ(Setting("Test Driver/Period"), "256");
    EXPECT_EQ(Driver()->InitCalls(), 1); // a new driver object, loaded again...
    EXPECT_EQ(sink.boxes.size(), 2u);    // ...and still refusing, said again
}

TEST(CHostAsioSystemThreadTest, TheRealtimePriorityIsModestAndWithinTheSystemsLimits)
{
    EXPECT_EQ(CHostAsioSystemThread::RealtimePriority(1, 99), 40);
    EXPECT_EQ(CHostAsioSystemThread::RealtimePriority(1, 32), 32);
    EXPECT_EQ(CHostAsioSystemThread::RealtimePriority(50, 99), 50);
    EXPECT_EQ(CHostAsioSystemThread::RealtimePriority(0, 0), 0);
}
