#pragma once
// The on-screen keyboard: plays notes with the mouse (a drag plays a legato line) and with twelve letters
// of the computer keyboard, always at velocity 100, into the engine's editor note queue; its keys turn blue
// while the engine plays their notes, whoever sent them (host, this keyboard, the computer keyboard).
//
// Threads: built, played and painted on the GUI thread. The engine's MIDI dispatch calls the note
// operations on the audio thread: they only set atomic flags, which the editor's next timer tick turns into
// a repaint. Pressed notes (sent by this keyboard, not yet released) are the GUI thread's alone.

#include "engine/core/params/CMidiControllable.h"
#include "gui/controls/CGuiControl.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/keyboard/CGuiKeyboardGeometry.h"

#include <array>
#include <atomic>

class CGuiWindow;
class CMidiEventListener;

class CGuiKeyboard : public CGuiControl, public CMidiControllable, public CGuiIdleEventListener
{
public:
    static constexpr int kControlId = 4711;
    static constexpr int kVelocity = 100;

    // Registers with the MIDI input (the window's instance) as a note listener.
    CGuiKeyboard(CGuiWindow* window, const wxPoint& position, int firstOctaveIndex, int octaveCount,
                 const wxSize& whiteKey, const wxSize& blackKey);
    ~CGuiKeyboard() override;

    // Releases the notes it still holds, leaves the MIDI input and plays nothing more. Once only.
    void Detach();

    // Computer keyboard; answer whether the key played or released a note. A held key's repeats send nothing.
    bool KeyDown(int keyCode, bool control, bool shift);
    bool KeyUp(int keyCode, bool control, bool shift);

    // Audio thread (the MIDI dispatch).
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source) override;
    bool AllNotesOff() override;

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
    void SetSounding(int note, bool sounding);

    CMidiEventListener* m_pMidi;
    CGuiKeyboardGeometry m_geometry;
    std::array<std::atomic<bool>, 128> m_sounding{};
    std::atomic<unsigned> m_soundingChanges{0};
    unsigned m_paintedChanges = 0;
    std::array<bool, 128> m_pressed{};
    int m_mouseNote = CGuiKeyboardGeometry::kNoNote;
};
