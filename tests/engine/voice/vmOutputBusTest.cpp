// The output bus: master gain, the "Hi Pass" measured on rendered signal, all-notes-off, and host framing
// against the tick with its one tick of latency.

#include "engine/voice/vmOutputBus.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/dsp/vmGainKernels.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

class vmOutputBusTest : public testing::Test
{
protected:
    std::unique_ptr<testsupport::CTestEnv> m_pEnv = testsupport::MakeEnv();
    std::unique_ptr<vmOutputBus> m_pBus = NewBus();

    std::unique_ptr<vmOutputBus> NewBus()
    {
        return std::make_unique<vmOutputBus>(m_pEnv.get(), SFC_TYPE_DRAIN, "");
    }

    // Renders ticks whose samples come from signal(frame index) and hands them to the host in blocks of
    // blockFrames, the way the plug-in's block loop does: first what the bus holds, then a new tick while
    // frames are wanted. Returns the left and right streams the host received.
    std::pair<std::vector<float>, std::vector<float>> Stream(const std::function<float(long)>& signal,
                                                             int totalFrames, int blockFrames)
    {
        std::vector<float> left(totalFrames), right(totalFrames);
        long rendered = 0;
        for (int start = 0; start < totalFrames; start += blockFrames)
        {
            int wanted = std::min(blockFrames, totalFrames - start);
            float* pLeft = left.data() + start;
            float* pRight = right.data() + start;
            m_pBus->CopyToHost(&pLeft, &pRight, &wanted);
            while (wanted > 0)
            {
                m_pBus->ClearInput();
                vmSampleBlock& block = m_pBus->GetBusBlock();
                for (int i = 0; i < block.GetSamplesPerTick(); ++i, ++rendered)
                {
                    block.GetLeft()[i] += signal(rendered);
                    block.GetRight()[i] += -signal(rendered);
                }
                m_pBus->FinishTick();
                m_pBus->CopyToHost(&pLeft, &pRight, &wanted);
            }
            EXPECT_EQ(pLeft, left.data() + start + std::min(blockFrames, totalFrames - start));
        }
        return {left, right};
    }

    // Gain in dB of a sine of freqHz through the bus: the peak of the last of three seconds.
    double GainDb(double freqHz)
    {
        const float rateHz = m_pEnv->GetSampleRateInfo().GetSampleRate();
        const int frames = static_cast<int>(rateHz) * 3;
        const auto sine = [&](long i)
        { return static_cast<float>(std::sin(2.0 * kPi * freqHz * i / rateHz)); };
        const auto output = Stream(sine, frames, 512);
        float peak = 0.0f;
        for (int i = frames - static_cast<int>(rateHz); i < frames; ++i)
            peak = std::max(peak, std::fabs(output.first[i]));
        return 20.0 * std::log10(peak);
    }
};

float Noise(long i)
{
    // Fixed pseudo-random samples with a wide spread, a tiny value among them.
    static const std::vector<float> table = []
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
        std::vector<float> values(1000);
        for (float& value : values)
            value = spread(random);
        values[5] = 1e-30f;
        return values;
    }();
    return table[static_cast<std::size_t>(i) % table.size()];
}
} // namespace

TEST_F(vmOutputBusTest, StartsHoldingOneTickOfSilence)
{
    const int tick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    EXPECT_EQ(m_pBus->GetBufferedFrames(), tick);
    std::vector<float> left(tick + 1, 1.0f), right(tick + 1, 1.0f);
    float* pLeft = left.data();
    float* pRight = right.data();
    int wanted = tick + 1;
    EXPECT_EQ(m_pBus->CopyToHost(&pLeft, &pRight, &wanted), tick);
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(m_pBus->GetBufferedFrames(), 0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end() - 1, [](float x) { return x == 0.0f; }));
    EXPECT_EQ(left[tick], 1.0f) << "wrote past what it held";
}

TEST_F(vmOutputBusTest, HostBlockSizesGiveTheSameStreamOneTickLate)
{
    const int tick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    const int total = 20000;
    for (int blockFrames : {1, 7, 44, 100, 512, 4096})
    {
        SCOPED_TRACE(blockFrames);
        m_pBus = NewBus(); // every stream starts from the silent tick
        const auto output = Stream(Noise, total, blockFrames);
        for (int i = 0; i < total; ++i)
        {
            const float expected = i < tick ? 0.0f : Noise(i - tick);
            ASSERT_EQ(std::memcmp(&output.first[i], &expected, sizeof(float)), 0) << i;
            ASSERT_EQ(output.second[i], -expected) << i;
        }
    }
}

TEST_F(vmOutputBusTest, UnityGainLeavesSamplesBitIdenticalAndOtherGainsScale)
{
    for (bool sse : {false, true})
    {
        SCOPED_TRACE(sse);
        m_pBus = NewBus();
        m_pBus->SetUseSse(sse);
        const int tick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
        auto output = Stream(Noise, 4000, 100);
        for (int i = tick; i < 4000; ++i)
        {
            const float expected = Noise(i - tick);
            ASSERT_EQ(std::memcmp(&output.first[i], &expected, sizeof(float)), 0) << i;
        }
        m_pBus = NewBus();
        m_pBus->SetUseSse(sse);
        m_pBus->SetMasterGain(0.5f);
        output = Stream(Noise, 4000, 100);
        for (int i = tick; i < 4000; ++i)
            ASSERT_EQ(output.first[i], Noise(i - tick) * 0.5f) << i;
    }
}

