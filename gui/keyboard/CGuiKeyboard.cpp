/*
 * Turns mouse and letter keys into notes for the engine and shows which notes sound. Both inputs
 * go through Press and Release, whose m_pressed flags pair each note-on with a single note-off.
 * Painting ignores those flags and asks the engine instead; OnIdle requests a repaint when the
 * engine's change count has moved. Detach ends all of this, and a null m_pMidi marks the detached
 * state that the other methods check.
 */
#include "gui/keyboard/CGuiKeyboard.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/instance/CAEEnv.h"
#include "gui/env/CGuiServices.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcbuffer.h>

namespace
{
const wxColour kSoundingColour(0, 0, 255);

bool IsMidiNote(int note)
{
    return note >= 0 && note < 128;
}
} // namespace

// The base needs the control's size before m_geometry exists, so a temporary geometry computes it.
// Both geometries must get the same arguments, or the keys would not fit the control.
CGuiKeyboard::CGuiKeyboard(CGuiWindow* window, const wxPoint& position, int firstOctaveIndex, int octaveCount,
                           const wxSize& whiteKey, const wxSize& blackKey)
    : CGuiControl(window, position,
                  CGuiKeyboardGeometry(firstOctaveIndex, octaveCount, whiteKey, blackKey).GetSize(),
                  kControlId),
      CGuiIdleEventListener(window->GetGuiEnv()), m_pMidi(window->GetGuiEnv()->GetEffect()->GetMidi()),
      m_geometry(firstOctaveIndex, octaveCount, whiteKey, blackKey)
{
    Bind(wxEVT_PAINT, &CGuiKeyboard::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CGuiKeyboard::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CGuiKeyboard::OnMouse, this);
    Bind(wxEVT_MOTION, &CGuiKeyboard::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGuiKeyboard::OnCaptureLost, this);
}

CGuiKeyboard::~CGuiKeyboard()
{
    Detach();
}

// The order matters: Release sends its note-off through m_pMidi, so the pointer is cleared only
// after the loop. A second call, such as the destructor's after the window manager's, returns at
// once.
void CGuiKeyboard::Detach()
{
    if (m_pMidi == nullptr)
        return;
    if (HasCapture())
        ReleaseMouse();
    // Notes this keyboard started end with it: nothing else would release them while the key stays down.
    for (int note = 0; note < 128; ++note)
        Release(note);
    m_mouseNote = CGuiKeyboardGeometry::kNoNote;
    m_pMidi = nullptr;
    // The window may be deleted later than the editor environment (the toolkit deletes closed frames when
    // it gets round to it): from here on nothing of this control calls into the environment.
    m_pIdleGuiEnv->RemoveIdleListener(this);
    m_pIdleGuiEnv = nullptr;
}

// The note indexes m_pressed unchecked; the geometry keeps its notes below 128. Mouse and letter
// keys share the flags, so a note held by both is sent once and ends at the first release.
void CGuiKeyboard::Press(int note)
{
    if (note == CGuiKeyboardGeometry::kNoNote || m_pMidi == nullptr || m_pressed[note])
        return;
    m_pMidi->SendNoteOn(note, kVelocity);
    m_pressed[note] = true;
    GetControlGuiEnv()->GetEffect()->LogF(false, "CGuiKeyboard: note on %d %d", note, kVelocity);
}

// Releasing kNoNote does nothing, because Press never sets that flag; callers need not check for
// it.
void CGuiKeyboard::Release(int note)
{
    if (!IsMidiNote(note) || !m_pressed[note])
        return;
    m_pressed[note] = false;
    if (m_pMidi == nullptr)
        return;
    m_pMidi->SendNoteOff(note);
    GetControlGuiEnv()->GetEffect()->LogF(false, "CGuiKeyboard: note off %d", note);
}

void CGuiKeyboard::ReleaseMouseNote()
{
    Release(m_mouseNote);
    m_mouseNote = CGuiKeyboardGeometry::kNoNote;
}

bool CGuiKeyboard::KeyDown(int keyCode, bool control, bool shift)
{
    const int note = m_geometry.ComputerKeyNote(keyCode, control, shift);
    if (note == CGuiKeyboardGeometry::kNoNote || m_pMidi == nullptr)
        return false;
    Press(note); // a repeat of a held key finds it pressed
    return true;
}

bool CGuiKeyboard::KeyUp(int keyCode, bool control, bool shift)
{
    const int note = m_geometry.ComputerKeyNote(keyCode, control, shift);
    if (note == CGuiKeyboardGeometry::kNoNote || m_pMidi == nullptr)
        return false;
    Release(note);
    return true;
}

void CGuiKeyboard::OnMouse(wxMouseEvent& event)
{
    if (event.LeftDown())
    {
        // With the mouse captured, a drag that leaves the control still reports its moves and the
        // button's release.
        if (!HasCapture())
            CaptureMouse();
        ReleaseMouseNote();
        m_mouseNote = m_geometry.HitTest(event.GetPosition());
        Press(m_mouseNote);
    }
    else if (event.Dragging() && HasCapture())
    {
        const int note = m_geometry.HitTest(event.GetPosition());
        // Moves within one key send nothing. Sliding from note 60 to 62 sends the off for 60, then
        // the on for 62; off the keys the note becomes kNoNote and nothing plays until the pointer
        // is back on a key.
        if (note != m_mouseNote)
        {
            ReleaseMouseNote();
            m_mouseNote = note;
            Press(note);
        }
    }
    else if (event.LeftUp())
    {
        ReleaseMouseNote();
        if (HasCapture())
            ReleaseMouse();
    }
    OnMouseEvent(event);
}

// The button's release may never arrive once the capture is gone, so the note ends here.
void CGuiKeyboard::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    ReleaseMouseNote();
}

bool CGuiKeyboard::IsSounding(int note) const
{
    return m_pMidi != nullptr && m_pMidi->IsNoteSounding(note);
}

bool CGuiKeyboard::IsPressed(int note) const
{
    return IsMidiNote(note) && m_pressed[note];
}

void CGuiKeyboard::OnIdle()
{
    if (m_pMidi == nullptr)
        return;
    const unsigned changes = m_pMidi->GetSoundingChangeCount();
    if (changes == m_paintedChanges)
        return;
    // Stored before the repaint: a change that comes after the count was read still differs at the
    // next tick.
    m_paintedChanges = changes;
    Refresh(false);
}

void CGuiKeyboard::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    PaintBackground(dc);
    dc.SetPen(*wxBLACK_PEN);
    // The list has the white keys first, so the black ones are drawn over them.
    for (const CGuiKeyboardGeometry::Key& key : m_geometry.GetKeys())
    {
        const wxColour& normal = key.black ? *wxBLACK : *wxWHITE;
        dc.SetBrush(wxBrush(IsSounding(key.note) ? kSoundingColour : normal));
        dc.DrawRectangle(key.rect);
    }
}
