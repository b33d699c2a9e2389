#pragma once
// Waiting on several descriptors at once without a busy loop: a thread that owns a socket and a child's pidfd
// sleeps in WaitForDescriptors until one of them has something, another thread wakes it through a
// CDescriptorWake, or the time-out passes.
//
// CDescriptorWake: Send from any thread (never blocks, never allocates); Fd and Clear from the waiting
// thread. Wakes sent while the waiter is busy are kept until Clear, so none is lost.

#include <cstddef>

class CDescriptorWake
{
public:
    CDescriptorWake();
    ~CDescriptorWake();
    CDescriptorWake(const CDescriptorWake&) = delete;
    CDescriptorWake& operator=(const CDescriptorWake&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Readable while a wake is pending, for WaitForDescriptors.
    int Fd() const { return m_fd; }
    void Send();
    // Forgets the pending wakes (the waiter is about to look at everything they may have announced).
    void Clear();

private:
    int m_fd = -1;
};

struct DescriptorWatch
{
    int fd = -1;            // ignored when negative
    bool wantWrite = false; // also wake when it can take bytes
    // Filled in by the wait.
    bool readable = false; // has bytes, an end of file, or (pidfd) its process has ended
    bool writable = false;
    bool failed = false; // an error or a hang-up on it
};

// Waits up to timeoutMs (negative: without a limit) for one of the watches; retries interrupted waits with
// the time that is left. False when the time passed with nothing to report.
bool WaitForDescriptors(DescriptorWatch* watches, std::size_t count, int timeoutMs);
