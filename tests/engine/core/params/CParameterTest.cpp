// Parameters: normalised conversions, range errors, lists with map-to rows, smoothing, display texts,
// controls and the program's dirty mark.

#include "engine/core/params/CParameter.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/events/CScheduler.h"
#include "platform/vst/AEffEditor.h"
#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace enginetest;

namespace
{
// Pairs of host position and share of the range, joined by straight lines. 0.75 lies halfway
// between the last two points, so its share is (0.25 + 1) / 2 = 0.625.
const CCurvePoint kSquarish[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}, {PAR_CURVE_END, PAR_CURVE_END}};

// The ordinary entries Off, Low and High sit at positions 0, 1 and 2 with the values 0, 17 and 18.
// An old stored 1 now means 0.
const CValueTableRow kModes[] = {{"Off", "", 0},   {"SEPARATOR", "", 0}, {"Low", "", 17},
                                 {"High", "", 18}, {"MAP_TO", "0", 1},   VALUE_TABLE_END};

// Gives each test its own instance and a container that records, in its changes list, the id and
// value of what its parameters report.
class ParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = MakeInstance();
        container = new TestContainer(env.get(), 300, g_layoutAllParameters, "Osc");
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    TestContainer* container = nullptr; // deleted by the container manager
};
} // namespace

TEST_F(ParameterTest, NormalisedRoundTripsWithCurvesAndExactEnds)
{
    struct Case
    {
        float minimum;
        float maximum;
        bool integer;
        const CCurvePoint* curve;
        float normalised;
        float value;
    };
    // A straight range gives minimum + position * width: 20 + 0.5 * 19980 = 10010. Integer ranges
    // round to the nearest whole number, so 0.249 of 10 is 2 and 0.251 is 3.
    const Case cases[] = {
        {0.0f, 1.0f, false, nullptr, 0.25f, 0.25f},     {20.0f, 20000.0f, false, nullptr, 0.5f, 10010.0f},
        {0.1f, 0.7f, false, nullptr, 1.0f, 0.7f},       {0.1f, 0.7f, false, nullptr, 0.0f, 0.1f},
        {-2000.0f, 2000.0f, true, nullptr, 0.5f, 0.0f}, {0.0f, 135.0f, true, nullptr, 1.0f, 135.0f},
        {0.0f, 135.0f, true, nullptr, 0.0f, 0.0f},      {0.0f, 10.0f, true, nullptr, 0.249f, 2.0f},
        {0.0f, 10.0f, true, nullptr, 0.251f, 3.0f},     {0.0f, 100.0f, false, kSquarish, 0.5f, 25.0f},
        {0.0f, 100.0f, false, kSquarish, 0.75f, 62.5f}, {0.0f, 100.0f, false, kSquarish, 1.0f, 100.0f},
    };
    int id = 0;
    for (const Case& c : cases)
    {
        // Without a container the parameter is registered nowhere, so it can live on the stack for
        // one round of the loop.
        CParameter parameter(nullptr, PAR_STORE_PROGRAM, 0, id++, "p", c.minimum);
        if (c.integer)
            parameter.SetIntegerRange(c.minimum, c.maximum);
        else
            parameter.SetRange(c.minimum, c.maximum);
        parameter.SetCurve(c.curve);
        EXPECT_FLOAT_EQ(parameter.NormalisedToValue(c.normalised), c.value) << c.minimum << ".." << c.maximum;
        parameter.SetNormalisedValue(c.normalised);
        // An end that missed by a single float step would fall outside the range and be replaced
        // by the default, which is why 0.1 to 0.7 is tried at both ends.
        EXPECT_FALSE(parameter.HasRangeError()) << c.minimum << ".." << c.maximum << " at " << c.normalised;
        // Rounding loses the exact position, for example 0.249 becomes 2 and reads back as 0.2, so
        // integer ranges are left out of the round trip.
        if (!c.integer)
        {
            EXPECT_NEAR(parameter.GetNormalisedValue(), c.normalised, 1e-6f);
        }
        // The host's ends always land exactly on the range's ends.
        EXPECT_EQ(parameter.NormalisedToValue(1.0f), c.maximum);
        EXPECT_EQ(parameter.NormalisedToValue(0.0f), c.minimum);
    }
}

