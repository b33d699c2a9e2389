#pragma once

// Frequencies of the 128 MIDI notes (equal temperament, A4 = note 69 = 440 Hz; note 0 stands for "no
// note" and is 0 Hz) and the pitch factors of -36..+36 semitones. A member of the environment, filled once
// in the constructor and only read afterwards, from any thread, by the voices, oscillators and filters.
class CNoteTable
{
public:
    static constexpr int kNoteCount = 128;
    static constexpr int kMaxSemitones = 36;
    static constexpr int kSemitoneFactorCount = 2 * kMaxSemitones + 1;

    CNoteTable();

    // 0 Hz for a note outside 0..127.
    float GetNoteFrequency(int note) const;
    // 1.0 (no shift) for a shift outside -36..36 semitones.
    float GetSemitoneFactor(int semitones) const;

    // Direct reads for the per-voice code: kNoteCount frequencies, and kSemitoneFactorCount factors with
    // 0 semitones at index kMaxSemitones.
    const float* GetNoteFrequencies() const { return m_noteFreqHz; }
    const float* GetSemitoneFactors() const { return m_semitoneFactors; }

private:
    float m_noteFreqHz[kNoteCount];
    float m_semitoneFactors[kSemitoneFactorCount];
};
