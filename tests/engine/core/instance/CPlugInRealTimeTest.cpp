// The audio thread in steady state: rendering blocks while notes, controllers and pitch bend arrive
// allocates nothing once the first block has run.

#include "engine/core/instance/CPlugIn.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/filter/CVcf.h"
#include "engine/voice/osc/CVco.h"

#include "support/AllocationCounter.h"
#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

TEST(CPlugInRealTime, CounterSeesAnAllocation)
{
    // Through a volatile pointer, so the compiler cannot drop the call.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    testsupport::AllocationCounter counter;
    std::free(allocate(16));
    EXPECT_EQ(counter.GetCount(), 1);
}

TEST(CPlugInRealTime, RenderingWithNotesAllocatesNothingAfterTheFirstBlock)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    plugin->GetPolySynth()->SetVoiceCount(8);

    // Batches of host events, built before counting: more keys than voices (stealing, and releases of
    // stolen keys that find no voice and are logged), a controller, pitch bend and all notes off.
    std::vector<miditest::HostEvents> batches(6);
    for (int note = 40; note < 60; ++note)
        batches[0].Midi(note - 40, 0x90, note, 100);
    batches[1].Midi(0, 0xE0, 0, 80).Midi(3, 0xB0, 7, 100);
    for (int note = 40; note < 60; note += 2)
        batches[2].Midi(note - 40, 0x80, note, 0);
    batches[3].Midi(5, 0x90, 70, 90).Midi(6, 0x90, 72, 0).Midi(300, 0x90, 74, 1);
    batches[4].Midi(0, 0xB0, 123, 0);
    for (int note = 41; note < 60; note += 2)
        batches[5].Midi(700, 0x80, note, 0);
    std::vector<vst::VstEvents*> events;
    for (miditest::HostEvents& batch : batches)
        events.push_back(batch.Get());

    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    const int blockSizes[] = {1, 7, 44, 100, 512, 4096, 333};
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 300; ++block)
    {
        plugin->processEvents(events[block % events.size()]);
        plugin->processReplacing(nullptr, outputs, blockSizes[block % 7]);
    }
    EXPECT_EQ(counter.GetCount(), 0);
}

TEST(CPlugInRealTime, RenderingThroughBothFiltersAllocatesNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    // Oscillator 1 through filter 1 into filter 2, oscillator 2 into filter 2, filter 2 to the output.
    for (int i = 0; i < 2; ++i)
    {
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOnOffId, 1.0f);
        plugin->GetOscillator(i)->SetParameterValue(CVco::kAdsrId, -1.0f);
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOutputId, i == 0 ? 0.0f : 8.0f);
    }
    CVcf* filters[2] = {plugin->GetFilter(0), plugin->GetFilter(1)};
    filters[0]->SetParameterValue(CVcf::kOutputId, 8.0f);
    filters[1]->SetParameterValue(CVcf::kOutputId, 3.0f);
    filters[0]->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
    filters[1]->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeBandPass24));
    filters[0]->SetParameterValue(CVcf::kResonanceId, 0.9f);

    miditest::HostEvents notes;
    for (int note = 48; note < 64; ++note)
        notes.Midi(note - 48, 0x90, note, 100);
    miditest::HostEvents release;
    release.Midi(0, 0xB0, 123, 0);
    std::vector<float> left(1024), right(1024);
    float* outputs[2] = {left.data(), right.data()};
    vst::VstEvents* const noteEvents = notes.Get();
    vst::VstEvents* const releaseEvents = release.Get();
    plugin->processEvents(noteEvents);
    plugin->processReplacing(nullptr, outputs, 512);

    const int types[] = {CVcf::kTypeHighPass12, CVcf::kTypeBandStop24, CVcf::kTypeLowPass12, CVcf::kTypeOff};
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        // Automation and type changes arrive between blocks, as from a host's audio thread.
        filters[0]->SetParameterValue(CVcf::kCutoffLId, static_cast<float>(block % 50) / 50.0f);
        filters[1]->SetParameterValue(CVcf::kSenseId, static_cast<float>(block % 10) / 10.0f);
        if (block % 40 == 0)
            filters[1]->SetParameterValue(CVcf::kTypeId, static_cast<float>(types[(block / 40) % 4]));
        if (block == 100)
            plugin->setSampleRate(48000.0f);
        plugin->processEvents(block % 50 == 49 ? releaseEvents : noteEvents);
        plugin->processReplacing(nullptr, outputs, 1 + (block * 37) % 1024);
    }
    EXPECT_EQ(counter.GetCount(), 0);
}