TEST(vmGainKernels, FourLaneAndScalarAgreeExactly)
{
    alignas(16) float scalar[64];
    alignas(16) float fourLane[64];
    for (int i = 0; i < 64; ++i)
        scalar[i] = fourLane[i] = Noise(i) * (i % 2 != 0 ? 1e-20f : 1.0f);
    for (float gain : {0.25f, 0.33f, 3.999f})
    {
        ApplyGainScalar(scalar, gain, 64);
        ApplyGainSse(fourLane, gain, 64);
        EXPECT_EQ(std::memcmp(scalar, fourLane, sizeof(scalar)), 0) << gain;
    }
}

TEST_F(vmOutputBusTest, DefaultHiPassCutsAboutThreeTimesAboveItsSetting)
{
    // The global "Hi Pass" at its default 0 sets 16 Hz; two sections with c = exp(-4 pi f / rate) put the
    // real -3 dB point near 49.7 Hz, and at the set 16 Hz the signal is down by about 14 dB. A new sample
    // rate keeps the corner where it was.
    for (float rateHz : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(rateHz);
        m_pBus = NewBus();
        m_pBus->SetHighPass(NormToFrequency(0.0f));
        testsupport::ApplySampleRate(*m_pEnv, rateHz);
        EXPECT_TRUE(m_pBus->IsHighPassOn());
        EXPECT_NEAR(GainDb(49.7), -3.01, 0.1);
        EXPECT_NEAR(GainDb(16.0), -13.98, 0.2);
        EXPECT_NEAR(GainDb(1000.0), 0.0, 0.05);
    }
}

TEST_F(vmOutputBusTest, HiPassIsOnlyOnAboveTwoHertz)
{
    for (float freqHz : {0.0f, 1.0f, 2.0f})
    {
        m_pBus->SetHighPass(freqHz);
        EXPECT_FALSE(m_pBus->IsHighPassOn()) << freqHz;
        EXPECT_NEAR(GainDb(20.0), 0.0, 1e-4) << "off leaves the signal as it is";
    }
    m_pBus->SetHighPass(2.01f);
    EXPECT_TRUE(m_pBus->IsHighPassOn());
}

TEST_F(vmOutputBusTest, AllNotesOffClearsTheHighPassState)
{
    m_pBus->SetHighPass(100.0f);
    const auto step = [](long) { return 1.0f; };
    const int tick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    // The first tick of a DC step into a cleared filter.
    const std::vector<float> twoTicks = Stream(step, 2 * tick, tick).first;
    const std::vector<float> fresh(twoTicks.begin() + tick, twoTicks.end());
    ASSERT_GT(*std::max_element(fresh.begin(), fresh.end()), 0.9f);
    // Whole ticks, so that the bus holds nothing of the old state afterwards.
    const float settled = Stream(step, 100 * tick, tick).first.back();
    ASSERT_LT(settled, 0.01f);
    m_pEnv->GetMidi()->AllNotesOff(); // reaches the bus as a note listener
    EXPECT_EQ(Stream(step, tick, tick).first, fresh);
}

TEST_F(vmOutputBusTest, FramesHeldAcrossASampleRateChangeStayReadable)
{
    // 768 kHz gives a tick larger than the blocks were first sized for, so they are reallocated while the
    // bus still holds part of the old tick.
    int wanted = 10;
    std::vector<float> left(1000), right(1000);
    float* pLeft = left.data();
    float* pRight = right.data();
    m_pBus->CopyToHost(&pLeft, &pRight, &wanted);
    const int held = m_pBus->GetBufferedFrames();
    ASSERT_GT(held, 0);
    testsupport::ApplySampleRate(*m_pEnv, 768000.0f);
    wanted = 1000;
    EXPECT_EQ(m_pBus->CopyToHost(&pLeft, &pRight, &wanted), held);
    m_pBus->ClearInput();
    m_pBus->FinishTick();
    EXPECT_EQ(m_pBus->GetBufferedFrames(), m_pEnv->GetSampleRateInfo().GetSamplesPerTick());
}

TEST_F(vmOutputBusTest, HighPassChangesFromOtherThreadsWaitForTheEndOfTheBlock)
{
    std::atomic<bool> done{false};
    std::thread gui;
    {
        // The test thread plays the audio thread in the middle of a block.
        wxCriticalSectionLocker block(m_pEnv->GetProgramLock());
        gui = std::thread(
            [&]
            {
                m_pBus->SetHighPass(500.0f);
                done = true;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done.load());
        EXPECT_FALSE(m_pBus->IsHighPassOn());
    }
    gui.join();
    EXPECT_TRUE(m_pBus->IsHighPassOn());
}
