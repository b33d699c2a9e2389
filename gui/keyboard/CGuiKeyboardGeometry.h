#pragma once
// Where the keys of the on-screen keyboard are and which note each plays: octaves of seven white and five
// black keys side by side (neighbouring white keys share a pixel column) and one white top key after the
// last octave; and which note a letter of the computer keyboard plays. Plain geometry without the toolkit,
// so tests check it without a display. Pixels, relative to the keyboard control.

#include <wx/gdicmn.h>

#include <vector>

class CGuiKeyboardGeometry
{
public:
    static constexpr int kNoNote = 0;
    static constexpr int kWhiteKeys = 7;
    static constexpr int kBlackKeys = 5;

    // firstOctaveIndex -2..6 (else 2): the first octave starts at note 12 * (index + 3). The octave count
    // is cut where the keys would pass note 127.
    CGuiKeyboardGeometry(int firstOctaveIndex, int octaveCount, const wxSize& whiteKey,
                         const wxSize& blackKey);

    int GetBaseNote() const { return m_baseNote; }
    int GetOctaveCount() const { return m_octaveCount; }
    int GetTopNote() const { return m_baseNote + 12 * m_octaveCount; }
    int GetComputerBaseNote() const { return m_baseNote + 12 * (m_computerOctave - m_firstOctaveIndex); }
    wxSize GetSize() const;

    // The note under the point, kNoNote where there is no key.
    int HitTest(const wxPoint& point) const;
    // The note a letter plays ('d' 'r' 'f' 't' 'g' 'h' 'u' 'j' 'i' 'k' 'o' 'l' in either case, from the
    // computer octave's base up): an octave lower with control, higher with shift while the keyboard has
    // one; kNoNote for any other key.
    int ComputerKeyNote(int keyCode, bool control, bool shift) const;

    // For painting: every key's rectangle and note, white keys (the top key last) before black ones.
    struct Key
    {
        wxRect rect;
        int note;
        bool black;
    };
    std::vector<Key> GetKeys() const;

private:
    wxRect OctaveRect(int octave) const;
    wxRect WhiteKeyRect(int key) const;
    wxRect BlackKeyRect(int key) const;

    int m_firstOctaveIndex;
    int m_baseNote;
    int m_octaveCount;
    int m_computerOctave;
    wxSize m_white;
    wxSize m_black;
};
