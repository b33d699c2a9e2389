// The effect slots on a bare environment: a test source switches the slot on and its output goes to a
// capture block.

#include "engine/effects/CEffectMgr.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/reverb/CReverb.h"
#include "support/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

using effecttest::Noise;
using effecttest::SlotFixture;
using effecttest::Stereo;

namespace
{
// The right channel stays at zero, and `at` must be less than `frames`.
Stereo Impulse(int frames, int at = 0, float level = 1.0f)
{
    Stereo s(frames);
    s.left[at] = level;
    return s;
}

// The comparison is exact, so the faintest tail counts as sound. A NaN also makes the result
// false, because it compares unequal to 0.
bool AllZero(const Stereo& s)
{
    for (int i = 0; i < s.Frames(); ++i)
    {
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return false;
    }
    return true;
}
} // namespace

TEST(CEffectMgr, NoEffectCopiesTheInputBitExactlyAndAnUnreachedSlotAddsNothing)
{
    SlotFixture reached;
    EXPECT_TRUE(reached.slot->IsOn());
    const Stereo input = Noise(4800, 3.0f);
    // No type has been set yet, so this also shows that a fresh slot starts out without an effect.
    const Stereo output = reached.Render(input);
    for (int i = 0; i < input.Frames(); ++i)
    {
        ASSERT_EQ(output.left[i], input.left[i]) << i;
        ASSERT_EQ(output.right[i], input.right[i]) << i;
    }

    // Whatever its type, a slot no source reaches stays silent, and its effects stay disabled.
    SlotFixture unreached(48000.0f, false);
    EXPECT_FALSE(unreached.slot->IsOn());
    for (int type : {CEffectMgr::kTypeNone, CEffectMgr::kTypeEcho, CEffectMgr::kTypeReverb})
    {
        unreached.SetType(type);
        EXPECT_TRUE(AllZero(unreached.Render(input))) << type;
    }
    // The loop ended with the reverb selected, so it would be enabled here if the type alone
    // decided. The slot must also be reached by a source.
    EXPECT_FALSE(unreached.slot->GetEcho()->IsEnabled());
    EXPECT_FALSE(unreached.slot->GetReverb()->IsEnabled());
    // Its note hooks do not reach the effect either: a frozen reverb stays frozen through all notes off.
    unreached.slot->GetReverb()->SetParameterValue(CReverb::kModeId, 0.5f);
    // The call still reports success. The mode serves as the probe: a reset would put the reverb
    // back from Freeze to Reverb, as selecting it does in a slot that is on.
    EXPECT_TRUE(unreached.slot->AllNotesOff());
    EXPECT_EQ(unreached.slot->GetReverb()->GetMode(), CReverb::EMode::Freeze);
}

TEST(CEffectMgr, TypesNotBuiltYetPassTheInputThrough)
{
    SlotFixture f;
    const Stereo input = Noise(960, 1.0f);
    for (int type : {CEffectMgr::kTypePhaser, CEffectMgr::kTypeChorus, CEffectMgr::kTypeFilter,
                     CEffectMgr::kTypeFormant})
    {
        // Types that have an effect behave differently, so the checks below apply only where
        // FindEffect() returns null.
        if (f.slot->FindEffect(type) != nullptr)
            continue; // built in this configuration
        f.SetType(type);
        EXPECT_EQ(f.slot->GetTypeParameter()->GetValue(), static_cast<float>(type)); // the value is kept
        // With no current effect the slot copies its input, just as it does for kTypeNone.
        EXPECT_EQ(f.slot->GetCurrentEffect(), nullptr);
        const Stereo output = f.Render(input);
        EXPECT_EQ(output.left, std::vector<float>(input.left.begin(), input.left.end())) << type;
    }
}

TEST(CEffectMgr, SelectingResetsTheOldAndTheNewEffectButTheSameTypeAgainResetsNothing)
{
    SlotFixture f;
    CEchoeStereoEffect& echo = *f.slot->GetEcho();
    echo.SetParameterValue(CEchoeStereoEffect::kDelayLeftId, 100.0f); // 4800 samples
    f.SetType(CEffectMgr::kTypeEcho);
    EXPECT_TRUE(echo.IsEnabled());
    EXPECT_EQ(f.slot->GetCurrentType(), CEffectMgr::kTypeEcho);
    f.Settle();

    // An impulse goes into the line; choosing the echo again keeps it there.
    f.Render(Impulse(2400));
    f.SetType(CEffectMgr::kTypeEcho);
    EXPECT_FALSE(AllZero(f.RenderSilence(4800)));

    // Another type: the echo is disabled and cleared, the reverb enabled and cleared (a freeze ends).
    f.Render(Impulse(2400));
    CReverb& reverb = *f.slot->GetReverb();
    // The freeze is set before the reverb is selected, so finding it gone afterwards shows that
    // the newly chosen effect is reset too, not just the one left behind.
    reverb.SetParameterValue(CReverb::kModeId, 0.5f);
    f.SetType(CEffectMgr::kTypeReverb);
    EXPECT_FALSE(echo.IsEnabled());
    EXPECT_TRUE(reverb.IsEnabled());
    EXPECT_EQ(reverb.GetMode(), CReverb::EMode::Reverb);
    EXPECT_FALSE(echo.GetLinePair().AreLinesEnabled());
    // Back to the echo: its lines start silent.
    f.SetType(CEffectMgr::kTypeEcho);
    // An impulse left in the lines would have to come out well within 9600 samples, twice the
    // delay.
    EXPECT_TRUE(AllZero(f.RenderSilence(9600)));
}

