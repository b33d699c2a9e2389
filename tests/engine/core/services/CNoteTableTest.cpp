/*
 * Checks note frequencies against equal temperament tuned to 440 Hz at note 69, and semitone
 * factors against powers of two. Whole-octave results are compared exactly, the rest within a
 * small tolerance. Each test builds its own table, so order does not matter.
 */
#include "engine/core/services/CNoteTable.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CNoteTableTest, NoteFrequenciesFollowEqualTemperament)
{
    const CNoteTable table;
    // Note 0 reads as 0 Hz, not the formula's 8.18 Hz, so the loop below starts at 1.
    EXPECT_EQ(table.GetNoteFrequency(0), 0.f);
    EXPECT_EQ(table.GetNoteFrequency(69), 440.f);
    EXPECT_NEAR(table.GetNoteFrequency(60), 261.63f, 0.005f);
    EXPECT_NEAR(table.GetNoteFrequency(127), 12543.85f, 0.01f);
    EXPECT_EQ(table.GetNoteFrequency(33), 55.f);
    EXPECT_EQ(table.GetNoteFrequency(93), 1760.f);
    for (int note = 1; note < CNoteTable::kNoteCount; ++note)
    {
        const double expectedHz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        EXPECT_NEAR(table.GetNoteFrequency(note), expectedHz, expectedHz * 1e-6) << "note " << note;
        EXPECT_EQ(table.GetNoteFrequencies()[note], table.GetNoteFrequency(note));
    }
}

TEST(CNoteTableTest, SemitoneFactorsSpanThreeOctaves)
{
    const CNoteTable table;
    EXPECT_EQ(table.GetSemitoneFactor(-36), 0.125f);
    EXPECT_EQ(table.GetSemitoneFactor(-12), 0.5f);
    EXPECT_EQ(table.GetSemitoneFactor(0), 1.f);
    EXPECT_EQ(table.GetSemitoneFactor(12), 2.f);
    EXPECT_EQ(table.GetSemitoneFactor(36), 8.f);
    for (int k = -CNoteTable::kMaxSemitones; k <= CNoteTable::kMaxSemitones; ++k)
    {
        EXPECT_NEAR(table.GetSemitoneFactor(k), std::pow(2.0, k / 12.0), std::pow(2.0, k / 12.0) * 1e-6) << k;
        // The raw array starts at the lowest shift, so a shift of 0 sits at index kMaxSemitones.
        EXPECT_EQ(table.GetSemitoneFactors()[k + CNoteTable::kMaxSemitones], table.GetSemitoneFactor(k));
    }
}

TEST(CNoteTableTest, OutOfRangeReadsAreNeutral)
{
    const CNoteTable table;
    const int badNotes[] = {-1, -1000, 128, 100000};
    for (int note : badNotes)
        EXPECT_EQ(table.GetNoteFrequency(note), 0.f) << note;
    const int badShifts[] = {-37, 37, -100000, 100000};
    // Unlike a bad note, which gives 0 Hz, a bad shift gives 1, leaving a multiplied frequency
    // unchanged.
    for (int k : badShifts)
        EXPECT_EQ(table.GetSemitoneFactor(k), 1.f) << k;
}
