#pragma once
// Counts, on the calling thread while a counter is alive, what a thread that renders audio must not do:
// writes to files (write, writev, pwrite and the C streams' output and flush calls) and lock acquisitions
// (pthread mutexes and read-write locks), except the locks a test names as allowed (the program lock), and
// the waits among them: mutexes it found held by another thread, the allowed ones included. On another
// thread (the editor's) it counts the acquisitions of the allowed locks: the ones that thread must not take.
// Interposes the C library's functions in the unit test binary. Not available under ThreadSanitizer, whose
// own interceptors of the lock functions must see every call: IsAvailable() says so and the counts stay 0.

#include <functional>

namespace testsupport
{
class SysCallCounter
{
public:
    SysCallCounter();
    ~SysCallCounter();

    SysCallCounter(const SysCallCounter&) = delete;
    SysCallCounter& operator=(const SysCallCounter&) = delete;

    // Writes and flushes by this thread since the counter was made.
    long GetWrites() const;
    // Lock acquisitions by this thread, other than of the allowed locks, since the counter was made.
    long GetLocks() const;
    // Lock acquisitions by this thread that found the lock held by another thread, of any lock (the allowed
    // ones too): each is a wait for that thread.
    long GetLockWaits() const;
    // Acquisitions of the allowed locks by this thread.
    long GetAllowedLocks() const;

    // Every lock the action acquires on this thread becomes allowed (until AllowNoLocks).
    static void AllowLocksTakenBy(const std::function<void()>& action);
    static void AllowNoLocks();
    static bool IsAvailable();

private:
    long m_writes;
    long m_locks;
    long m_lockWaits;
    long m_allowedLocks;
};
} // namespace testsupport
