/*
 * Computes key rectangles and note numbers from the octave range and two key sizes. The
 * constructor settles the range once, and the other methods derive their answers from it without
 * changing anything. The rectangle helpers work with pixels inside one octave; HitTest subtracts
 * the octave's origin before using them and GetKeys adds it afterwards. The lowest possible base
 * note is 12, so kNoNote, which is 0, never stands for a real key.
 */
#include "gui/keyboard/CGuiKeyboardGeometry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
constexpr int kMinOctaveIndex = -2;
constexpr int kMaxOctaveIndex = 6;
constexpr int kFallbackOctaveIndex = 2;
constexpr int kWhiteOffsets[CGuiKeyboardGeometry::kWhiteKeys] = {0, 2, 4, 5, 7, 9, 11};
// The black keys sit after white keys 0, 1, 3, 4 and 5: none after E and B.
constexpr int kBlackAfterWhite[CGuiKeyboardGeometry::kBlackKeys] = {0, 1, 3, 4, 5};
// In step with kBlackAfterWhite: black key 2 follows white key 3, which has offset 5, and so plays
// offset 6.
constexpr int kBlackOffsets[CGuiKeyboardGeometry::kBlackKeys] = {1, 3, 6, 8, 10};
// The computer keyboard's letters, semitone by semitone from the octave's base.
constexpr char kComputerKeys[] = "drftghujikol";
} // namespace

// Index 0 with six octaves gives base note 36 and top note 108. The computer octave is then 6 / 2
// + 0 - 1 = 2, so the letters start at note 60. For short keyboards the maximum keeps it from
// falling below the first octave.
CGuiKeyboardGeometry::CGuiKeyboardGeometry(int firstOctaveIndex, int octaveCount, const wxSize& whiteKey,
                                           const wxSize& blackKey)
    : m_white(whiteKey), m_black(blackKey)
{
    if (firstOctaveIndex < kMinOctaveIndex || firstOctaveIndex > kMaxOctaveIndex)
        firstOctaveIndex = kFallbackOctaveIndex;
    m_firstOctaveIndex = firstOctaveIndex;
    m_baseNote = 12 * (firstOctaveIndex + 3);
    m_octaveCount = std::max(0, octaveCount);
    // The top key counts too. Nine octaves from note 36 would reach 144, so the count becomes (127
    // - 36) / 12 = 7 and the top note 120.
    if (m_baseNote + 12 * m_octaveCount >= 128)
        m_octaveCount = (127 - m_baseNote) / 12;
    m_computerOctave = std::max(m_octaveCount / 2 + firstOctaveIndex - 1, firstOctaveIndex);
}

// Each white key shares a column with the next, so an octave advances 7 * 11 - 7 = 70 pixels for
// keys 11 wide; six octaves and the top key take 431.
wxSize CGuiKeyboardGeometry::GetSize() const
{
    return wxSize(m_octaveCount * (7 * m_white.x - 7) + m_white.x, m_white.y);
}

wxRect CGuiKeyboardGeometry::OctaveRect(int octave) const
{
    return wxRect(octave * (7 * m_white.x - 7), 0, 7 * m_white.x - 6, m_white.y);
}

wxRect CGuiKeyboardGeometry::WhiteKeyRect(int key) const
{
    return wxRect(key * (m_white.x - 1), 0, m_white.x, m_white.y);
}

// Centred on the column its two white neighbours share: with widths 11 and 7, key 0 covers pixels
// 7 to 13 around column 10.
wxRect CGuiKeyboardGeometry::BlackKeyRect(int key) const
{
    const int after = kBlackAfterWhite[key];
    return wxRect(after * (m_white.x - 1) + m_white.x - m_black.x / 2 - 1, 0, m_black.x, m_black.y);
}

// Shared columns go to the lower key, since octaves and white keys are searched from the left and
// the top key comes last.
int CGuiKeyboardGeometry::HitTest(const wxPoint& point) const
{
    for (int octave = 0; octave < m_octaveCount; ++octave)
    {
        const wxRect octaveRect = OctaveRect(octave);
        if (!octaveRect.Contains(point))
            continue;
        const wxPoint inside = point - octaveRect.GetTopLeft();
        const int octaveBase = m_baseNote + 12 * octave;
        // Black keys lie over the white ones.
        for (int key = 0; key < kBlackKeys; ++key)
            if (BlackKeyRect(key).Contains(inside))
                return octaveBase + kBlackOffsets[key];
        for (int key = 0; key < kWhiteKeys; ++key)
            if (WhiteKeyRect(key).Contains(inside))
                return octaveBase + kWhiteOffsets[key];
    }
    const wxRect topKey(m_octaveCount * (7 * m_white.x - 7), 0, m_white.x, m_white.y);
    return topKey.Contains(point) ? GetTopNote() : kNoNote;
}

int CGuiKeyboardGeometry::ComputerKeyNote(int keyCode, bool control, bool shift) const
{
    // The range check comes first because isalpha is defined only for unsigned char values and
    // EOF, while toolkit codes for special keys are larger.
    if (keyCode <= 0 || keyCode > 127 || std::isalpha(keyCode) == 0)
        return kNoNote;
    const char* found = std::strchr(kComputerKeys, std::tolower(keyCode));
    if (found == nullptr)
        return kNoNote;
    int shiftSemitones = 0;
    const int lastOctave = m_octaveCount + m_firstOctaveIndex - 1;
    // Control wins over shift where a lower octave exists. With six octaves from index 0, 'g'
    // plays 64, with control 52 and with shift 76.
    if (control && m_computerOctave > m_firstOctaveIndex)
        shiftSemitones = -12;
    else if (shift && m_computerOctave < lastOctave)
        shiftSemitones = 12;
    return GetComputerBaseNote() + shiftSemitones + static_cast<int>(found - kComputerKeys);
}

// Two passes over the octaves, since a painter drawing in list order needs all white keys before
// the black ones. Six octaves give 6 * 12 + 1 = 73 keys.
std::vector<CGuiKeyboardGeometry::Key> CGuiKeyboardGeometry::GetKeys() const
{
    std::vector<Key> keys;
    for (int octave = 0; octave < m_octaveCount; ++octave)
    {
        const wxPoint origin = OctaveRect(octave).GetTopLeft();
        const int octaveBase = m_baseNote + 12 * octave;
        for (int key = 0; key < kWhiteKeys; ++key)
        {
            wxRect rect = WhiteKeyRect(key);
            rect.Offset(origin);
            keys.push_back({rect, octaveBase + kWhiteOffsets[key], false});
        }
    }
    keys.push_back(
        {wxRect(m_octaveCount * (7 * m_white.x - 7), 0, m_white.x, m_white.y), GetTopNote(), false});
    for (int octave = 0; octave < m_octaveCount; ++octave)
    {
        const wxPoint origin = OctaveRect(octave).GetTopLeft();
        for (int key = 0; key < kBlackKeys; ++key)
        {
            wxRect rect = BlackKeyRect(key);
            rect.Offset(origin);
            keys.push_back({rect, m_baseNote + 12 * octave + kBlackOffsets[key], true});
        }
    }
    return keys;
}