TEST_F(ParameterTest, HostileNormalisedValuesTakeTheRangeErrorPath)
{
    CParameter* level = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Level", 0.5f);
    CParameter* steps = new CParameter(container, PAR_STORE_PROGRAM, 0, 2, "Steps", 3.0f);
    steps->SetIntegerRange(0.0f, 10.0f);
    CParameter* mode = new CParameter(container, PAR_STORE_PROGRAM, 0, 3, "Mode", 17.0f, kModes);
    CParameter* flat = new CParameter(container, PAR_STORE_PROGRAM, 0, 4, "Flat", 5.0f);
    flat->SetRange(5.0f, 5.0f); // a degenerate range must not divide by zero
    for (CParameter* parameter : {level, steps, mode, flat})
    {
        // 3e38 is itself finite, but spread over the width of 10 in steps it passes the largest
        // float. The check therefore has to hold for the scaled result as well as for the input.
        for (float hostile : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3e38f})
        {
            // With a width of 0 a finite position gives 5 + position * 0 = 5, which is valid.
            // Infinity or NAN times 0 is NAN and must still be refused.
            if (parameter == flat && std::isfinite(hostile))
                continue; // every finite position of a one-value range is that value
            parameter->SetValue(0.0f); // something other than the default first
            parameter->SetNormalisedValue(hostile);
            EXPECT_TRUE(parameter->HasRangeError()) << parameter->GetName() << " " << hostile;
            EXPECT_EQ(parameter->GetValue(), parameter->GetDefault())
                << parameter->GetName() << " " << hostile;
        }
        EXPECT_TRUE(std::isfinite(parameter->GetNormalisedValue())) << parameter->GetName();
    }
    // With equal ends the position would be 0 / 0, so it is reported as 0.
    EXPECT_EQ(flat->GetNormalisedValue(), 0.0f);
    flat->SetNormalisedValue(0.5f);
    EXPECT_FALSE(flat->HasRangeError());
    EXPECT_EQ(flat->GetValue(), 5.0f);
}

TEST_F(ParameterTest, OutOfRangeValueGivesTheDefaultTheFlagAndTheLogLine)
{
    CParameter* cutoff = new CParameter(container, PAR_STORE_PROGRAM, 0, 7, "Cutoff", 0.25f);
    // A parameter starts with the range 0 to 1, so 2 is refused. The value falls back to the
    // default, and the refused number is kept apart for GetRejectedValue.
    cutoff->SetValue(2.0f);
    EXPECT_TRUE(cutoff->HasRangeError());
    EXPECT_EQ(cutoff->GetRejectedValue(), 2.0f);
    EXPECT_EQ(cutoff->GetValue(), 0.25f);
    // The module is told the default that took effect, not the 2 that was asked for.
    EXPECT_EQ(container->changes.back(), std::make_pair(7, 0.25f));
    EXPECT_NE(
        CurrentLog(*env).find(
            "CParameter(Cutoff)::SetValue(2.000000) Range Error: min=0.000000, max=1.000000, type=0)\n"),
        std::string::npos);
    cutoff->SetValue(1.0f); // both ends belong to the range
    // The flag describes the latest SetValue only, so a good value clears it.
    EXPECT_FALSE(cutoff->HasRangeError());
    EXPECT_EQ(cutoff->GetValue(), 1.0f);
}

