#include "engine/core/services/CNoteTable.h"

namespace
{
// The twelfth root of two and its inverse, to the precision the tables have always been built with.
constexpr double kSemitoneUp = 1.059463094;
constexpr double kSemitoneDown = 0.943874313;

// Each note is an A times a factor of at most 36 semitones: notes below A4 are measured from A1 (55 Hz,
// note 33), A4 and above from A6 (1760 Hz, note 93). Both anchors give A4 exactly 440 Hz.
constexpr int kNoteA4 = 69;
constexpr int kNoteA1 = 33;
constexpr float kFreqA1Hz = 55.f;
constexpr int kNoteA6 = 93;
constexpr float kFreqA6Hz = 1760.f;
} // namespace

CNoteTable::CNoteTable()
{
    // Repeated multiplication in double, each step stored as float: the tables hold exactly these values.
    double up = 1.0;
    double down = 1.0;
    m_semitoneFactors[kMaxSemitones] = 1.f;
    for (int k = 1; k <= kMaxSemitones; ++k)
    {
        up *= kSemitoneUp;
        down *= kSemitoneDown;
        m_semitoneFactors[kMaxSemitones + k] = static_cast<float>(up);
        m_semitoneFactors[kMaxSemitones - k] = static_cast<float>(down);
    }

    m_noteFreqHz[0] = 0.f;
    for (int note = 1; note < kNoteCount; ++note)
    {
        if (note < kNoteA4)
            m_noteFreqHz[note] = kFreqA1Hz * GetSemitoneFactor(note - kNoteA1);
        else
            m_noteFreqHz[note] = kFreqA6Hz * GetSemitoneFactor(note - kNoteA6);
    }
}

float CNoteTable::GetNoteFrequency(int note) const
{
    if (note < 0 || note >= kNoteCount)
        return 0.f;
    return m_noteFreqHz[note];
}

float CNoteTable::GetSemitoneFactor(int semitones) const
{
    if (semitones < -kMaxSemitones || semitones > kMaxSemitones)
        return 1.f;
    return m_semitoneFactors[kMaxSemitones + semitones];
}
