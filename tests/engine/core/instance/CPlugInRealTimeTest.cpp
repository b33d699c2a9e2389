// The audio thread in steady state: rendering blocks while notes, controllers and pitch bend arrive
// allocates nothing once the first block has run.

#include "engine/core/instance/CPlugIn.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/osc/CVco.h"

#include "support/AllocationCounter.h"
#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(CPlugInRealTime, ThreeSoundingOscillatorsAllocateNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    // Every oscillator to the output bus, each with another wave and render mode (own sine, noise, partner).
    const float waves[] = {CVco::kWaveSaw, CVco::kWaveSquare, CVco::kWavePdSine};
    const float modTypes[] = {CVco::kModFm, CVco::kModSync, 1.0f};
    const float mixTypes[] = {CVco::kMixNoise, CVco::kMixAm, 43.0f};
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugin->GetOscillator(i);
        osc->SetParameterValue(CVco::kOutputId, CVco::kOutputBus);
        osc->SetParameterValue(CVco::kWaveId, waves[i]);
        osc->SetParameterValue(CVco::kModTypeId, modTypes[i]);
        osc->SetParameterValue(CVco::kModDepthId, 0.5f);
        osc->SetParameterValue(CVco::kMixTypeId, mixTypes[i]);
        osc->SetParameterValue(CVco::kMixDepthId, 0.5f);
        osc->SetParameterValue(CVco::kGlideId, 100.0f);
    }
    miditest::HostEvents notes;
    for (int note = 30; note < 100; note += 5)
        notes.Midi(note, 0x90, note, 100).Midi(note + 200, 0xE0, 0, note);
    miditest::HostEvents releases;
    for (int note = 30; note < 100; note += 10)
        releases.Midi(note, 0x80, note, 0);
    vst::VstEvents* const batches[2] = {notes.Get(), releases.Get()};
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    testsupport::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        plugin->processEvents(batches[block % 2]);
        plugin->processReplacing(nullptr, outputs, 441);
    }
    EXPECT_EQ(counter.GetCount(), 0);
    EXPECT_GT(std::fabs(left[100]) + std::fabs(right[200]), 0.0f) << "the oscillators sound";
}