TEST_F(ParameterTest, ListValuesAreMappedAndChecked)
{
    CParameter* mode = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Mode", 17.0f, kModes);
    EXPECT_TRUE(mode->IsLearnExcluded());
    struct Case
    {
        float set;
        float stored;
        bool error;
    };
    // The fraction is cut off, not rounded, so 18.7 is 18. Mapping comes before the check, which
    // lets the old value 1 pass as 0. The unlisted 5 gives the default, and so does -1, although
    // separators carry that id. 2e9 still fits a 32-bit int but 3e9 does not, so it has to be
    // refused without relying on that conversion.
    const Case cases[] = {{1.0f, 0.0f, false}, {18.0f, 18.0f, false}, {18.7f, 18.0f, false},
                          {5.0f, 17.0f, true}, {-1.0f, 17.0f, true},  {0.0f, 0.0f, false},
                          {2e9f, 17.0f, true}, {3e9f, 17.0f, true}};
    for (const Case& c : cases)
    {
        mode->SetValue(c.set);
        EXPECT_EQ(mode->GetValue(), c.stored) << c.set;
        EXPECT_EQ(mode->HasRangeError(), c.error) << c.set;
    }
    // The line reports the untouched range 0 to 1, but a list value is judged by the list alone:
    // 18 was accepted above.
    EXPECT_NE(CurrentLog(*env).find("CParameter(Mode)::SetValue(5.000000) Range Error: min=0.000000, "
                                    "max=1.000000, type=2)"),
              std::string::npos);
}

TEST_F(ParameterTest, ListPositionsAreTheHostsValuesOnlyWithAnEditor)
{
    CParameter* mode = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Mode", 0.0f, kModes);
    mode->SetValue(18.0f);
    // Without an editor a list is seen through its range, like an integer parameter.
    EXPECT_EQ(mode->GetNormalisedValue(), 18.0f);

    env->SetEditor(new AEffEditor(env.get()));
    EXPECT_EQ(mode->GetNormalisedValue(), 2.0f); // third ordinary entry
    struct Case
    {
        float normalised;
        float value;
    };
    // Positions are rounded to the nearest entry: 1.4 is entry 1 and 1.6 is entry 2. Positions 7
    // and -3 match no entry, and unlike in SetValueList they are not clamped to the nearest one.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{1.0f, 17.0f}, Case{1.6f, 18.0f}, Case{1.4f, 17.0f},
                          Case{2.0f, 18.0f}, Case{7.0f, 0.0f}, Case{-3.0f, 0.0f}})
    {
        // Starts away from the default 0, so that falling back to it can be seen.
        mode->SetValue(17.0f);
        mode->SetNormalisedValue(c.normalised);
        EXPECT_EQ(mode->GetValue(), c.value) << c.normalised; // no such position: the default
    }
    char text[PAR_DISPLAY_TEXT_SIZE];
    // Takes a position, not a value: 1 is "Low", whose value is 17.
    mode->SetListIndex(1);
    mode->GetDisplayText(text);
    EXPECT_STREQ(text, "Low");
    mode->SelectNextListEntry();
    EXPECT_EQ(mode->GetValue(), 18.0f);
    // High is the last ordinary entry, so the step passes the map-to row and wraps to Off.
    mode->SelectNextListEntry();
    EXPECT_EQ(mode->GetValue(), 0.0f);
}

