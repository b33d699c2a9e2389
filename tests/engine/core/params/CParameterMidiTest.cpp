// Parameters and MIDI controllers: binding, learning through the controller dispatcher, the program
// parameters' virtual controllers, and the window position tracker.

#include "engine/core/events/CMidiControllerEventDispatcher.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CProgramParameter.h"
#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// A parameter built with a value list is shut out of MIDI learning, which the toggle test relies
// on.
const CValueTableRow kWaves[] = {{"Saw", "", 0}, {"Square", "", 1}, VALUE_TABLE_END};

// Gives each test a fresh instance with one container. The container and the dispatcher are plain
// pointers into that instance, so they are valid only while env lives.
class MidiParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = MakeInstance(false);
        container = new TestContainer(env.get(), 300);
        dispatcher = env->GetMidi()->GetControllerDispatcher();
    }

    // One controller message as the MIDI input hands it on, heard at the dispatcher's next tick.
    void SendController(int number, float value)
    {
        // This only notes the value. The parameters hear nothing until the tick delivers it, so
        // both calls are needed, in this order.
        dispatcher->SetControllerValue(number, value);
        dispatcher->Tick(kSchedRate10Ms);
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    TestContainer* container = nullptr;
    CMidiControllerEventDispatcher* dispatcher = nullptr;
};
} // namespace

TEST_F(MidiParameterTest, LearningBindsTheFirstValidControllerAndAppliesItsValue)
{
    auto* cutoff = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Cutoff", 20.0f);
    // Controller values are normalised and spread over this range: 0.5 gives 20 + 0.5 * 200 = 120.
    cutoff->SetRange(20.0f, 220.0f);
    RecordingControl control;
    // The control lives on the stack while the parameter lasts until the fixture is torn down, so
    // it must be detached before the test returns.
    cutoff->AddControl(&control);

    cutoff->ToggleMidiLearn();
    // Learning is held in the same field as the bound number, as a special value, so a parameter
    // cannot be learning and bound at once.
    EXPECT_EQ(cutoff->GetMidiController(), PAR_MIDI_LEARN);
    EXPECT_EQ(cutoff->GetControlState(), PAR_STATE_LEARNING);
    EXPECT_EQ(control.states.back(), PAR_STATE_LEARNING);

    struct Case
    {
        int controller;
        float value;
        int boundAfter;
        float valueAfter;
    };
    // The rows run against one parameter and build on each other: after row two it is bound to 7,
    // which is why controller 8 then leaves the value at 120.
    const Case cases[] = {
        {0, 0.9f, PAR_MIDI_LEARN, 20.0f}, // bank select is never learned
        {7, 0.5f, 7, 120.0f},             // learned, and the same message applied
        {8, 1.0f, 7, 120.0f},             // other controllers are not heard
        {7, 1.0f, 7, 220.0f},
        {7, 0.0f, 7, 20.0f},
    };
    for (const Case& c : cases)
    {
        SendController(c.controller, c.value);
        EXPECT_EQ(cutoff->GetMidiController(), c.boundAfter) << c.controller;
        EXPECT_FLOAT_EQ(cutoff->GetValue(), c.valueAfter) << c.controller;
    }
    // Looks through the whole history and not just the last state, as later messages can add
    // further states.
    EXPECT_NE(std::find(control.states.begin(), control.states.end(), PAR_STATE_SHOW_CONTROLLER),
              control.states.end());
    EXPECT_EQ(cutoff->GetControlState(), 1);

    // Numbers the dispatcher never delivers are refused as well.
    auto* other = new CParameter(container, PAR_STORE_PROGRAM, 0, 2, "Other", 0.0f);
    other->ToggleMidiLearn();
    // Calls the parameter directly, past the dispatcher, so its own check is what refuses these
    // numbers. It goes on learning until 135, the highest number allowed, arrives.
    for (int invalid : {136, 200, -1})
        other->OnController(invalid, 0.5f);
    EXPECT_EQ(other->GetMidiController(), PAR_MIDI_LEARN);
    other->OnController(135, 0.5f);
    EXPECT_EQ(other->GetMidiController(), 135);
    cutoff->RemoveControl(&control);
}

