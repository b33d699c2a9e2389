/*
 * Supplies the five vowel tables and the operations that change a section's table or its past,
 * while the filtering itself is done sample by sample in Process. SetVowel leaves the stored
 * outputs alone, so a section that changes vowel is normally given a fitting past with Prime
 * afterwards.
 */
#include "engine/effects/formant/CFilterFormant.h"

// Five all-pole vowel filters at 44.1 kHz, each with five formants.
const double CFilterFormant::kVowelTables[kVowelCount][kOrder + 1] = {
    // A
    {2.02761e-06, 8.943665402, -36.83889529, 92.01697887, -154.337906, 181.6233289, -151.8651235, 89.09614114,
     -35.10298511, 8.388101016, -0.923313471},
    // E
    {3.2716125e-06, 8.90438318, -36.55179099, 91.05750846, -152.422234, 179.1170248, -149.6496211,
     87.78352223, -34.60687431, 8.282228154, -0.914150747},
    // I
    {2.002914e-06, 8.893102966, -36.49532826, 90.96543286, -152.4545478, 179.4835618, -150.315433,
     88.43409371, -34.98612086, 8.407803364, -0.932568035},
    // O
    {5.11074e-07, 8.994734087, -37.2084849, 93.22900521, -156.6929844, 184.596544, -154.3755513, 90.49663749,
     -35.58964535, 8.478996281, -0.929252233},
    // U
    {2.866017e-07, 8.997322763, -37.20218544, 93.11385476, -156.2530937, 183.7080141, -153.2631681,
     89.59539726, -35.12454591, 8.338655623, -0.910251753},
};

void CFilterFormant::SetVowel(int vowel)
{
    m_vowel = std::clamp(vowel, 0, kVowelCount - 1);
    m_pTable = kVowelTables[m_vowel];
}

void CFilterFormant::Clear()
{
    // The slide brings a stale value into the newest slot, so the fill has to come after it and
    // cover all 11 values.
    m_history.Advance();
    std::fill(m_history.Window(), m_history.Window() + kWindow, 0.0);
}

void CFilterFormant::Prime(const double* inputs)
{
    // The results of these 11 calls are dropped; only the history they leave behind counts. The
    // table must be chosen before.
    Clear();
    for (int i = 0; i < kWindow; ++i)
        Process(static_cast<float>(inputs[i]));
}
