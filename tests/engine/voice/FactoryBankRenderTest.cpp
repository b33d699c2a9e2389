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
// Hashes of RenderFactoryBank's samples, voice after voice, by program; made with the engine whose kernels
// ran one voice (or two side by side) at a time (program 0, on a fresh instance, still has the hash it had
// when each program had an instance of its own). A change that alters the sound on purpose regenerates
// them; one that must not alter it leaves them as they are.
constexpr std::uint64_t kVoiceAfterVoiceHashes[testsupport::kFactoryProgramCount] = {
    0x04c6c1e9024ab170ull, 0x3419e937132a52f8ull, 0xe62ba82b2574c513ull, 0xedcce76b5b14a108ull,
    0x88f47613707e082cull, 0x35e19c5becfed604ull, 0xba9b382cd1ed6139ull, 0x88d77a4a2bf2384full,
    0xd3e1494d071068afull, 0x3c3db95007a216e0ull, 0x80b695319e1bbbcfull, 0x8645bd99230ebc65ull,
    0xbdbc3953a5c7a1cfull, 0x66affdf534e3e8a6ull, 0x705ced5d59261229ull, 0x5c15ae03eed245f7ull,
    0x60218c14dd3273e8ull, 0xee966f75398c4d2aull, 0x180971a0f271e331ull, 0x8996c3c9959db2d5ull,
    0x9248820466abe7c6ull, 0xac383bfb8101dbd3ull, 0x2c80c144584a5c32ull, 0x3c4cc728753dd333ull,
    0x692a95682856e42dull, 0x641200964f6457b6ull, 0x8deda94fbf9d48bbull, 0xf6eeafa12d31623aull,
    0x9e3c7a11ceca1a68ull, 0x1fa01603a40ef76bull, 0x7dd5149bc7f5567eull, 0xa2093f7d8586ff08ull,
};

void SetVoicesInGroups(CPlugIn& plugin, bool inGroups)
{
    plugin.GetPolySynth()->GetChannelMgr().SetVoicesInGroups(inGroups);
}
} // namespace

TEST(FactoryBankRender, EveryProgramSoundsAsTheEngineBeforeFourVoiceLanes)
{
    const std::vector<std::vector<float>> apart =
        testsupport::RenderFactoryBank([](CPlugIn& plugin) { SetVoicesInGroups(plugin, false); });
    const std::vector<std::vector<float>> grouped =
        testsupport::RenderFactoryBank([](CPlugIn& plugin) { SetVoicesInGroups(plugin, true); });
    ASSERT_EQ(apart.size(), static_cast<std::size_t>(testsupport::kFactoryProgramCount));
    ASSERT_EQ(grouped.size(), apart.size());
    for (int program = 0; program < testsupport::kFactoryProgramCount; ++program)
    {
        SCOPED_TRACE(testing::Message() << "program " << program);
        const std::vector<float>& a = apart[static_cast<std::size_t>(program)];
        const std::vector<float>& g = grouped[static_cast<std::size_t>(program)];
        EXPECT_EQ(testsupport::HashSamples(a), kVoiceAfterVoiceHashes[program]);
        ASSERT_EQ(g.size(), a.size());
        float peak = 0.0f;
        float largest = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            peak = std::max(peak, std::fabs(a[i]));
            largest = std::max(largest, std::fabs(g[i] - a[i]));
        }
        ASSERT_GT(peak, 0.01f);
        EXPECT_LE(largest, 1e-5f * peak);
    }
}