TEST_F(ParameterTest, SmoothingReachesTheTargetInTwentySteps)
{
    CParameter* gain =
        new CParameter(container, PAR_STORE_PROGRAM, 0, 4, "Gain", 0.0f, FormatPercent, kSchedRate1Ms);
    // The tick rate given last in the constructor is what makes the parameter a smoothed one, and
    // GetListCode hands the same rate back.
    EXPECT_EQ(gain->GetKind(), PAR_KIND_SMOOTHED);
    EXPECT_EQ(gain->GetListCode(), kSchedRate1Ms);
    RecordingListener listener;
    // The listener gets its 9 back with each value, so one object could listen to several
    // parameters and tell them apart.
    gain->AddValueListener(&listener, 9);

    gain->SetValue(1.0f);
    EXPECT_TRUE(listener.values.empty()); // the DSP side hears the ramp, not the jump
    EXPECT_EQ(container->changes.back(), std::make_pair(4, 1.0f)); // the module hears the target at once
    // GetValue already answers with the target, while GetCurrentValue follows the ramp and has not
    // moved before the first tick.
    EXPECT_EQ(gain->GetValue(), 1.0f);
    EXPECT_EQ(gain->GetCurrentValue(), 0.0f);
    // Runs four ticks more than the ramp needs, to show that a finished ramp stays silent.
    for (int tick = 0; tick < 25; ++tick)
        gain->Tick(kSchedRate1Ms);
    ASSERT_EQ(listener.values.size(), 21u);
    // A jump of 1 in twenty steps is 0.05 a tick. Repeated adding gathers rounding errors, so
    // these values are compared loosely; the extra call after them delivers the exact target.
    for (int step = 0; step < 20; ++step)
    {
        EXPECT_EQ(listener.values[step].first, 9);
        EXPECT_NEAR(listener.values[step].second, 0.05f * (step + 1), 1e-5f) << step;
    }
    EXPECT_EQ(listener.values[20].second, 1.0f); // exactly the target on the 21st
    // -1 means that no ramp is running.
    EXPECT_EQ(gain->GetStepsRemaining(), -1);

    // A new value during a ramp restarts it from where the ramp stands.
    listener.values.clear();
    // Ten of twenty steps down from 1 leave the ramp at 0.5. The new ramp covers the remaining 0.5
    // in twenty steps of 0.025, so its first tick gives 0.525.
    gain->SetValue(0.0f);
    for (int tick = 0; tick < 10; ++tick)
        gain->Tick(kSchedRate1Ms);
    gain->SetValue(1.0f);
    gain->Tick(kSchedRate1Ms);
    EXPECT_NEAR(listener.values.back().second, 0.5f + 0.5f / 20, 1e-5f);

    // Plain parameters tell their listeners at once, with id 0 for those registered with a negative id.
    CParameter* plain =
        new CParameter(container, PAR_STORE_PROGRAM, 0, 5, "Plain", 0.0f, nullptr, kSchedRateNone);
    // With no tick rate there is no ramp, and SetValue reaches the listener without a tick.
    EXPECT_EQ(plain->GetKind(), PAR_KIND_FLOAT);
    RecordingListener any;
    plain->AddValueListener(&any, -1);
    plain->SetValue(0.75f);
    ASSERT_EQ(any.values.size(), 1u);
    EXPECT_EQ(any.values[0], std::make_pair(0, 0.75f));
}

TEST_F(ParameterTest, MixParameterKeepsTheDryFactor)
{
    CParameterMix* mix =
        new CParameterMix(container, PAR_STORE_PROGRAM, 0, 6, "Mix", 0.0f, nullptr, kSchedRate1Ms);
    mix->SetValue(0.8f);
    // Runs 21 ticks, counting 0 and 20, because the last one sets the exact target. The dry factor
    // is then 1 - 0.8 = 0.2.
    for (int tick = 0; tick <= 20; ++tick)
        mix->Tick(kSchedRate1Ms);
    EXPECT_FLOAT_EQ(mix->GetDryFactor(), 0.2f);
}

