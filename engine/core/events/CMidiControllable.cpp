/*
 * Supplies do-nothing defaults, so a receiver overrides just what it handles; AllNotesOff answers
 * false unless overridden.
 */
#include "engine/core/events/CMidiControllable.h"

void CMidiControllable::NoteOn(int, int, bool, int) {}

void CMidiControllable::NoteOff(int, bool, int, int, int) {}

void CMidiControllable::OnController(int, float) {}

void CMidiControllable::OnPitchBend(float) {}

bool CMidiControllable::AllNotesOff()
{
    return false;
}
