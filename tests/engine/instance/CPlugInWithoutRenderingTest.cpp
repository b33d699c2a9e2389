// An instance that renders nothing (the editor process's mirror): its effects' delay rings keep a token size,
// and everything the editor can make such an instance do (programs, effect types, every parameter over its
// range, rate and layout changes, resets) still runs on them without a fault. The sanitizer builds catch an
// index beyond a ring.

#include "engine/effects/CEffectMgr.h"
#include "engine/effects/blocks/vmDelayRings.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/reverb/CReverb.h"
#include "engine/instance/CPlugIn.h"

#include "support/EffectTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<CPlugIn> MakeInstance(bool rendersAudio, bool factoryBank)
{
    CPlugInDescriptor descriptor = testsupport::TestDescriptor(false);
    descriptor.m_rendersAudio = rendersAudio;
    descriptor.m_factoryBank = factoryBank;
    return std::make_unique<CPlugIn>(&testsupport::SilentHost, descriptor);
}

// What the reverb computes from its rings' lengths stays a number.
void ExpectReverbFinite(const CReverb& reverb)
{
    for (int bank = 0; bank < 2; ++bank)
    {
        for (int pair = 0; pair < CReverb::kPackPairs; ++pair)
        {
            const vmCombFilterPack& pack = reverb.GetCombPack(bank, pair);
            for (int lane = 0; lane < 4; ++lane)
            {
                ASSERT_TRUE(std::isfinite(pack.GetDelayMs(lane)));
                ASSERT_TRUE(std::isfinite(pack.GetFeedback(lane)));
                ASSERT_TRUE(std::isfinite(pack.GetDamping(lane)));
            }
        }
    }
}
} // namespace

TEST(CPlugInWithoutRendering, OnlyAnInstanceThatRendersNothingKeepsItsRingsSmall)
{
    for (const bool rendersAudio : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "renders audio " << rendersAudio);
        auto plugin = MakeInstance(rendersAudio, false);
        EXPECT_EQ(plugin->RendersAudio(), rendersAudio);
        CEffectMgr& slot = *plugin->GetEffectSlot(0);
        // A reached slot with the echo selected swaps in the echo's long lines.
        effecttest::FeedingSource source(plugin.get(), &slot);
        slot.GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeEcho));
        const int echoRing = slot.GetEcho()->GetLinePair().GetLeftLine().GetRingSize();
        const CReverb& reverb = *slot.GetReverb();
        const int combLength = reverb.GetCombPack(0, 0).GetLengthSamples(0);
        const int quietLimit = 4 * vmDelayRings::kQuietUnits;
        if (rendersAudio)
        {
            // 4000 ms and 310 ms at the instance's rate.
            EXPECT_GT(echoRing, 100000);
            EXPECT_GT(combLength, quietLimit);
        }
        else
        {
            EXPECT_LE(echoRing, 64);
            EXPECT_LE(combLength, quietLimit);
        }
    }
}

TEST(CPlugInWithoutRendering, ProgramsEffectTypesAndParameterRangesRunOnTheSmallRings)
{
    // The mirror takes the plug-in's bank.
    std::vector<std::uint8_t> bank;
    {
        auto source = MakeInstance(true, true);
        void* chunk = nullptr;
        const vst::int32 size = source->getChunk(&chunk, false);
        ASSERT_GT(size, 0);
        bank.assign(static_cast<const std::uint8_t*>(chunk), static_cast<const std::uint8_t*>(chunk) + size);
    }
    auto plugin = MakeInstance(false, false);
    ASSERT_TRUE(plugin->ReadChunk(bank.data(), static_cast<vst::int32>(bank.size()), false));
    for (int program = 0; program < plugin->GetDescriptor().m_numPrograms; ++program)
        plugin->setProgram(program);

    std::vector<std::unique_ptr<effecttest::FeedingSource>> sources;
    for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
        sources.push_back(
            std::make_unique<effecttest::FeedingSource>(plugin.get(), plugin->GetEffectSlot(i)));

    struct RateCase
    {
        float rateHz;
        bool fourLane;
    };
    const RateCase rates[] = {{44100.0f, true}, {192000.0f, false}, {22050.0f, true}};
    for (const RateCase& rate : rates)
    {
        SCOPED_TRACE(testing::Message() << rate.rateHz << " Hz");
        plugin->setSampleRate(rate.rateHz);
        for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
        {
            CEffectMgr& slot = *plugin->GetEffectSlot(i);
            slot.GetReverb()->SetFourLane(rate.fourLane);
            for (int type = CEffectMgr::kTypeNone; type <= CEffectMgr::kTypeReverb; ++type)
            {
                SCOPED_TRACE(testing::Message() << "slot " << i << " type " << type);
                slot.GetTypeParameter()->SetValue(static_cast<float>(type));
                for (CEffect* effect : slot.GetEffects())
                {
                    for (int p = 0; p < effect->GetParameterCount(); ++p)
                    {
                        CParameter* parameter = effect->GetParameter(p);
                        const float initial = parameter->GetNormalisedValue();
                        for (const float normalised : {0.0f, 1.0f, 0.37f, initial})
                            parameter->SetNormalisedValue(normalised);
                    }
                    effect->Reset();
                }
                ExpectReverbFinite(*slot.GetReverb());
            }
        }
    }

    // Nothing renders on such an instance, yet a block on the small rings stays within them and finite.
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    for (int type : {CEffectMgr::kTypeEcho, CEffectMgr::kTypeChorus, CEffectMgr::kTypeReverb})
    {
        for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
            plugin->GetEffectSlot(i)->GetTypeParameter()->SetValue(static_cast<float>(type));
        for (int block = 0; block < 8; ++block)
        {
            plugin->processReplacing(nullptr, outputs, 256);
            for (int frame = 0; frame < 256; ++frame)
                ASSERT_TRUE(std::isfinite(left[frame]) && std::isfinite(right[frame])) << "type " << type;
        }
    }
}
