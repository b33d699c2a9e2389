// What the audio thread does with the modulation framework allocates nothing: reading records, drawing
// random values, keyboard notes, delayed notes and smoothing, and a unit's amount moved by a MIDI
// controller (which runs the source-state pass).

#include "engine/modulation/CKeyboardModSource.h"
#include "engine/modulation/CMidiNoteDelay.h"
#include "engine/modulation/CSmoothParam.h"
#include "engine/modulation/vmRandomModSource.h"

#include "ModulationMatrixFixture.h"
#include "support/AllocationCounter.h"

namespace
{
using modtest::FakeLfo;

class ModulationRealTimeTest : public modtest::ModulationMatrix
{
};
} // namespace

TEST_F(ModulationRealTimeTest, AudioThreadWorkAllocatesNothing)
{
    Anchor(kLfo2);
    Aim(*units[0], kLfo1, 2, FakeLfo::kRate);
    CKeyboardModSource keyboard(env.get());
    CKeyboardModSourceChannel* pKeys = keyboard.CreateChannel(0);
    vmRandomModSource random(env.get(), 141);
    vmRandomModSourceChannel* pRandom = random.CreateChannel(0);
    CMidiNoteDelay delay(env.get(), kSchedRate2Ms, false);
    delay.SetDelay(4);
    CSmoothParam smoother(env.get(), kSchedRateNone);
    smoother.SetSteps(3);

    testsupport::AllocationCounter counter;
    for (int note = 0; note < CMidiNoteDelay::kPoolSize + 4; ++note)
        delay.NoteOn(note, 100, false, 0);
    for (int i = 0; i < 4; ++i)
    {
        lfos[0]->output = 0.25f * static_cast<float>(i);
        lfos[1]->Record(FakeLfo::kRate, 1)->GetValue();
        pKeys->NoteOn(40 + i, 90, true, 0);
        pRandom->Next();
        random.NoteOn(40, 90, true, 0);
        keyboard.OnPitchBend(0.1f * static_cast<float>(i));
        delay.Tick(kSchedRate2Ms);
        smoother.SetTarget(static_cast<float>(i));
        smoother.Tick(0);
        Set(*units[0], CModulationUnit::kAmountId, i % 2 == 0 ? 0.0f : 0.7f);
    }
    delay.AllNotesOff();
    EXPECT_EQ(counter.GetCount(), 0);
    EXPECT_GT(delay.GetDroppedCount(), 0u);
}
