// Host calls from other threads against the audio thread: automation from a host thread never changes a
// parameter while a block renders. Meant for the ThreadSanitizer build as well, which reports any race.

#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/CModulationUnit.h"
#include "support/EffectTestSupport.h"
#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// What a module's DSP side keeps of a smoothed parameter: the value it heard last.
class DspSide : public CValueListener
{
public:
    void OnValue(int, float value) override
    {
        last = value;
        ++heard;
    }
    float last = 0.0f;
    long heard = 0;
};

class CPlugInThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own parameter comes after the instrument's: the descriptor announces it too, as it
        // announces every parameter a host may automate.
        CPlugInDescriptor descriptor = testsupport::TestDescriptor(true);
        descriptor.m_numParams += 1;
        plugin = std::make_unique<CPlugIn>(&testsupport::SilentHost, descriptor);
        auto* module = new enginetest::TestContainer(plugin.get(), 300, g_layoutAllParameters, "Osc");
        level = new CParameter(module, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 1, "Level", 0.0f, nullptr,
                               kSchedRate1Ms);
        ASSERT_EQ(level->GetKind(), PAR_KIND_SMOOTHED);
        level->AddValueListener(&dsp, 0);
        index = level->GetAutomatableIndex();
        ASSERT_GE(index, 0);
        plugin->resume();
    }

    void Render(int frames)
    {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(left);
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, frames);
    }

    DspSide dsp; // outlives the instance, which keeps it as a listener
    std::unique_ptr<CPlugIn> plugin;
    CParameter* level = nullptr;
    int index = -1;
};
} // namespace

TEST_F(CPlugInThreads, HostAutomationIsHandedToTheNextBlock)
{
    Render(64); // this thread renders: it stands for the host's audio thread
    std::thread host([&] { plugin->setParameter(index, 1.0f); });
    host.join();
    // Not applied outside a block, but read back as the host set it.
    EXPECT_EQ(level->GetValue(), 0.0f);
    EXPECT_EQ(plugin->getParameter(index), 1.0f);
    Render(64);
    EXPECT_EQ(level->GetValue(), 1.0f);
    // On the audio thread itself, between blocks, a change applies at once.
    plugin->setParameter(index, 0.5f);
    EXPECT_EQ(level->GetValue(), 0.5f);
}

// A host that resumes, suspends, changes the rate (suspended or not), automates and changes programs from its
// thread while the audio thread takes in events and renders. Under ThreadSanitizer: no race (resume used to
// clear the event ring under the audio thread's feet, the rate call to read the rate record a block wrote).
TEST_F(CPlugInThreads, HostResumesAndChangesRatesWhileEventsArrive)
{
    miditest::HostEvents notes;
    notes.Midi(0, 0x90, 60, 100).Midi(10, 0xB0, 1, 64).Midi(20, 0x80, 60, 0).Midi(30, 0xE0, 0, 70);
    vst::VstEvents* const events = notes.Get();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> left(128), right(128);
            float* outputs[2] = {left.data(), right.data()};
            while (!stop)
            {
                plugin->processEvents(events);
                plugin->processReplacing(nullptr, outputs, 128);
                ++blocks;
            }
        });
    const float rates[] = {48000.0f, 96000.0f, 44100.0f};
    for (int round = 0; round < 6; ++round)
    {
        const long seen = blocks.load();
        while (blocks.load() < seen + 5)
            std::this_thread::yield();
        plugin->suspend();
        plugin->setSampleRate(rates[round % 3]);
        plugin->resume();
        plugin->setParameter(index, static_cast<float>(round) / 10.0f);
        plugin->setSampleRate(rates[(round + 1) % 3]);
        if (round % 2 == 1)
            plugin->setProgram(round);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(plugin->GetSampleRateInfo().GetSampleRate(), rates[6 % 3]);
    EXPECT_EQ(plugin->getSampleRate(), rates[6 % 3]);
}

TEST_F(CPlugInThreads, HostAutomationAgainstRenderingOfASmoothedParameter)
{
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop)
                Render(441);
        });
    for (int i = 0; i < 2000; ++i)
        plugin->setParameter(index, static_cast<float>(i % 100) / 99.0f);
    plugin->setParameter(index, 0.25f);
    stop = true;
    audio.join();
    for (int block = 0; block < 10; ++block)
        Render(441);
    EXPECT_GT(dsp.heard, 0);
    EXPECT_FLOAT_EQ(dsp.last, 0.25f);
    EXPECT_FLOAT_EQ(level->GetValue(), 0.25f);
}

TEST_F(CPlugInThreads, FormantEditsFromAnotherThreadWhileRendering)
{
    // A held note sounds while the editor side moves the formant's vowels, Glide, Dry/Wet and a unit, links
    // the vowels and selects it anew.
    CEffectMgr& slot = *plugin->GetEffectSlot(0);
    effecttest::FeedingSource source(plugin.get(), &slot);
    CFormant& formant = *slot.GetFormant();
    slot.SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(CEffectMgr::kTypeFormant));
    CModulationUnit& unit = *formant.GetUnit(1);
    unit.SetParameterValue(CModulationUnit::kSource1Id, 1.0f); // "LFO 1"
    miditest::HostEvents note;
    note.Midi(0, 0x90, 60, 100);
    plugin->processEvents(note.Get());
    std::atomic<bool> stop{false};
    bool finite = true;
    std::thread audio(
        [&]
        {
            std::vector<float> left(441), right(441);
            float* outputs[2] = {left.data(), right.data()};
            while (!stop)
            {
                plugin->processReplacing(nullptr, outputs, 441);
                for (int i = 0; i < 441; ++i)
                    finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            }
        });
    CParameter& link = *formant.GetBuddyConnectorMgr()->GetAllButton();
    for (int i = 0; i < 400; ++i)
    {
        formant.SetParameterValue(CFormant::kVowelLId, static_cast<float>(i % 11) / 10.0f);
        formant.SetParameterValue(CFormant::kGlideId, static_cast<float>(i % 3) * 100.0f);
        formant.SetParameterValue(CFormant::kDryWetId, static_cast<float>(i % 5) / 4.0f);
        unit.SetParameterValue(CModulationUnit::kAmountId, static_cast<float>(i % 2));
        if (i % 50 == 0)
            link.SetValue(link.GetValue() > 0.5f ? 0.0f : 1.0f);
        if (i % 100 == 99)
        {
            slot.SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(CEffectMgr::kTypeNone));
            slot.SetParameterValue(CEffectMgr::kTypeId, static_cast<float>(CEffectMgr::kTypeFormant));
        }
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(finite);
    EXPECT_TRUE(formant.IsEnabled());
}
