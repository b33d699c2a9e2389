// The four-lane forms of the channel's mix and output stages and of the saw's integrator input and step
// insertion against their scalar reference, and the channel rendered with either form.

#include "engine/voice/osc/vmOscChannelKernels.h"
#include "engine/core/services/vmAlignedFloats.h"
#include "engine/dsp/osc/vmBandlimitedImpulseTableMgr.h"
#include "engine/voice/osc/CVcoChannel.h"
#include "engine/voice/osc/vmOscBandlimitedSaw.h"

#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr int kFrames = 192;

vmAlignedFloats RandomBlock(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    vmAlignedFloats block = AllocateAlignedFloats(kFrames);
    for (int i = 0; i < kFrames; ++i)
        block[i] = value(random);
    return block;
}

void ExpectClose(const float* a, const float* b, int n, const char* what)
{
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(a[i], b[i], 1e-5f) << what << " sample " << i;
}
} // namespace

TEST(vmOscChannelKernels, FourLaneFormsMatchTheScalarOnes)
{
    std::mt19937 random(12);
    for (const int mixClass : {kOscMix, kOscMixAm, kOscMixRing, kOscMixNone})
    {
        const vmAlignedFloats source = RandomBlock(random);
        vmAlignedFloats scalar = RandomBlock(random);
        vmAlignedFloats lanes = AllocateAlignedFloats(kFrames);
        std::copy(scalar.get(), scalar.get() + kFrames, lanes.get());
        OscMixScalar(scalar.get(), source.get(), kFrames, mixClass, 0.2f, 0.004f);
        OscMixSse(lanes.get(), source.get(), kFrames, mixClass, 0.2f, 0.004f);
        ExpectClose(scalar.get(), lanes.get(), kFrames, "mix");
    }
    const vmOscOutputRamps ramps{0.1f, 0.003f, 0.9f, -0.004f, -0.5f, 0.001f};
    const vmAlignedFloats y = RandomBlock(random);
    vmAlignedFloats left[2] = {RandomBlock(random), AllocateAlignedFloats(kFrames)};
    vmAlignedFloats right[2] = {RandomBlock(random), AllocateAlignedFloats(kFrames)};
    std::copy(left[0].get(), left[0].get() + kFrames, left[1].get());
    std::copy(right[0].get(), right[0].get() + kFrames, right[1].get());
    OscOutputAddScalar(left[0].get(), right[0].get(), y.get(), kFrames, ramps);
    OscOutputAddSse(left[1].get(), right[1].get(), y.get(), kFrames, ramps);
    ExpectClose(left[0].get(), left[1].get(), kFrames, "left");
    ExpectClose(right[0].get(), right[1].get(), kFrames, "right");
    // The ramp reaches its target at the last sample.
    vmAlignedFloats zero = AllocateAlignedFloats(kFrames);
    vmAlignedFloats one = AllocateAlignedFloats(kFrames);
    std::fill(zero.get(), zero.get() + kFrames, 0.0f);
    std::fill(one.get(), one.get() + kFrames, 1.0f);
    OscOutputAddSse(zero.get(), zero.get(), one.get(), kFrames,
                    {0.0f, 1.0f / kFrames, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(zero[kFrames - 1], 1.0f, 1e-5f);
}

TEST(vmOscChannelKernels, ChannelSoundsTheSameWithEitherForm)
{
    std::vector<float> rendered[2];
    for (const bool sse : {false, true})
    {
        osctest::OscPlugIn synth;
        synth.Set(0, CVco::kWaveId, CVco::kWaveSaw);
        synth.Set(0, CVco::kMixTypeId, CVco::kMixAm);
        synth.Set(0, CVco::kMixDepthId, 0.6f);
        synth.Set(0, CVco::kPanId, 0.3f);
        for (int voice = 0; voice < 16; ++voice)
            synth.Osc(0).GetChannel(voice)->SetUseSse(sse);
        synth.NoteOn(60);
        synth.NoteOn(67);
        rendered[sse ? 1 : 0] = synth.RenderVoices(50).left;
    }
    ASSERT_EQ(rendered[0].size(), rendered[1].size());
    ExpectClose(rendered[0].data(), rendered[1].data(), static_cast<int>(rendered[0].size()), "channel");
}

// The saw's integrator input: the four-lane form gives the scalar form's samples bit for bit, and leaves the
// schedule and the slope as it does, wherever the slope changes (none, in the first or last lane of a group
// of four, twice in one group, in a tail shorter than four) and whatever the tick's length; without a change
// the form that does not read the schedule gives the same samples too, also for an all-zero step buffer.
TEST(vmOscChannelKernels, SawSlopeInputFourLaneMatchesScalarBitForBit)
{
    struct Case
    {
        int frames;
        std::vector<std::pair<int, float>> entries;
    };
    const Case cases[] = {
        {32, {}},
        {32, {{0, 0.02f}}},
        {32, {{3, 0.5f}, {4, -0.25f}}},
        {32, {{9, 0.1f}, {10, 0.2f}, {31, 0.3f}}},
        {30, {{28, 0.04f}, {29, -0.0f}}},
        {7, {{5, 1.0f}}},
        {44, {}},
        {7, {}},
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::vector<float> step(static_cast<std::size_t>(c.frames));
        for (float& v : step)
            v = value(random);
        std::vector<float> schedule[2] = {std::vector<float>(step.size()), {}};
        for (const auto& [at, slope] : c.entries)
            schedule[0][static_cast<std::size_t>(at)] = slope;
        schedule[1] = schedule[0];
        std::vector<float> out[2] = {std::vector<float>(step.size()), std::vector<float>(step.size())};
        const float scalarSlope = vmOscBandlimitedSaw::SlopeInputScalar(step.data(), schedule[0].data(),
                                                                        out[0].data(), c.frames, 0.01f);
        const float sseSlope = vmOscBandlimitedSaw::SlopeInputSse(step.data(), schedule[1].data(),
                                                                  out[1].data(), c.frames, 0.01f);
        EXPECT_EQ(out[1], out[0]);
        EXPECT_EQ(schedule[1], schedule[0]);
        EXPECT_EQ(sseSlope, scalarSlope);
        if (c.entries.empty())
        {
            std::vector<float> constant(step.size());
            vmOscBandlimitedSaw::SlopeInputConstantSse(step.data(), constant.data(), c.frames, 0.01f);
            EXPECT_EQ(constant, out[0]);
            // A null step buffer stands for an all-zero one.
            const std::vector<float> zeros(step.size());
            std::vector<float> emptySchedule(step.size());
            std::vector<float> expected(step.size());
            vmOscBandlimitedSaw::SlopeInputScalar(zeros.data(), emptySchedule.data(), expected.data(),
                                                  c.frames, 0.01f);
            vmOscBandlimitedSaw::SlopeInputConstantSse(nullptr, constant.data(), c.frames, 0.01f);
            EXPECT_EQ(constant, expected);
        }
    }
}

// The saw's step insertion: the four-lane form subtracts the same values bit for bit as the scalar form, at
// any alignment of the step in the buffer, for whole and partial (synced) steps, and touches only the 32
// samples the impulse covers.
TEST(vmOscChannelKernels, SawStepFourLaneMatchesScalarBitForBit)
{
    struct Case
    {
        int offset;
        int row;
        float scale;
    };
    const Case cases[] = {{0, 0, 1.0f}, {1, 128, 1.0f}, {2, 255, 0.37f}, {3, 17, -0.5f}, {13, 200, 1e-3f}};
    const auto impulses = std::make_unique<vmBandlimitedImpulseTableMgr>();
    constexpr int kTaps = vmBandlimitedImpulseTableMgr::kTaps;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " row " << c.row);
        std::vector<float> buffer(static_cast<std::size_t>(c.offset + kTaps + 8));
        for (float& v : buffer)
            v = value(random);
        std::vector<float> scalar = buffer;
        std::vector<float> sse = buffer;
        vmOscBandlimitedSaw::SubtractStepScalar(scalar.data() + c.offset, impulses->FloatRow(c.row), c.scale);
        vmOscBandlimitedSaw::SubtractStepSse(sse.data() + c.offset, impulses->FloatRow(c.row), c.scale);
        EXPECT_EQ(sse, scalar);
        const auto touched = [&](std::size_t i) { return sse[i] != buffer[i]; };
        EXPECT_FALSE(touched(static_cast<std::size_t>(c.offset + kTaps)));
        if (c.offset > 0)
        {
            EXPECT_FALSE(touched(static_cast<std::size_t>(c.offset - 1)));
        }
    }
}