TEST_F(ParameterTest, DisplayTexts)
{
    struct Case
    {
        ParamFormatter formatter;
        float value;
        const char* text;
    };
    // The less obvious rows: FormatInt cuts 7.9 to 7 and shows NAN as 0, since converting NAN to
    // an integer is undefined. FormatOnOff needs more than 0.5 for "on". FormatMs and
    // FormatSeconds drop the decimal for the larger values, and FormatDegrees is centred, with 0.5
    // as 0 and 1 as 180. A tempo of 59 is shown as "MIDI" and not as a number.
    const Case cases[] = {
        {nullptr, 0.5f, "0.500"},
        {FormatInt, 7.9f, "7"},
        {FormatInt, NAN, "0"},
        {FormatPercent, 0.5f, "50%"},
        {FormatPercentOrOff, 0.0f, "off"},
        {FormatPercentOrOff, 0.25f, "25%"},
        {FormatOnOff, 0.6f, "on"},
        {FormatOnOff, 0.5f, "off"},
        {FormatHz, 2.5f, "2.500Hz"},
        {FormatMs, 150.0f, "150ms"},
        {FormatMs, 12.34f, "12.3ms"},
        {FormatSeconds, 4.25f, "4.2s"},
        {FormatSeconds, 12.0f, "12s"},
        {FormatDegrees, 0.5f, "0"},
        {FormatDegrees, 1.0f, "180"},
        {FormatTempo, 120.0f, "120bpm"},
        {FormatTempo, 59.0f, "MIDI"},
    };
    for (const Case& c : cases)
    {
        CParameter parameter(nullptr, PAR_STORE_PROGRAM, 0, 0, "p", c.value, c.formatter);
        // Widened because values such as 150 or -12345 lie outside the 0 to 1 that a parameter
        // starts with.
        parameter.SetRange(-1e9f, 1e9f);
        char text[PAR_DISPLAY_TEXT_SIZE];
        // The filler makes a missing terminator show up in the comparison.
        std::memset(text, 'x', sizeof(text));
        parameter.GetDisplayText(text);
        EXPECT_STREQ(text, c.text) << c.text;
        // The same value shown by a parameter that does not hold it yet (the editor's, until a block applies
        // it).
        CParameter other(nullptr, PAR_STORE_PROGRAM, 0, 0, "q", -12345.0f, c.formatter);
        other.SetRange(-1e9f, 1e9f);
        std::memset(text, 'x', sizeof(text));
        // The text must come from the value passed in; a formatter that looked at the parameter's
        // own value would show -12345.
        other.GetDisplayTextOf(c.value, text);
        EXPECT_STREQ(text, c.text) << c.text << " of a value not held";
    }
}

