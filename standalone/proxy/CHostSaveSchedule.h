#pragma once
// When the standalone program writes its engine's state while it runs: a quiet second after the last change,
// so that a crash or a power cut loses at most the last moments, while a knob turned for a while is written
// once, when it rests. A change is whatever moves the engine's change mark: an edit of the current program,
// another program selected, a bank or preset read (the engine then asks its host to update its display).
//
// Main thread (the program's save timer). The times come from the caller, so tests need no clock.

#include <chrono>

class CHostSaveSchedule
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kQuietTime = std::chrono::seconds(1);

    struct Mark
    {
        unsigned edits = 0;
        int program = -1;
        unsigned displayUpdates = 0;

        bool operator==(const Mark& other) const
        {
            return edits == other.edits && program == other.program && displayUpdates == other.displayUpdates;
        }
        bool operator!=(const Mark& other) const { return !(*this == other); }
    };

    // The state the mark stands for is on disk (read at start, or written: a failed write is tried again
    // after the next change, not at every tick).
    void Saved(const Mark& mark)
    {
        m_saved = mark;
        m_seen = mark;
    }
    // True when the mark differs from the saved one and has not moved for kQuietTime up to now.
    bool IsDue(const Mark& mark, Clock::time_point now)
    {
        if (mark != m_seen)
        {
            m_seen = mark;
            m_changedAt = now;
        }
        return m_seen != m_saved && now - m_changedAt >= kQuietTime;
    }

private:
    Mark m_saved;
    Mark m_seen;
    Clock::time_point m_changedAt;
};
