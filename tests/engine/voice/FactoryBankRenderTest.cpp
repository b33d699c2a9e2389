// The whole engine against what the build before the voices shared the filter lanes rendered: every factory
// program through a busy phrase (tests/support/FactoryBankRender.h), voice after voice, gives the samples
// that build gave, bit for bit (their hashes are below); and with the voices in groups, as the engine
// normally renders, the same samples up to the rounding of sums that voices add into shared blocks in
// another order.

#include "support/FactoryBankRender.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Hashes of RenderFactoryProgram's samples, voice after voice, by program; made with the engine whose
// kernels ran one voice (or two side by side) at a time. A change that alters the sound on purpose
// regenerates them; one that must not alter it leaves them as they are.
constexpr std::uint64_t kVoiceAfterVoiceHashes[testsupport::kFactoryProgramCount] = {
    0x4ddf09d530fb093full, 0xd6f66f5cc9d67066ull, 0x49bbccacef73e753ull, 0xe89a59fea3764788ull,
    0x3ab5b637ac24c95eull, 0x562d3f663b13aa91ull, 0x4c8a32247542754cull, 0x77f32498b5107b93ull,
    0x8e0f2be8d305b19aull, 0xf0a666b7512c402dull, 0x4d2ed75d4e4497ccull, 0x0fa54e299036f3e0ull,
    0x40a848c279beb3ecull, 0xdacb3f6a24892bd0ull, 0x1371cad150d088d1ull, 0x3a3865c03045865full,
    0xb5665c75b700d40dull, 0x5a4c53bd2128b6d2ull, 0xdc4e280f7debe487ull, 0xfbb136121de22029ull,
    0x0166d78e7d76ec43ull, 0x905e16db5b1d176aull, 0x8afbe0b77dcd5f79ull, 0x2b4e6d2faccdb018ull,
    0xda4364fce1410918ull, 0xdf7eead8ab46f18dull, 0x512108f86035dcfcull, 0x287c8f9bbf885c72ull,
    0x9a7f35f72c739960ull, 0xb7ae0ebf21b3d762ull, 0xa05e2fb89defae0aull, 0xe5950fce3b6af504ull,
};

void SetVoicesInGroups(CPlugIn& plugin, bool inGroups)
{
    plugin.GetPolySynth()->GetChannelMgr().SetVoicesInGroups(inGroups);
}
} // namespace

TEST(FactoryBankRender, EveryProgramSoundsAsTheEngineBeforeFourVoiceLanes)
{
    for (int program = 0; program < testsupport::kFactoryProgramCount; ++program)
    {
        SCOPED_TRACE(testing::Message() << "program " << program);
        const std::vector<float> apart = testsupport::RenderFactoryProgram(
            program, [](CPlugIn& plugin) { SetVoicesInGroups(plugin, false); });
        EXPECT_EQ(testsupport::HashSamples(apart), kVoiceAfterVoiceHashes[program]);

        const std::vector<float> grouped = testsupport::RenderFactoryProgram(
            program, [](CPlugIn& plugin) { SetVoicesInGroups(plugin, true); });
        ASSERT_EQ(grouped.size(), apart.size());
        float peak = 0.0f;
        float largest = 0.0f;
        for (std::size_t i = 0; i < apart.size(); ++i)
        {
            peak = std::max(peak, std::fabs(apart[i]));
            largest = std::max(largest, std::fabs(grouped[i] - apart[i]));
        }
        ASSERT_GT(peak, 0.01f);
        EXPECT_LE(largest, 1e-5f * peak);
    }
}
