#pragma once

#include "engine/core/events/CMidiControllable.h"

// A module that follows the song tempo (ADSRs, LFOs and their channels, the echo): it names a length in
// quarter-note beats, hears the rate of one period of that length, and receives trigger notes from the
// CSynchronizer on the beat grid (source kMidiSourceSynchronizer): a note-on at every multiple of the
// length (note 36 on a bar start, 48 otherwise, velocity 127), a note-off after the gate fraction.
//
// The synchronizer calls these on the audio thread inside the block, and on the thread that sets the tempo
// (under the program lock).
class CSyncable : public CMidiControllable
{
public:
    // "None" for the times below.
    static constexpr double kNoTime = 1e12;

    // Times in samples relative to the start of the synchronizer's current block.
    struct SyncTimes
    {
        double length = kNoTime; // beats, as last read
        double nextNoteOn = kNoTime;
        double pendingNoteOff = kNoTime;
        double nextEvent = kNoTime;
        double period = kNoTime;
    };

    // Beats per period; 0 or less: not synchronised (rate 0, no triggers).
    virtual double GetSyncLength() = 0;
    // Fraction of the period during which the trigger note stays on; 0 or less: the note-off follows the
    // note-on at once.
    virtual double GetSyncDuration();
    // Frequency in Hz of one period at the current tempo.
    virtual void SetSyncRate(float rate);

    const SyncTimes& GetSyncTimes() const { return m_syncTimes; }

private:
    friend class CSynchronizer;

    SyncTimes m_syncTimes;
};
