#pragma once
// The step sequencer editor's mouse rules on a working copy of the 32 steps: a press sets the velocity of the
// note under the pointer (a click on a tie edits the note it belongs to), motion keeps setting it (with
// Shift the edit follows the pointer to other columns), and Alt-drag lengthens or shortens the note by
// turning the following steps into ties or the surplus ties back into rests. The owner hands the steps to
// the sequencer at the release, so a drag costs the sequencer one recompilation.
//
// Coordinates are the control's pixels (StepEditGeometry::StepArea). GUI thread.

#include "gui/modulation/logic/GuiGeometry.h"
#include "gui/modulation/logic/StepEditGeometry.h"

class CStepEditLogic
{
public:
    explicit CStepEditLogic(const GuiRect& area) : m_area(area) {}

    void SetArea(const GuiRect& area) { m_area = area; }
    const GuiRect& GetArea() const { return m_area; }
    // The steps to edit and the sequence's length (1..32); taken at every press.
    void SetSteps(const float* steps, int length);
    const float* GetSteps() const { return m_steps; }

    // Left button down: true when an edit started (the owner captures the mouse and repaints).
    bool Press(int x, int y, const GuiModifiers& modifiers);
    // Motion with the button down: true when a step changed.
    bool Drag(int x, int y, const GuiModifiers& modifiers);
    // Button up: true when an edit was in progress (the owner then hands the steps over).
    bool Release();

    bool IsEditing() const { return m_editing; }
    int GetEditedStep() const { return m_edited; }

private:
    bool DragTie(int x, int y);

    GuiRect m_area;
    float m_steps[StepEditGeometry::kStepCount] = {};
    int m_length = StepEditGeometry::kStepCount;
    bool m_editing = false;
    bool m_tieDrag = false;
    int m_edited = 0;
    int m_anchorX = 0;
    int m_anchorRun = 1;
};
