// The effect slots inside the plug-in: routing between the slots, all notes off reaching a selected
// effect from inside a block, and selection changes from another thread while blocks render.

#include "engine/effects/CEffectMgr.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/reverb/CReverb.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/osc/CVco.h"
#include "engine/voice/vmOutputBus.h"

#include "support/EffectTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

TEST(CPlugInEffectSlots, SlotsRouteIntoLaterSlotsAndTheOutputBus)
{
    auto plugin = testsupport::MakePlugIn();
    // The factory program sends oscillator 1 through filter 1 into slot 1; send it straight to the output, so
    // that nothing reaches the slots.
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOutputId, CVco::kOutputBus);
    CEffectMgr* slots[3] = {plugin->GetEffectSlot(0), plugin->GetEffectSlot(1), plugin->GetEffectSlot(2)};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(slots[i], nullptr);
        EXPECT_EQ(slots[i]->GetId(), 151 + i);
        EXPECT_FALSE(slots[i]->IsOn());
    }
    // Slot 1 at "Effect 3" (id 2): slot 3 is reached through it, slot 2 is not.
    effecttest::FeedingSource source(plugin.get(), slots[0]);
    slots[0]->GetOutputParameter()->SetValue(2.0f);
    EXPECT_TRUE(slots[0]->IsOn());
    EXPECT_FALSE(slots[1]->IsOn());
    EXPECT_TRUE(slots[2]->IsOn());
    EXPECT_EQ(slots[0]->GetOutputBlock(), slots[2]->GetInputBlock(0));
    EXPECT_EQ(slots[2]->GetOutputBlock(), plugin->GetOutputBus()->GetInputBlock(0));
    for (CEffect* effect : slots[0]->GetEffects())
        EXPECT_EQ(effect->GetOutputBlock(), slots[2]->GetInputBlock(0));
}

TEST(CPlugInEffectSlots, AllNotesOffInsideABlockResetsTheSelectedEffectWithoutDeadlock)
{
    // Controller 123 arrives in the block, which holds the program lock; the reverb's reset takes it
    // again on the same thread.
    auto plugin = testsupport::MakePlugIn();
    plugin->resume();
    effecttest::FeedingSource source(plugin.get(), plugin->GetEffectSlot(0));
    CEffectMgr& slot = *plugin->GetEffectSlot(0);
    slot.GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeReverb));
    CReverb& reverb = *slot.GetReverb();
    reverb.SetParameterValue(CReverb::kModeId, 0.5f);
    ASSERT_EQ(reverb.GetMode(), CReverb::EMode::Freeze);

    miditest::HostEvents events;
    events.Midi(100, 0xB0, 123, 0);
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processEvents(events.Get());
    plugin->processReplacing(nullptr, outputs, 512);
    EXPECT_EQ(reverb.GetMode(), CReverb::EMode::Reverb);
}

TEST(CPlugInEffectSlots, TypeChangesFromAnotherThreadWhileRendering)
{
    auto plugin = testsupport::MakePlugIn();
    plugin->resume();
    effecttest::FeedingSource source(plugin.get(), plugin->GetEffectSlot(0));
    CEffectMgr& slot = *plugin->GetEffectSlot(0);
    slot.GetEcho()->SetParameterValue(CEchoeStereoEffect::kDelayLeftId, 1.0f);

    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            const int types[] = {CEffectMgr::kTypeEcho, CEffectMgr::kTypeReverb, CEffectMgr::kTypeNone,
                                 CEffectMgr::kTypeEcho};
            for (int i = 0; i < 1000; ++i)
                slot.GetTypeParameter()->SetValue(static_cast<float>(types[i % 4]));
            done = true;
        });
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    int blocks = 0;
    bool finite = true;
    while (!done || blocks < 10)
    {
        plugin->processReplacing(nullptr, outputs, 256);
        for (int i = 0; i < 256; ++i)
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
        ++blocks;
    }
    editor.join();
    EXPECT_TRUE(finite);
    EXPECT_EQ(slot.GetCurrentType(), CEffectMgr::kTypeEcho); // the last one chosen
    EXPECT_TRUE(slot.GetEcho()->IsEnabled());
    EXPECT_FALSE(slot.GetReverb()->IsEnabled());
}
