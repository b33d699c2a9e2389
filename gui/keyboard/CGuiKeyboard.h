#pragma once
// The on-screen keyboard: plays notes with the mouse (a drag plays a legato line) and with twelve letters
// of the computer keyboard, always at velocity 100, into the engine's editor note queue; its keys turn blue
// while the engine plays their notes, whoever sent them (host, this keyboard, the computer keyboard).
//
// Threads: built, played and painted on the GUI thread. The sounding notes are the ones the engine's MIDI
// dispatch publishes (no listener joins the dispatch's lists, which would take the program lock): the
// editor's timer tick repaints when they changed. Pressed notes (sent by this keyboard, not yet released)
// are the GUI thread's alone.

#include "gui/controls/CGuiControl.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/keyboard/CGuiKeyboardGeometry.h"

#include <array>
#include <atomic>

class CGuiWindow;
class CMidiEventListener;

class CGuiKeyboard : public CGuiControl, public CGuiIdleEventListener
{
public:
    static constexpr int kControlId = 4711;
    static constexpr int kVelocity = 100;

    // Plays into the MIDI input of the window's instance.
    CGuiKeyboard(CGuiWindow* window, const wxPoint& position, int firstOctaveIndex, int octaveCount,
                 const wxSize& whiteKey, const wxSize& blackKey);
    ~CGuiKeyboard() override;

    // Releases the notes it still holds, leaves the MIDI input and plays nothing more. Once only.
    void Detach();

    // Computer keyboard; answer whether the key played or released a note. A held key's repeats send nothing.
    bool KeyDown(int keyCode, bool control, bool shift);
    bool KeyUp(int keyCode, bool control, bool shift);

    // Timer tick: repaints when the engine's notes changed since the last one.
    void OnIdle() override;

    bool IsSounding(int note) const;
    bool IsPressed(int note) const;
    const CGuiKeyboardGeometry& GetGeometry() const { return m_geometry; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void Press(int note);
    void Release(int note);
    void ReleaseMouseNote();

    CMidiEventListener* m_pMidi;
    CGuiKeyboardGeometry m_geometry;
    unsigned m_paintedChanges = 0;
    std::array<bool, 128> m_pressed{};
    int m_mouseNote = CGuiKeyboardGeometry::kNoNote;
};
