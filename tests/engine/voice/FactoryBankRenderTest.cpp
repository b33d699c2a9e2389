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
    0x2505e0810eb1f248ull, 0x9e2dfc5279474d87ull, 0xdd1baca7e339c547ull, 0x96105ab6222c485bull,
    0xb0a7b22274316a40ull, 0xdef166aa9448ada7ull, 0xfde91741298267a3ull, 0x51f862b187f9a6e9ull,
    0xc432e9caa761d846ull, 0xbc90a734622f04dfull, 0x9e33ade1f80ade4full, 0x2e1a3cd440db7ca9ull,
    0x47ab8d1f7ee3103full, 0xc5a1c4b2c29e6732ull, 0xe7843387c9e43e36ull, 0x9b496658de80b078ull,
    0x90a3cd98d8329500ull, 0xc65819ad7b886edcull, 0x221b592ed78b519bull, 0x1088f96a6fa8c8a9ull,
    0x44d4cbf47dc7c051ull, 0x3ed5db1720c027e1ull, 0xf652dfccda899faeull, 0xa095a6cf6c6aade6ull,
    0x03bd1354776261d8ull, 0x0e16e7c7abf3e203ull, 0x572a00cf3a25d134ull, 0x54fb8965a22b0339ull,
    0x6428bfc37bd495abull, 0xb39bbaad6608fa2cull, 0x3ec1c55891ade43full, 0x693adb4645ddc4f1ull,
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