TEST_F(MidiParameterTest, ToggleUnbindsAndListsCannotLearn)
{
    auto* level = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Level", 0.0f);
    auto* wave = new CParameter(container, PAR_STORE_PROGRAM, 0, 2, "Wave", 0.0f, kWaves);
    level->SetValue(0.5f, 7, true, true); // binding through SetValue
    EXPECT_EQ(level->GetMidiController(), 7);
    // Binding enters the parameter in the dispatcher's list for that controller, and unbinding
    // must take it out again, or it would go on hearing messages.
    EXPECT_EQ(dispatcher->GetList(7)->GetCount(), 1);
    // On a bound parameter the toggle releases the controller instead of starting to learn.
    level->ToggleMidiLearn();
    EXPECT_EQ(level->GetMidiController(), PAR_MIDI_NONE);
    EXPECT_EQ(dispatcher->GetList(7)->GetCount(), 0);
    SendController(7, 1.0f);
    EXPECT_EQ(level->GetValue(), 0.5f);

    // The call is ignored for a list parameter: it neither learns nor binds.
    wave->ToggleMidiLearn();
    EXPECT_EQ(wave->GetMidiController(), PAR_MIDI_NONE);

    level->SetMidiController(0); // only 1..135
    EXPECT_EQ(level->GetMidiController(), PAR_MIDI_NONE);
    level->SetMidiController(74);
    EXPECT_EQ(level->GetMidiController(), 74);
    level->SetValue(0.2f, 200, true, true); // not a controller number: unbound
    EXPECT_EQ(level->GetMidiController(), PAR_MIDI_NONE);
    // Counts registrations over all controllers, so an entry left behind under 74 would show up
    // here.
    EXPECT_EQ(dispatcher->GetRegistrationCount(), 0);

    // Learning, then a plain value with "no controller": it leaves the every-controller slot too.
    level->ToggleMidiLearn();
    level->SetValue(0.3f, PAR_MIDI_NONE, true, true);
    EXPECT_EQ(dispatcher->GetRegistrationCount(), 0);

    level->SetMidiController(10);
    // Resetting covers the binding as well as the value: controller 10 is released and 0.3 goes
    // back to 0.
    level->ResetToDefault();
    EXPECT_EQ(level->GetMidiController(), PAR_MIDI_NONE);
    EXPECT_EQ(level->GetValue(), 0.0f);
    EXPECT_EQ(dispatcher->GetRegistrationCount(), 0);
}

TEST_F(MidiParameterTest, SeveralLearningParametersAllLearnFromOneMessage)
{
    CParameter* learners[3];
    for (int i = 0; i < 3; ++i)
    {
        learners[i] = new CParameter(container, PAR_STORE_PROGRAM, 0, i, "p", 0.0f);
        learners[i]->ToggleMidiLearn();
    }
    // Each learner binds itself while this one message is being delivered, which changes the
    // registrations the dispatcher is working through. None of the three may be skipped because an
    // earlier one moved.
    SendController(21, 0.25f);
    for (CParameter* learner : learners)
    {
        EXPECT_EQ(learner->GetMidiController(), 21);
        EXPECT_FLOAT_EQ(learner->GetValue(), 0.25f);
    }
}

TEST_F(MidiParameterTest, ADestroyedParameterLeavesTheDispatcher)
{
    // A container of its own, so it can be deleted in the middle of the test without touching the
    // fixture's.
    auto* bound = new TestContainer(env.get(), 301);
    auto* parameter = new CParameter(bound, PAR_STORE_PROGRAM, 0, 1, "Gone", 0.0f);
    parameter->SetMidiController(5);
    // The container takes its parameter along, and the parameter has to withdraw its registration
    // for controller 5, or the next message would call a destroyed object.
    delete bound;
    EXPECT_EQ(dispatcher->GetRegistrationCount(), 0);
    SendController(5, 1.0f); // nothing left to call
}