TEST(CEffectMgr, OutputMovesEveryEffectOfTheSlot)
{
    SlotFixture f;
    // `second` and `targets` are declared after the fixture, so they are destroyed before the slot
    // that has been connected to them. That is why the last line of the test connects the
    // fixture's own targets again.
    CSignalFlowComponent second(f.env.get(), SFC_TYPE_DRAIN, "");
    COutputTargetList targets;
    targets.Add(0, f.capture.get(), 0, 1.0f);
    // The 5 is a key and not a position: it matches the choice with value 5 in the list below, and
    // the output parameter selects the target by it.
    targets.Add(5, &second, 0, 1.0f);
    f.slot->ConnectOutputs(&targets);
    CParamOptionList choices;
    choices.Add(0, "First", "");
    choices.Add(5, "Second", "");
    f.slot->GetOutputParameter()->SetValueList(choices, false);
    f.slot->GetOutputParameter()->SetValue(5.0f, PAR_MIDI_KEEP, true, true);
    ASSERT_EQ(f.slot->GetOutputBlock(), second.GetInputBlock(0));
    // The slot has no type selected, so effects that are not in use must be moved as well;
    // otherwise one chosen later would still write to the old block.
    for (CEffect* effect : f.slot->GetEffects())
        EXPECT_EQ(effect->GetOutputBlock(), second.GetInputBlock(0)) << effect->GetName();
    f.slot->ConnectOutputs(&f.targets); // before `second` and `targets` go
}

TEST(CEffectMgr, ClosingAnEffectWindowByHandSetsWindowBackToZero)
{
    SlotFixture f;
    f.slot->GetWindowParameter()->SetValue(1.0f);
    // The argument tells whether the user closed the window. When the program closes it, the
    // parameter must keep its 1; only a close by hand may set it to 0.
    f.slot->GetReverb()->OnWindowClose(false);
    EXPECT_EQ(f.slot->GetWindowParameter()->GetValue(), 1.0f);
    f.slot->GetReverb()->OnWindowClose(true);
    EXPECT_EQ(f.slot->GetWindowParameter()->GetValue(), 0.0f);
    // The window state is stored globally and not as part of a program.
    EXPECT_EQ(f.slot->GetWindowParameter()->GetStorageClass(), PAR_STORE_GLOBAL);
}

TEST(CEffectMgr, DataFilesRoundTripAndAnotherEffectsFileChangesNothing)
{
    SlotFixture f;
    // The cast is to a reference, so an environment with another kind of UI throws here instead of
    // giving a null pointer.
    auto& ui = dynamic_cast<vmHeadlessUi&>(f.env->GetUi());
    const std::string path = testing::TempDir() + "/echo-data.vmd";
    CEchoeStereoEffect& echo = *f.slot->GetEcho();
    CReverb& reverb = *f.slot->GetReverb();

    echo.SetParameterValue(CEchoeStereoEffect::kDelayLeftId, 1234.0f);
    echo.SetParameterValue(CEchoeStereoEffect::kSyncRightId, 7.0f);
    echo.SetParameterValue(CEchoeStereoEffect::kFeedbackId, 0.125f);
    // The commands ask the UI for a file, so the answer has to be in place before each of them
    // runs.
    ui.SetNextFileChoice(path);
    EXPECT_EQ(echo.OnEvent(0, CEffect::kCommandWrite, nullptr), 1);

    // All three values are changed after writing, so finding the first ones again proves that they
    // came from the file.
    echo.SetParameterValue(CEchoeStereoEffect::kDelayLeftId, 10.0f);
    echo.SetParameterValue(CEchoeStereoEffect::kSyncRightId, 0.0f);
    echo.SetParameterValue(CEchoeStereoEffect::kFeedbackId, 0.9f);
    ui.SetNextFileChoice(path);
    EXPECT_EQ(echo.OnEvent(0, CEffect::kCommandRead, nullptr), 1);
    EXPECT_EQ(echo.FindParameter(CEchoeStereoEffect::kDelayLeftId)->GetValue(), 1234.0f);
    EXPECT_EQ(echo.FindParameter(CEchoeStereoEffect::kSyncRightId)->GetValue(), 7.0f);
    EXPECT_EQ(echo.FindParameter(CEchoeStereoEffect::kFeedbackId)->GetValue(), 0.125f);

    // The count is taken before the refused read, to show that it raises exactly one message.
    const int messages = ui.GetMessageCount();
    reverb.SetParameterValue(CReverb::kDurationId, 3.0f);
    ui.SetNextFileChoice(path);
    reverb.OnEvent(0, CEffect::kCommandRead, nullptr);
    EXPECT_EQ(ui.GetMessageCount(), messages + 1);
    EXPECT_EQ(ui.GetLastMessage(), "Effect Manager Error: Data not suitable for this effect");
    // The echo file carries ids 1..9, which the reverb has too ("Predelay" is 4, the echo's feedback).
    EXPECT_EQ(reverb.FindParameter(CReverb::kDurationId)->GetValue(), 3.0f);
    // 50 is the predelay's untouched default. If ids alone decided, the echo's feedback of 0.125
    // would have landed here under id 4, so the file must be matched to the effect before any
    // value is applied.
    EXPECT_EQ(reverb.FindParameter(CReverb::kPredelayId)->GetValue(), 50.0f);
}
