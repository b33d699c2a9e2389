// The audio thread in steady state: rendering blocks while notes, controllers and pitch bend arrive
// allocates nothing once the first block has run.

#include "engine/core/instance/CPlugIn.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/CPolySynth.h"

#include "support/AllocationCounter.h"
#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(CPlugInRealTime, EnvelopesAndLfosAllocateNothingWhileTheyRun)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    plugin->GetSync()->SetTempo(140.0);
    // Everything in use, with delayed notes, every curve, every wave, tempo sync, step sync and glide.
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
    {
        CAdsr* pAdsr = plugin->GetAdsr(i);
        pAdsr->SetInUse(true);
        pAdsr->SetParameterValue(CAdsr::kTypeId, static_cast<float>(i));
        pAdsr->SetParameterValue(CAdsr::kDelayId, 7.0f * i);
        pAdsr->SetParameterValue(CAdsr::kAttackId, 5.0f + 40.0f * i);
        pAdsr->SetParameterValue(CAdsr::kFadeId, 0.5f);
    }
    const float waves[] = {CLfo::kWaveRandom, CLfo::kWaveSine, CLfo::kWaveSquare, CLfo::kWaveArch};
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
    {
        CLfo* pLfo = plugin->GetLfo(i);
        pLfo->SetInUse(true);
        pLfo->EnableSecondOutput();
        pLfo->SetParameterValue(CLfo::kWaveId, waves[i]);
        pLfo->SetParameterValue(CLfo::kRateId, 3.0f + i);
        pLfo->SetParameterValue(CLfo::kGlideId, 40.0f * i);
    }
    plugin->GetLfo(1)->SetParameterValue(CLfo::kSyncId, 2.0f);
    plugin->GetLfo(2)->SetParameterValue(CLfo::kStepSyncId, 19.0f);
    plugin->GetLfo(3)->SetParameterValue(CLfo::kStepRateId, 7.0f);

    std::vector<miditest::HostEvents> batches(3);
    for (int note = 40; note < 60; ++note)
        batches[0].Midi(note - 40, 0x90, note, 20 + note);
    for (int note = 40; note < 60; note += 3)
        batches[1].Midi(note - 40, 0x80, note, 0);
    batches[2].Midi(3, 0x90, 70, 90).Midi(200, 0x80, 70, 0).Midi(300, 0xB0, 123, 0);
    std::vector<vst::VstEvents*> events;
    for (miditest::HostEvents& batch : batches)
        events.push_back(batch.Get());
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    float loudestEnvelope = 0.0f;
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // Notes, releases after about 60 ms, all notes off after about 100 ms.
        const int batch = block % 20 == 0 ? 0 : block % 20 == 8 ? 1 : block % 20 == 15 ? 2 : -1;
        if (batch >= 0)
            plugin->processEvents(events[static_cast<size_t>(batch)]);
        plugin->processReplacing(nullptr, outputs, 256 + 37 * (block % 5));
        for (int voice = 0; voice < plugin->GetAdsr(4)->GetChannelCount(); ++voice)
            loudestEnvelope = std::max(loudestEnvelope, plugin->GetAdsr(4)->GetChannel(voice)->GetOutput());
    }
    EXPECT_EQ(counter.GetCount(), 0);
    // The envelopes did run (the slowest, delayed one too), and so did the synchronised LFO.
    EXPECT_GT(loudestEnvelope, 0.5f);
    EXPECT_TRUE(plugin->GetLfo(1)->IsSynced());
}
