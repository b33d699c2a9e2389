// The audio thread in steady state: rendering blocks while notes, controllers and pitch bend arrive
// allocates nothing once the first block has run.

#include "engine/core/instance/CPlugIn.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/voice/CPolySynth.h"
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
    // Modules that run only while in use are switched on, so that their channels render too.
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
        plugin->GetEnvelopeMgr()->GetEnvelope(i)->SetInUse(true);
    // ADSR 1 follows sequencer 1: the voices' and the mono trigger senders play too.
    plugin->GetAdsr(0)
        ->FindParameter(CAdsr::kTriggerId)
        ->SetValue(static_cast<float>(plugin->GetSequencerMgr()->GetSequencer(0)->GetId()));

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
