// The plug-in as a host's audio thread meets it, loaded at run time as hosts load it: a host starts a new
// audio thread whenever it reopens its device, and the first block on that thread allocates nothing (the
// thread-local state of a run-time loaded module used to be allocated on a thread's first call in).

#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <thread>
#include <vector>

using virmoltest::PluginTest;

TEST_F(PluginTest, TheFirstBlockOnANewAudioThreadAllocatesNothing)
{
    auto plugin = CreateInstance();
    ASSERT_NE(plugin, nullptr);
    plugin->Start();
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    ASSERT_TRUE(plugin->ProcessBlock(nullptr, outputs, 256)); // the first audio thread

    for (int replacement = 0; replacement < 3; ++replacement)
    {
        long allocations = -1;
        bool rendered = false;
        std::thread audio(
            [&]
            {
                const testsupport::AllocationCounter counter;
                rendered = plugin->ProcessBlock(nullptr, outputs, 256);
                allocations = counter.GetCount();
            });
        audio.join();
        EXPECT_TRUE(rendered);
        EXPECT_EQ(allocations, 0) << replacement;
    }
    plugin->Stop();
}
