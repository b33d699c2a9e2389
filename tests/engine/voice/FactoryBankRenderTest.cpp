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
    0x04c6c1e9024ab170ull, 0x2c9b0e91bd0c44a4ull, 0x3a065abfcdc3a94aull, 0x494d801e274c2505ull,
    0xf2b579875b1391f2ull, 0x684be6890a4d1b0aull, 0xb7074657937de94bull, 0x0f8489579c1214a6ull,
    0xde515863ad963a0bull, 0x21f28240f31c88bcull, 0x1d9f0234b8fc5718ull, 0xc4231261981100d3ull,
    0x01fe70a543361aa0ull, 0x3835955e5c753b4full, 0xc973fee2869c5ee6ull, 0x166a539cdee23c5cull,
    0xa30368423ccbeb31ull, 0x63739ed8f7b95a21ull, 0xfe960a68e418fde4ull, 0x998fd88cbfd51fd2ull,
    0xb1ba56a86198ade3ull, 0xb2282eb2c47bfeb1ull, 0xd54a1ff0c5e34460ull, 0x679c2e5f6e9b3818ull,
    0xc0b3af6c13091f76ull, 0xdc9713d13828849bull, 0x41b8ba7f74d5c03bull, 0x3672ac7bf6c1cfebull,
    0xdb887e18d050502eull, 0x19120a15a3b91ce6ull, 0x55b75c80e5546a30ull, 0x8c63dbfd5b2b810aull,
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
