#pragma once
// A debug check that toolkit calls stay on the GUI thread. Controls hear of parameter changes on any thread
// (host automation, MIDI on the audio thread) and must only store what changed there; every place that is
// about to call the toolkit passes through Check first and leaves the call out when it answers false.
// Counting is off by default; tests switch it on and read the count of attempts made off the GUI thread.
//
// Any thread: the switch and the counters are atomics.

class CGuiThreadCheck
{
public:
    static void Enable(bool enabled);
    static bool IsEnabled();
    // False off the GUI thread, counted as a violation when enabled; where names the caller for the first
    // violation's record.
    static bool Check(const char* where);
    static int GetViolationCount();
    // The caller named by the first violation since the last reset, or an empty text.
    static const char* GetFirstViolation();
    static void Reset();
    // True on the thread that runs the toolkit (the thread that started it).
    static bool IsGuiThread();
};
