// The modules' own stream readers (envelope, its curve, sequencer steps) and the wave lab's wave-file
// blobs against damaged input: every truncation of a valid record is refused and changes nothing, and
// seeded byte flips never put a value outside its range into the envelope table or the sequence.

#include "engine/core/programs/CModuleDataIO.h"
#include "engine/core/programs/CProgram.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "support/EngineTestSupport.h"
#include "support/StreamableBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace streamtest;

namespace
{
// Holds one plug-in with its first envelope and first sequencer; both raw pointers belong to the
// plug-in and are valid only while it lives.
class ModuleStreamSweep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = testsupport::MakePlugIn();
        envelope = plugin->GetEnvelopeMgr()->GetEnvelope(0);
        sequencer = plugin->GetSequencerMgr()->GetSequencer(0);
        envelope->SetViewData({4, 5, 6, 7});
        envelope->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.2f);
    }
    std::vector<CStreamable*> Objects()
    {
        // The cast picks the envelope's CGuiModel base, so it is that base's stream reader and
        // writer that the sweeps exercise.
        return {&envelope->GetCurve(), static_cast<CGuiModel*>(envelope), sequencer->GetData()};
    }
    // Renders the table and compiles the steps directly, so the checks see the state just read. A
    // failed ASSERT leaves only this helper; the calling sweep goes on.
    void CheckSound()
    {
        envelope->RenderTable();
        const float* table = envelope->GetPlayback().table.Read();
        // NaN fails this test too, since both comparisons with it are false.
        for (int i = 0; i < CEnvelopePlayback::kTableLength; ++i)
            ASSERT_TRUE(table[i] >= 0.0f && table[i] <= 1.0f) << i;
        sequencer->CompileSteps();
        const CTriggerEventBlock& events = sequencer->GetEvents();
        // Checked before the loop, because count bounds the index into events.
        ASSERT_LE(events.count, 65);
        for (int i = 0; i < events.count; ++i)
            ASSERT_TRUE(std::isfinite(events.events[i].timeMs) && std::isfinite(events.events[i].value));
    }

    std::unique_ptr<CPlugIn> plugin;
    CEnvelope* envelope = nullptr;
    vmMonoSequencer* sequencer = nullptr;
};
} // namespace

TEST_F(ModuleStreamSweep, EveryTruncationIsRefusedAndChangesNothing)
{
    for (CStreamable* object : Objects())
    {
        const Bytes valid = Write(*object);
        // Stops one short of the full size: a record of N bytes gives N truncations, from 0 to N -
        // 1 bytes. The whole record is read separately below.
        for (std::size_t length = 0; length < valid.size(); ++length)
        {
            Read(*object, Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
            ASSERT_TRUE(object->WasReadShort()) << length;
            // Writing the object again and comparing bytes shows any change. It is fatal because
            // later lengths would otherwise start from altered state.
            ASSERT_EQ(Write(*object), valid) << length;
        }
        Read(*object, valid);
        EXPECT_FALSE(object->WasReadShort());
        EXPECT_EQ(Write(*object), valid);
    }
    CheckSound();
}

TEST_F(ModuleStreamSweep, FlippedBytesKeepTheModulesSound)
{
    // The fixed seed repeats the same flips on each run, so a failing round can be reproduced.
    std::mt19937 random(14);
    for (CStreamable* object : Objects())
    {
        const Bytes valid = Write(*object);
        for (int round = 0; round < 300; ++round)
        {
            // Each round damages a fresh copy, but the object is not restored, so it carries over
            // whatever earlier rounds left in it.
            Bytes damaged = valid;
            // Each pass toggles one bit: a draw of 3 gives the mask 0x08. Two passes that hit the
            // same bit cancel out.
            for (int flips = 0; flips < 3; ++flips)
                damaged[random() % damaged.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
            Read(*object, damaged);
            // Whether the damaged record was accepted is left open; only the resulting table and
            // events are checked.
            CheckSound();
        }
    }
}

TEST_F(ModuleStreamSweep, WaveFileBlobsWithDamageOrNanChangeNothing)
{
    CWaveGeneratorGui* generator = plugin->GetWaveLab()->GetGenerator(0);
    CModuleDataIO::Texts texts{"ovVirmolWaveSpec", "x", "y"};
    texts.programName = "WaveGenProgram";
    texts.version = 110;
    CProgram spec(generator, texts.formatName, texts.version, texts.programName, 0);
    spec.ReadParameterValues();
    const std::vector<std::uint8_t> valid = spec.WriteToBuffer();
    std::vector<float> before;
    for (int i = 0; i < generator->GetParameterCount(); ++i)
        before.push_back(generator->GetParameter(i)->GetValue());
    // Compares exactly, without tolerance. A parameter that had become NaN also counts as changed,
    // since NaN differs from every value.
    auto unchanged = [&]
    {
        for (int i = 0; i < generator->GetParameterCount(); ++i)
        {
            if (generator->GetParameter(i)->GetValue() != before[static_cast<std::size_t>(i)])
                return false;
        }
        return true;
    };
    // Samples the truncations at 0, 7, 14 and so on, rather than trying each length.
    for (std::size_t length = 0; length < valid.size(); length += 7)
    {
        EXPECT_FALSE(CModuleDataIO(plugin.get(), generator, texts).ApplyBlob(valid.data(), length)) << length;
        ASSERT_TRUE(unchanged()) << length;
    }

    // A wave file holding a value that is no number is refused whole.
    generator->FindParameter(CWaveGeneratorGui::kSaturationId)->SetValue(0.5f);
    CProgram withNan(generator, texts.formatName, texts.version, texts.programName, 0);
    withNan.ReadParameterValues();
    std::vector<std::uint8_t> blob = withNan.WriteToBuffer();
    // Set back after the blob is written, so the live value (0) differs from the one in the blob
    // and an accepted blob would show.
    generator->FindParameter(CWaveGeneratorGui::kSaturationId)->SetValue(0.0f);
    const float nan = NAN;
    const float half = 0.5f;
    std::size_t patched = 0;
    // The sum on the left avoids the unsigned wrap that size() - 4 would give for a blob under
    // four bytes. Each offset is tried, so alignment does not matter, and each match is patched,
    // not only the saturation.
    for (std::size_t i = 0; i + 4 <= blob.size(); ++i)
    {
        if (std::memcmp(&blob[i], &half, 4) == 0)
        {
            std::memcpy(&blob[i], &nan, 4);
            ++patched;
        }
    }
    // Without a match the blob would still be valid and the refusal below would prove nothing.
    ASSERT_GT(patched, 0u);
    const float saturation = generator->FindParameter(CWaveGeneratorGui::kSaturationId)->GetValue();
    EXPECT_FALSE(CModuleDataIO(plugin.get(), generator, texts).ApplyBlob(blob.data(), blob.size()));
    EXPECT_EQ(generator->FindParameter(CWaveGeneratorGui::kSaturationId)->GetValue(), saturation);
}
