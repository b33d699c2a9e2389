// Host calls from other threads against the audio thread: automation from a host thread never changes a
// parameter while a block renders. Meant for the ThreadSanitizer build as well, which reports any race.

#include "engine/core/events/CScheduler.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/CValueListener.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/formant/CFormant.h"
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
    // The fields are plain, not atomic. The rendering test reads them only after joining the audio
    // thread, and deliveries from two threads without a lock would show up as a race.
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
    // A fatal assertion in here keeps gtest from running the test body, so no test goes on with an
    // unsmoothed parameter or with index -1.
    void SetUp() override
    {
        plugin = testsupport::MakePlugIn(true);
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

    // Members are destroyed in reverse order of declaration, so this one has to stay above the
    // plug-in.
    DspSide dsp; // outlives the instance, which keeps it as a listener
    std::unique_ptr<CPlugIn> plugin;
    CParameter* level = nullptr;
    int index = -1;
};
} // namespace

TEST_F(CPlugInThreads, HostAutomationWaitsForTheBlockInProgress)
{
    std::thread host;
    {
        // The test thread stands for a block in progress.
        wxCriticalSectionLocker block(plugin->GetProgramLock());
        // setParameter has to block on the program lock until the scope closes. The join comes
        // after that scope, since joining with the lock held would deadlock.
        host = std::thread([&] { plugin->setParameter(index, 1.0f); });
        // Gives the host thread time to reach the lock. If it starts late the check below still
        // passes, but proves less.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(level->GetValue(), 0.0f);
    }
    host.join();
    // GetValue gives the new value without a block having been rendered, so it does not wait for
    // the smoothing.
    EXPECT_EQ(level->GetValue(), 1.0f);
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
    // Sweeps from 0/99 to 99/99 twenty times. The final 0.25 is no multiple of 1/99, so the DSP
    // side cannot hold it by chance from the sweep.
    for (int i = 0; i < 2000; ++i)
        plugin->setParameter(index, static_cast<float>(i % 100) / 99.0f);
    plugin->setParameter(index, 0.25f);
    stop = true;
    // The join comes before the test thread renders, so two threads never render this instance at
    // once.
    audio.join();
    // The smoothed value reaches the listener over several ticks; these 4410 frames give it time
    // to arrive at the target.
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
    // Written by the audio thread alone and read after the join, so it needs no atomic. Once a
    // sample is NaN or infinite it stays false.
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
    // The edits have periods of 11, 3, 5 and 2 steps, so a combination of values returns only
    // after 330 steps.
    for (int i = 0; i < 400; ++i)
    {
        formant.SetParameterValue(CFormant::kVowelLId, static_cast<float>(i % 11) / 10.0f);
        formant.SetParameterValue(CFormant::kGlideId, static_cast<float>(i % 3) * 100.0f);
        formant.SetParameterValue(CFormant::kDryWetId, static_cast<float>(i % 5) / 4.0f);
        unit.SetParameterValue(CModulationUnit::kAmountId, static_cast<float>(i % 2));
        // Toggles eight times, at 0, 50 and so on up to 350. Starting from the button's current
        // value makes each one a real change, whatever the edits before did to the link.
        if (i % 50 == 0)
            link.SetValue(link.GetValue() > 0.5f ? 0.0f : 1.0f);
        // The formant and unit references are used again after this, so both objects must survive
        // being deselected. The last pass, at 399, ends on the formant, which is why it must be
        // enabled at the end.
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
