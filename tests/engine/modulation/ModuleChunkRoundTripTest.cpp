// The new modules' state travels through a preset chunk to another instance as a host saves and restores
// it: envelope curve, markers and view bytes, sequencer steps and settings, shaper and wave generator
// parameters; and the receiving instance, without an editor, renders the new shaper curve and custom wave.

#include "engine/core/params/CParameter.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "support/EngineTestSupport.h"
#include "support/StreamableBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(ModuleChunkRoundTrip, PresetChunkCarriesEveryModuleToAnotherInstance)
{
    auto source = testsupport::MakePlugIn();
    CEnvelope* envelope = source->GetEnvelopeMgr()->GetEnvelope(2);
    // Presets leave out what is switched off: the envelope is in use (as a unit reading it would make it).
    envelope->SetInUse(true);
    CEvlSplinePoint* point = envelope->GetCurve().InsertPoint(1500.0f, 0.9f, CEvlSplinePoint::kCurve);
    ASSERT_NE(point, nullptr);
    envelope->FindParameter(CEnvelope::kCurveId)->SetValue(0.0f);
    envelope->FindParameter(CEnvelope::kLoopStartId)->SetValue(700.0f);
    envelope->SetViewData({1, 9, 9, 7});
    vmMonoSeqSimpleData* steps = source->GetSequencerMgr()->GetSequencer(1)->GetData();
    const float values[4] = {0.5f, -1.0f, 0.0f, 0.75f};
    steps->FindParameter(vmMonoSeqSimpleData::kLengthId)->SetValue(4.0f);
    steps->SetSteps(values, 4);
    vmWaveShaper* shaper = source->GetWaveShaperMgr()->GetShaper(1);
    shaper->FindParameter(vmWaveShaper::kSaturationId)->SetValue(0.9f);
    shaper->FindParameter(vmWaveShaper::kMixId)->SetValue(0.0f);
    CWaveGeneratorGui* generator = source->GetWaveLab()->GetGenerator(4);
    generator->FindParameter(CWaveGeneratorGui::kFirstHarmonicId + 2)->SetValue(0.6f);
    source->GetRebuildService().RunPending();

    void* data = nullptr;
    const vst::int32 size = source->getChunk(&data, true);
    ASSERT_GT(size, 0);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);

    auto target = testsupport::MakePlugIn();
    vmWaveDescSet* wave = target->GetWaveLab()->GetWaveSet(4);
    vmWaveShaper* targetShaper = target->GetWaveShaperMgr()->GetShaper(1);
    const unsigned waveBuilds = wave->GetRebuildCount();
    const unsigned shaperBuilds = targetShaper->GetBuildCount();
    target->setChunk(const_cast<unsigned char*>(chunk.data()), size, true);

    CEnvelope* received = target->GetEnvelopeMgr()->GetEnvelope(2);
    EXPECT_EQ(streamtest::Write(received->GetCurve()), streamtest::Write(envelope->GetCurve()));
    EXPECT_EQ(received->FindParameter(CEnvelope::kLoopStartId)->GetValue(), 700.0f);
    EXPECT_EQ(received->GetViewData(), (std::vector<unsigned char>{1, 9, 9, 7}));
    const float* a = received->GetPlayback().table.Read();
    const float* b = envelope->GetPlayback().table.Read();
    EXPECT_TRUE(std::equal(a, a + CEnvelopePlayback::kTableLength, b));
    vmMonoSequencer* sequencer = target->GetSequencerMgr()->GetSequencer(1);
    vmMonoSequencer* sent = source->GetSequencerMgr()->GetSequencer(1);
    ASSERT_TRUE(sequencer != nullptr && sent != nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sequencer->GetData()->GetStep(i), values[i]) << i;
    EXPECT_EQ(sequencer->GetEvents().count, sent->GetEvents().count);
    EXPECT_EQ(targetShaper->FindParameter(vmWaveShaper::kSaturationId)->GetValue(), 0.9f);
    EXPECT_EQ(target->GetWaveLab()
                  ->GetGenerator(4)
                  ->FindParameter(CWaveGeneratorGui::kFirstHarmonicId + 2)
                  ->GetValue(),
              0.6f);

    // No editor and no event loop: the instance's own worker builds the new curve and wave.
    for (int wait = 0; wait < 300 && (wave->GetRebuildCount() == waveBuilds ||
                                      targetShaper->GetBuildCount() == shaperBuilds);
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(wave->GetRebuildCount(), waveBuilds);
    EXPECT_GT(targetShaper->GetBuildCount(), shaperBuilds);
    EXPECT_EQ(targetShaper->GetTable()[20000], shaper->GetTable()[20000]);
    EXPECT_EQ(wave->GetLevel(5).GetData()[100],
              source->GetWaveLab()->GetWaveSet(4)->GetLevel(5).GetData()[100]);
}
