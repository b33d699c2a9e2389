/*
 * Edits a private copy of the steps, which SetSteps fills and GetSteps hands back. Press finds the
 * note and fixes for the whole gesture whether it sets velocities or ties. Drag then changes that
 * note until Release, and does nothing outside an edit.
 */
#include "gui/modulation/logic/CStepEditLogic.h"

#include <algorithm>
#include <cmath>

using namespace StepEditGeometry;

void CStepEditLogic::SetSteps(const float* steps, int length)
{
    // Copies all kStepCount values whatever the length, so the source must hold that many.
    std::copy(steps, steps + kStepCount, m_steps);
    m_length = std::clamp(length, 1, kStepCount);
}

bool CStepEditLogic::Press(int x, int y, const GuiModifiers& modifiers)
{
    m_editing = false;
    const int column = ColumnAt(m_area, x, m_length);
    if (!m_area.Contains(x, y) || column < 0)
        return false;
    m_edited = NoteOf(m_steps, column);
    m_steps[m_edited] = ValueAt(m_area, y);
    m_editing = true;
    m_tieDrag = modifiers.alt;
    if (m_tieDrag)
    {
        m_anchorX = x;
        m_anchorRun = RunLength(m_steps, m_edited, m_length);
    }
    return true;
}

bool CStepEditLogic::Drag(int x, int y, const GuiModifiers& modifiers)
{
    if (!m_editing)
        return false;
    if (m_tieDrag)
        return DragTie(x, y);
    const int column = ColumnAt(m_area, x, m_length);
    // Without Shift, or outside the columns, the edit stays on the note it had.
    if (modifiers.shift && column >= 0)
        m_edited = NoteOf(m_steps, column);
    m_steps[m_edited] = ValueAt(m_area, y);
    return true;
}

bool CStepEditLogic::DragTie(int x, int y)
{
    const int i = m_edited;
    // The division truncates, so less than a column's movement changes nothing. Two columns right
    // from a run of 3 wants 5 steps; from step 28 of 32 only 4 fit.
    const int wanted = (x - m_anchorX) / kColumnWidth + m_anchorRun;
    const int n = std::max(1, std::min(m_length - i, wanted));
    for (int step = i + 1; step < i + n; ++step)
        m_steps[step] = kTie;
    // The ties the note no longer reaches become rests; the walk stops at the last step, so a sequence of
    // ties to the end cannot run past the steps.
    for (int step = i + n; step < kStepCount && m_steps[step] == kTie; ++step)
        m_steps[step] = 0.0f;
    m_steps[i] = ValueAt(m_area, y);
    return true;
}

bool CStepEditLogic::Release()
{
    const bool wasEditing = m_editing;
    m_editing = false;
    m_tieDrag = false;
    return wasEditing;
}