TEST_F(ParameterTest, ValueListsCanBeReplacedAndEmptied)
{
    CParameter* mode = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Mode", 18.0f, kModes);
    mode->SetValue(18.0f);
    RecordingControl control;
    mode->AddControl(&control);

    CParamOptionList shorter;
    shorter.Add(40, "A", "");
    shorter.Add(41, "B", "");
    // A replaced list keeps the position, not the value: 18 stood at position 2, and the new list
    // ends at position 1.
    mode->SetValueList(shorter, true);
    EXPECT_EQ(mode->GetValue(), 41.0f);   // position 2 clamped to the last entry
    EXPECT_EQ(mode->GetDefault(), 40.0f); // the old default is not listed: the first entry
    // The version goes up with the replacement, so a user of the list can notice that its entries
    // changed.
    EXPECT_EQ(mode->GetListVersion(), 1);
    EXPECT_GT(control.updates, 0);

    // An empty list has nothing to show, but asking must not fail.
    mode->SetValueList(CParamOptionList(), true);
    // The old text must be overwritten by an empty string, not left standing.
    char text[PAR_DISPLAY_TEXT_SIZE] = "stale";
    mode->GetDisplayText(text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(mode->GetListIndex(), 0);
    // With no entries there is nothing to step to, and even position 0 does not exist, so both
    // calls must come back without touching an entry.
    mode->SelectNextListEntry();
    mode->SetListIndex(0);
    mode->RemoveControl(&control);
}

TEST_F(ParameterTest, ControlsHearValuesStatesAndEnabling)
{
    CParameter* level = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Level", 0.0f);
    CParameter* fixed =
        new CParameter(container, PAR_STORE_PROGRAM, PAR_FLAG_ALWAYS_ENABLED, 2, "Fixed", 0.0f);
    // One more than a parameter has room for.
    RecordingControl controls[5];
    for (RecordingControl& control : controls)
        level->AddControl(&control);
    EXPECT_EQ(level->GetControlCount(), 4); // a fifth is ignored

    level->SetValue(0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(controls[i].updates, 1);
    EXPECT_EQ(controls[4].updates, 0);
    level->SetModulated(true);
    // The modulated state reaches the controls as 2.
    EXPECT_EQ(controls[0].states.back(), 2);
    level->SetEnabled(false);
    EXPECT_FALSE(controls[3].enabled);
    EXPECT_FALSE(level->IsEnabled());

    // The control that level turned away is free to serve another parameter.
    // PAR_FLAG_ALWAYS_ENABLED makes that parameter ignore SetEnabled(false), and its control stays
    // enabled too.
    fixed->AddControl(&controls[4]);
    fixed->SetEnabled(false);
    EXPECT_TRUE(fixed->IsEnabled());
    EXPECT_TRUE(controls[4].enabled);
    fixed->RemoveControl(&controls[4]);
    // This also asks level to remove the fifth control, which it never held; such a call must
    // leave the others alone.
    for (RecordingControl& control : controls)
        level->RemoveControl(&control);
    EXPECT_EQ(level->GetControlCount(), 0);
}

TEST_F(ParameterTest, AControlThatDetachesWhileToldSkipsNoOther)
{
    struct DetachingControl : RecordingControl
    {
        CParameter* parameter = nullptr;
        void UpdateValue() override
        {
            RecordingControl::UpdateValue();
            // Changes the parameter's set of controls while SetValue is still going through it. If
            // the later ones simply moved up a place, the walk would step over the second control.
            parameter->RemoveControl(this);
        }
    };
    CParameter* level = new CParameter(container, PAR_STORE_PROGRAM, 0, 1, "Level", 0.0f);
    DetachingControl first;
    first.parameter = level;
    RecordingControl second, third;
    level->AddControl(&first);
    level->AddControl(&second);
    level->AddControl(&third);
    level->SetValue(0.3f);
    // One update each shows that nobody was skipped and nobody was told twice.
    EXPECT_EQ(first.updates, 1);
    EXPECT_TRUE(first.states.empty()); // it left before its state was sent
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(third.updates, 1);
    EXPECT_EQ(level->GetControlCount(), 2);
    level->RemoveControl(&second);
    level->RemoveControl(&third);
}

TEST_F(ParameterTest, ProgramParametersMarkTheProgramDirtyGlobalOnesDoNot)
{
    CParameter* global = new CParameter(container, PAR_STORE_GLOBAL, 0, 1, "Window", 0.0f);
    CParameter* program = new CParameter(container, PAR_STORE_PROGRAM, 0, 2, "Level", 0.0f);
    CProgramMgr& programs = *env->GetProgramMgr();
    // Cleared first, so that the mark seen later can come only from the calls under test.
    programs.SetDirty(false);
    global->SetValue(1.0f);
    EXPECT_FALSE(programs.IsDirty());
    // PAR_MIDI_KEEP leaves the controller binding as it is, unlike PAR_MIDI_NONE, which releases
    // it.
    program->SetValue(1.0f, PAR_MIDI_KEEP, true, false); // the caller asked not to mark
    EXPECT_FALSE(programs.IsDirty());
    // Without the extra arguments SetValue does mark the program.
    program->SetValue(0.5f);
    EXPECT_TRUE(programs.IsDirty());

    CParameter* note = new CParameter(container, PAR_STORE_PROGRAM, 0, 3, "Note", std::string("..."));
    // Cleared again, so that SetText alone has to set the mark.
    programs.SetDirty(false);
    note->SetText("Lead", false);
    EXPECT_EQ(note->GetText(), "Lead");
    EXPECT_TRUE(programs.IsDirty());
    // A text change is reported to the module like a value change, with 0 in place of a number, so
    // the module has to fetch the text itself.
    EXPECT_EQ(container->changes.back(), std::make_pair(3, 0.0f));
}
