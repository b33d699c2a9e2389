// The global parameters: their values and texts, where they are stored, and what the plug-in does with them.

#include "engine/instance/CGlobalParamMgr.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CPlugInRouting.h"
#include "engine/instance/CProgramParameter.h"
#include "support/EngineTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Reads and sets the global parameters of a whole plug-in instance and compares the results with
// tables of expected values. The tests find a parameter by its id, set it, and then look at its
// text, its value, the program manager's dirty flag or the synchronizer. GoogleTest builds the
// fixture anew for each test, so a value set in one test does not reach the next, and the checks
// of defaults see an instance nobody has changed.
class CGlobalParamMgrTest : public ::testing::Test
{
protected:
    CParameter* Parameter(int id) const { return m_pPlugIn->GetGlobalParams()->FindParameter(id); }
    // Leaves the parameter at the given value, since the text is made from the current value. The
    // id must exist because the pointer is not checked; the returned string is a copy that
    // outlives the local buffer.
    std::string Display(int id, float value) const
    {
        Parameter(id)->SetValue(value);
        char text[PAR_DISPLAY_TEXT_SIZE];
        Parameter(id)->GetDisplayText(text);
        return text;
    }

    std::unique_ptr<CPlugIn> m_pPlugIn = testsupport::MakePlugIn();
};
} // namespace

TEST_F(CGlobalParamMgrTest, ValuesShowAsTheUserReadsThem)
{
    struct Case
    {
        int id;
        float value;
        const char* text;
    };
    // Several values are not the number shown: voices count from zero, so 15 reads "16" and 0
    // reads "1", and the wheel range is also one lower than its text, so -1 reads "0". Gain is a
    // factor, 0.25 for "25%". Tempo 59, the lowest value, reads "MIDI" instead of a number.
    const Case cases[] = {
        {CGlobalParamMgr::kTempoId, 59.0f, "MIDI"},      {CGlobalParamMgr::kTempoId, 120.0f, "120bpm"},
        {CGlobalParamMgr::kGainId, 0.25f, "25%"},        {CGlobalParamMgr::kGainId, 4.0f, "400%"},
        {CGlobalParamMgr::kPitchId, 1.0f, "100%"},       {CGlobalParamMgr::kVoicesId, 15.0f, "16"},
        {CGlobalParamMgr::kVoicesId, 0.0f, "1"},         {CGlobalParamMgr::kWheelRangeId, -1.0f, "0"},
        {CGlobalParamMgr::kWheelRangeId, 1.0f, "2"},     {CGlobalParamMgr::kWheelModeId, 1.0f, "note on"},
        {CGlobalParamMgr::kTuneRangeId, 24.0f, "24"},    {CGlobalParamMgr::kHighPassId, 0.0f, "16.0Hz"},
        {CGlobalParamMgr::kHighPassId, 1.0f, "20000Hz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display(c.id, c.value), c.text) << "parameter " << c.id << " value " << c.value;
}

TEST_F(CGlobalParamMgrTest, DefaultsAndRanges)
{
    struct Case
    {
        int id;
        float defaultValue;
        float minimum;
        float maximum;
    };
    const Case cases[] = {{CGlobalParamMgr::kPitchId, 1.0f, 0.5f, 2.0f},
                          {CGlobalParamMgr::kTempoId, 59.0f, 59.0f, 180.0f},
                          {CGlobalParamMgr::kDetuneId, 0.33f, 0.0f, 1.0f},
                          {CGlobalParamMgr::kGainId, 1.0f, 0.25f, 4.0f},
                          {CGlobalParamMgr::kHighPassId, 0.0f, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        const CParameter* parameter = Parameter(c.id);
        // Ends the test for a missing id before the lines below dereference the pointer.
        ASSERT_NE(parameter, nullptr) << c.id;
        EXPECT_EQ(parameter->GetDefault(), c.defaultValue) << c.id;
        EXPECT_EQ(parameter->GetMinimum(), c.minimum) << c.id;
        EXPECT_EQ(parameter->GetMaximum(), c.maximum) << c.id;
    }
    EXPECT_EQ(Parameter(CGlobalParamMgr::kVoicesId)->GetValue(), 7.0f); // "8"
    EXPECT_EQ(m_pPlugIn->GetDescriptionParameter()->GetText(), "...");
    // Tempo is whole beats per minute; the Pitch knob's middle is 87.5%.
    Parameter(CGlobalParamMgr::kTempoId)->SetNormalisedValue(0.5f);
    // A straight line from 59 to 180 would give 119.5 at the middle, so this position tells
    // whether the value is brought to a whole number.
    const float tempo = Parameter(CGlobalParamMgr::kTempoId)->GetValue();
    EXPECT_EQ(tempo, static_cast<float>(static_cast<int>(tempo)));
    // A straight line from 0.5 to 2.0 would give 1.25 here; 0.875 lies a quarter of the way up, so
    // the knob's travel is curved.
    EXPECT_NEAR(Parameter(CGlobalParamMgr::kPitchId)->NormalisedToValue(0.5f), 0.875f, 1e-6f);
}

TEST_F(CGlobalParamMgrTest, PitchAndTempoBelongToTheInstrumentTheRestToPrograms)
{
    for (int id : {CGlobalParamMgr::kPitchId, CGlobalParamMgr::kTempoId})
        EXPECT_EQ(Parameter(id)->GetStorageClass(), PAR_STORE_GLOBAL) << id;
    for (int id : {CGlobalParamMgr::kVoicesId, CGlobalParamMgr::kDetuneId, CGlobalParamMgr::kWheelRangeId,
                   CGlobalParamMgr::kWheelModeId, CGlobalParamMgr::kDescriptionId,
                   CGlobalParamMgr::kTuneRangeId, CGlobalParamMgr::kGainId, CGlobalParamMgr::kHighPassId})
    {
        EXPECT_EQ(Parameter(id)->GetStorageClass(), PAR_STORE_PROGRAM) << id;
        EXPECT_GE(Parameter(id)->GetStorageIndex(), 0) << id << " is not stored";
    }
    for (int i = 0; i < m_pPlugIn->GetGlobalParams()->GetParameterCount(); ++i)
        EXPECT_FALSE(m_pPlugIn->GetGlobalParams()->GetParameter(i)->IsAutomatable());

    CProgramMgr* programs = m_pPlugIn->GetProgramMgr();
    // The flag has to be cleared first, and the two instrument-wide parameters have to come before
    // the gain: once the gain has set the flag, it could no longer show that they leave it alone.
    // The new values all differ from the defaults.
    programs->SetDirty(false);
    Parameter(CGlobalParamMgr::kTempoId)->SetValue(140.0f);
    Parameter(CGlobalParamMgr::kPitchId)->SetValue(1.5f);
    EXPECT_FALSE(programs->IsDirty());
    Parameter(CGlobalParamMgr::kGainId)->SetValue(2.0f);
    EXPECT_TRUE(programs->IsDirty());
}

TEST_F(CGlobalParamMgrTest, TempoReachesTheSynchronizer)
{
    Parameter(CGlobalParamMgr::kTempoId)->SetValue(133.0f);
    EXPECT_EQ(m_pPlugIn->GetSync()->GetTempoSetting(), 133.0);
    // Coming back from 133 makes this a real change, as 59 is also the default. The synchronizer
    // gets the plain number even though the text reads "MIDI".
    Parameter(CGlobalParamMgr::kTempoId)->SetValue(59.0f);
    EXPECT_EQ(m_pPlugIn->GetSync()->GetTempoSetting(), 59.0);
}
