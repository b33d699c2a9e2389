// The plug-in's voices and output bus: where construction puts them, and the block loop driving them.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/signal/CSignalFlowMgr.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/vmOutputBus.h"

#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the construction order through the instance's own log, then the state it leaves before
// any block has been rendered.
TEST(CPlugInVoices, ConstructionBuildsTheVoicesThenTheOutputBus)
{
    auto plugin = testsupport::MakePlugIn(true);
    const std::string log = enginetest::CurrentLog(*plugin);
    std::size_t position = 0;
    for (const char* line :
         {"CPolySynth::CPolySynth() 1\n", "CPolySynth::CPolySynth() 2\n", "CPolySynth::CPolySynth() ok\n",
          "CPlugIn::CPlugIn() 8\n", "CPlugIn::CPlugIn() 10\n", "CPlugIn::CPlugIn() ok\n"})
    {
        // Each search starts at the previous match, so a line that is missing or was logged too
        // early gives npos and stops the test. The newline in each pattern keeps "1" from matching
        // inside "10".
        const std::size_t found = log.find(line, position);
        ASSERT_NE(found, std::string::npos) << line << log;
        position = found;
    }
    EXPECT_EQ(plugin->GetParamContainerMgr()->FindParamContainer(CPolySynth::kContainerId),
              plugin->GetPolySynth());
    EXPECT_EQ(plugin->GetPolySynth()->GetChannelMgr().GetPresentCount(), 16);
    EXPECT_EQ(plugin->GetOutputBus()->GetType(), SFC_TYPE_DRAIN);
    // With nothing rendered yet, the instance already holds exactly one tick of frames.
    EXPECT_EQ(plugin->GetHeldFrames(), plugin->GetSampleRateInfo().GetSamplesPerTick());
}

TEST(CPlugInVoices, HostNotesReachTheVoicesAtTheTickBoundary)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    CChannelMgr& voices = plugin->GetPolySynth()->GetChannelMgr();
    miditest::HostEvents events;
    // All three events are queued by one call, ahead of both blocks. Offsets 50 and 51 fall in the
    // first 200 frames; 400 lies beyond them and must stay queued until the second call, where it
    // lands at frame 400 - 200 = 200 of 300.
    events.Midi(50, 0x90, 60, 100).Midi(51, 0x90, 64, 100).Midi(400, 0xB0, 123, 0);
    plugin->processEvents(events.Get());
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 200);
    EXPECT_EQ(voices.GetActiveCount(), 2);
    EXPECT_EQ(voices.GetLastNote(), 64);
    // The second call writes from the start of the same buffers again, so they need to hold only
    // the larger block, not the 500 frames together.
    plugin->processReplacing(nullptr, outputs, 300);
    EXPECT_EQ(voices.GetActiveCount(), 0) << "controller 123 frees every voice";
}

// No block is rendered here, so each change has to reach its target within SetParameterValue
// itself.
TEST(CPlugInVoices, GlobalParametersReachTheVoicesAndTheOutputBus)
{
    auto plugin = testsupport::MakePlugIn(false);
    CGlobalParamMgr& globals = *plugin->GetGlobalParams();
    CChannelMgr& voices = plugin->GetPolySynth()->GetChannelMgr();
    vmOutputBus& bus = *plugin->GetOutputBus();
    // The program applied at construction reached the voices although they were built after the globals.
    EXPECT_EQ(voices.GetChannelCount(), 8);

    // The value is a zero-based choice: 15 gives 16 voices and 0 gives 1.
    globals.SetParameterValue(CGlobalParamMgr::kVoicesId, 15.0f); // "16"
    EXPECT_EQ(voices.GetChannelCount(), 16);
    globals.SetParameterValue(CGlobalParamMgr::kVoicesId, 0.0f); // "1"
    EXPECT_EQ(voices.GetChannelCount(), 1);
    globals.SetParameterValue(CGlobalParamMgr::kWheelModeId, 2.0f); // "last"
    EXPECT_EQ(voices.GetRunMode(), RUN_MODE_LAST);
    globals.SetParameterValue(CGlobalParamMgr::kGainId, 0.5f);
    EXPECT_EQ(bus.GetMasterGain(), 0.5f);
    // The factory program applied at construction set "Hi Pass" 0, which is 16 Hz: any applied value turns
    // the filter on.
    EXPECT_TRUE(bus.IsHighPassOn());
    globals.SetParameterValue(CGlobalParamMgr::kHighPassId, 1.0f);
    EXPECT_TRUE(bus.IsHighPassOn());
}