TEST_F(MidiParameterTest, ProgramParameterDrivesItsVirtualController)
{
    auto* par1 = new CProgramParameter(env.get(), 161);
    // MIDI controller numbers end at 127, so 128 cannot clash with one sent by a keyboard; the
    // dispatcher itself goes up to 135.
    par1->SetController(128);
    EXPECT_EQ(par1->GetController(), 128);
    // A refused number leaves the old controller in place, unlike SetValue on a plain parameter,
    // where a bad number unbinds.
    par1->SetController(0); // refused
    par1->SetController(136);
    EXPECT_EQ(par1->GetController(), 128);

    auto* follower = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Follower", 0.0f);
    follower->SetRange(0.0f, 10.0f);
    follower->SetMidiController(128);
    // The value travels from this parameter to the dispatcher under controller 128, and from there
    // to the follower at the tick. The follower spreads it over its own range: 0.5 * 10 = 5.
    par1->FindParameter(CProgramParameter::kValueId)->SetValue(0.5f);
    EXPECT_EQ(par1->GetValue(), 0.5f);
    // The pointer gives the current value directly, without a call.
    EXPECT_EQ(*par1->GetValuePtr(), 0.5f);
    EXPECT_EQ(follower->GetValue(), 0.0f); // heard at the next controller tick
    dispatcher->Tick(kSchedRate10Ms);
    EXPECT_FLOAT_EQ(follower->GetValue(), 5.0f);

    // "Param." is automatable and stored; "Midi Ctl" is neither; "Note" is stored.
    EXPECT_GE(par1->FindParameter(CProgramParameter::kValueId)->GetAutomatableIndex(), 0);
    EXPECT_EQ(par1->FindParameter(CProgramParameter::kControllerId)->GetStorageIndex(), -1);
    EXPECT_GE(par1->FindParameter(CProgramParameter::kNoteId)->GetStorageIndex(), 0);
    EXPECT_EQ(par1->FindParameter(CProgramParameter::kNoteId)->GetText(), "...");
    char text[PAR_DISPLAY_TEXT_SIZE];
    par1->FindParameter(CProgramParameter::kValueId)->GetDisplayText(text);
    EXPECT_STREQ(text, "50%");
}

TEST_F(MidiParameterTest, PositionTrackerKeepsWholeCoordinatesInTheGlobalSettings)
{
    auto* tracker = new CGuiPositionTracker(env.get(), container->MakeChildId(1));
    int x = 0, y = 0;
    tracker->GetPosition(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    // Coordinates may be negative, and both must come back as exact whole numbers after being held
    // as parameters.
    tracker->SetPosition(-150, 1999);
    tracker->GetPosition(x, y);
    EXPECT_EQ(x, -150);
    EXPECT_EQ(y, 1999);
    // Only x is out of range here.
    tracker->SetPosition(2001, 3);
    tracker->GetPosition(x, y);
    EXPECT_EQ(x, 20); // out of range: the default
    EXPECT_EQ(tracker->GetName(), "PosTrack");
    // Ids 0 and 1 are the two coordinates. They are stored with the global settings, so changing
    // the program does not bring another position, and the host gets no automation index for them.
    for (int id : {0, 1})
    {
        EXPECT_EQ(tracker->FindParameter(id)->GetStorageClass(), PAR_STORE_GLOBAL);
        EXPECT_GE(tracker->FindParameter(id)->GetStorageIndex(), 0);
        EXPECT_EQ(tracker->FindParameter(id)->GetAutomatableIndex(), -1);
    }
}

TEST_F(MidiParameterTest, ShowMidiIdsReachesTheControlsOfBoundParametersOnly)
{
    auto* bound = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Bound", 0.0f);
    auto* unbound = new CParameter(container, PAR_STORE_GLOBAL, 0, 2, "Unbound", 0.0f);
    RecordingControl boundControl, unboundControl;
    bound->AddControl(&boundControl);
    unbound->AddControl(&unboundControl);
    bound->SetMidiController(11);
    env->GetParamContainerMgr()->ShowMidiIds();
    // An assert, because back() on an empty vector is undefined.
    ASSERT_FALSE(boundControl.states.empty());
    EXPECT_EQ(boundControl.states.back(), PAR_STATE_SHOW_CONTROLLER);
    EXPECT_TRUE(unboundControl.states.empty());
    bound->RemoveControl(&boundControl);
    unbound->RemoveControl(&unboundControl);
}
