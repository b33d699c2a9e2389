/*
 * Gives the voice interface do-nothing defaults; Reset returns false because it silences nothing.
 */
#include "engine/voice/CChannel.h"

void CChannel::NoteOn(int, int, bool, int, int) {}

void CChannel::NoteOff(int, bool, int, int, int) {}

bool CChannel::Reset()
{
    return false;
}

void CChannel::SetActive(bool) {}

void CChannel::Process() {}
