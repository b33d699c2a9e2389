#pragma once
// One section of the formant filter: a 10th-order all-pole filter y[t] = b0 x[t] + a1 y[t-1] + ... +
// a10 y[t-10] on one of five vowel tables (A, E, I, O, U), computed in double precision. The tables are
// fixed numbers, so the formants sit where the tables put them at 44.1 kHz and move with the sample rate.
//
// CFilterFormantHistory is the sliding window of 11 values that the sections keep of their outputs and the
// morphing filter keeps of its inputs: a 256-value array in which the window moves one value per sample
// and is copied back to the start only every 245 samples.
//
// Owned by a CFilterFormantMorphable; audio thread only (its owner's reset runs under the program lock).

#include <algorithm>
#include <cmath>

class CFilterFormantHistory
{
public:
    static constexpr int kWindow = 11;
    static constexpr int kSize = 256;

    CFilterFormantHistory() { Init(); }

    // Zeroes everything; the window starts at the front.
    void Init()
    {
        std::fill(m_values, m_values + kSize, 0.0);
        m_current = 0;
    }
    // Slides the window by one value. The newest slot (Window()[kWindow - 1]) then holds a stale value
    // until its owner writes it.
    void Advance()
    {
        if (++m_current == kEnd)
        {
            std::copy(m_values + kEnd - 1, m_values + kEnd - 1 + kWindow, m_values);
            m_current = 1;
        }
    }
    // The kWindow values of the window, oldest first.
    double* Window() { return m_values + m_current; }
    const double* Window() const { return m_values + m_current; }

private:
    // The window's first value never reaches this index, so the window always lies inside the array.
    static constexpr int kEnd = kSize - kWindow;

    double m_values[kSize];
    int m_current = 0;
};

class CFilterFormant
{
public:
    static constexpr int kVowelCount = 5;
    static constexpr int kOrder = 10;
    // b0, then a1 .. a10.
    static const double kVowelTables[kVowelCount][kOrder + 1];
    // Outputs smaller than this are stored and returned as 0, so a silent input ends in exact zeros.
    static constexpr double kTiny = 1e-11;

    CFilterFormant() { Clear(); }

    // Vowel 0..4 (A, E, I, O, U); any other number is brought into that range.
    void SetVowel(int vowel);
    int GetVowel() const { return m_vowel; }

    // Slides the history and zeroes its window: silence in the past.
    void Clear();

    // One sample.
    float Process(float x)
    {
        m_history.Advance();
        double* w = m_history.Window();
        const double* t = m_pTable;
        // w[9] is the newest previous output, w[0] the oldest; w[10] receives the new one.
        double y = t[0] * x + t[1] * w[9] + t[2] * w[8] + t[3] * w[7] + t[4] * w[6] + t[5] * w[5] +
                   t[6] * w[4] + t[7] * w[3] + t[8] * w[2] + t[9] * w[1] + t[10] * w[0];
        // The negated test also catches a NaN: a broken input sample leaves no NaN in the history, and the
        // section recovers once the sample has left the window.
        if (!(std::abs(y) >= kTiny))
            y = 0.0;
        w[kWindow - 1] = y;
        return static_cast<float>(y);
    }

    // Starts the section from the state it would have after the given inputs (kWindow of them, oldest
    // first) on its current table, from silence.
    void Prime(const double* inputs);

private:
    static constexpr int kWindow = CFilterFormantHistory::kWindow;

    CFilterFormantHistory m_history;
    const double* m_pTable = kVowelTables[0];
    int m_vowel = 0;
};
