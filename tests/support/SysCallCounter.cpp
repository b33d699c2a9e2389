/*
 * Defines the C library's output and lock functions under their own names, so that calls land
 * here, are counted and go on to the real functions. The counts are running totals per thread that
 * rise only while that thread's t_counting is set; a counter remembers the totals at its
 * construction and reports the difference. The allowed locks are one table of addresses shared by
 * all threads, so a lock recorded on one thread is recognised on another. Under ThreadSanitizer
 * nothing is interposed.
 */
#include "support/SysCallCounter.h"

#if defined(__SANITIZE_THREAD__)

namespace testsupport
{
SysCallCounter::SysCallCounter() : m_writes(0), m_locks(0), m_lockWaits(0), m_allowedLocks(0) {}
SysCallCounter::~SysCallCounter() = default;
long SysCallCounter::GetWrites() const
{
    return 0;
}
long SysCallCounter::GetLocks() const
{
    return 0;
}

long SysCallCounter::GetLockWaits() const
{
    return 0;
}
long SysCallCounter::GetAllowedLocks() const
{
    return 0;
}
// The action still runs, although no lock is recorded, so its own effects are the same in both
// builds.
void SysCallCounter::AllowLocksTakenBy(const std::function<void()>& action)
{
    action();
}
void SysCallCounter::AllowNoLocks() {}
bool SysCallCounter::IsAvailable()
{
    return false;
}
} // namespace testsupport

#else

#include <dlfcn.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace
{
// Plain thread-local values: reading them calls nothing that is counted.
thread_local bool t_counting = false;
thread_local bool t_recordingAllowed = false;
thread_local long t_writes = 0;
thread_local long t_locks = 0;
thread_local long t_lockWaits = 0;
thread_local long t_allowedLocks = 0;

constexpr int kMaxAllowed = 8;
std::atomic<const void*> g_allowed[kMaxAllowed];

void CountWrite()
{
    if (t_counting)
        ++t_writes;
}

void CountLock(const void* lock)
{
    // While recording, a lock goes into the first free slot unless an earlier slot already holds
    // it, and is not added to either lock count. The exchange lets several threads claim slots at
    // once; expected is reset for each slot because a failed exchange overwrites it. With all 8
    // slots taken, a further lock is not recorded and later counts as an ordinary one.
    if (t_recordingAllowed)
    {
        for (auto& slot : g_allowed)
        {
            const void* expected = nullptr;
            if (slot.load() == lock || slot.compare_exchange_strong(expected, lock))
                return;
        }
        return;
    }
    if (!t_counting)
        return;
    // An acquisition goes into exactly one of the two totals, by the address of its lock.
    for (const auto& slot : g_allowed)
        if (slot.load() == lock)
        {
            ++t_allowedLocks;
            return;
        }
    ++t_locks;
}

// RTLD_NEXT looks for the name after this binary in the search order, which passes over the
// definitions below. Calling write by its plain name from inside them would recurse.
template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Resolved once before main, so no counted call ever resolves a symbol itself.
struct Real
{
    ssize_t (*write)(int, const void*, size_t) = Next<decltype(write)>("write");
    ssize_t (*writev)(int, const iovec*, int) = Next<decltype(writev)>("writev");
    ssize_t (*pwrite)(int, const void*, size_t, off_t) = Next<decltype(pwrite)>("pwrite");
    size_t (*fwrite)(const void*, size_t, size_t, FILE*) = Next<decltype(fwrite)>("fwrite");
    int (*fputs)(const char*, FILE*) = Next<decltype(fputs)>("fputs");
    int (*fputc)(int, FILE*) = Next<decltype(fputc)>("fputc");
    int (*vfprintf)(FILE*, const char*, va_list) = Next<decltype(vfprintf)>("vfprintf");
    int (*fflush)(FILE*) = Next<decltype(fflush)>("fflush");
    int (*mutexLock)(pthread_mutex_t*) = Next<decltype(mutexLock)>("pthread_mutex_lock");
    int (*mutexTryLock)(pthread_mutex_t*) = Next<decltype(mutexTryLock)>("pthread_mutex_trylock");
    int (*rdlock)(pthread_rwlock_t*) = Next<decltype(rdlock)>("pthread_rwlock_rdlock");
    int (*wrlock)(pthread_rwlock_t*) = Next<decltype(wrlock)>("pthread_rwlock_wrlock");
};
// The local static is built on first use, so a static initialiser elsewhere that writes or locks
// before g_real is set up still finds the pointers filled.
const Real& GetReal()
{
    static const Real real;
    return real;
}
[[maybe_unused]] const Real& g_real = GetReal();
} // namespace

// Exported whatever the build's default visibility, so that the shared libraries' calls reach them too.
#define VM_INTERPOSE __attribute__((visibility("default")))

extern "C"
{
    VM_INTERPOSE ssize_t write(int fd, const void* data, size_t size)
    {
        CountWrite();
        return GetReal().write(fd, data, size);
    }
    VM_INTERPOSE ssize_t writev(int fd, const iovec* vectors, int count)
    {
        CountWrite();
        return GetReal().writev(fd, vectors, count);
    }
    VM_INTERPOSE ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
    {
        CountWrite();
        return GetReal().pwrite(fd, data, size, offset);
    }
    VM_INTERPOSE size_t fwrite(const void* data, size_t size, size_t count, FILE* file)
    {
        CountWrite();
        return GetReal().fwrite(data, size, count, file);
    }
    VM_INTERPOSE int fputs(const char* text, FILE* file)
    {
        CountWrite();
        return GetReal().fputs(text, file);
    }
    VM_INTERPOSE int fputc(int c, FILE* file)
    {
        CountWrite();
        return GetReal().fputc(c, file);
    }
    VM_INTERPOSE int vfprintf(FILE* file, const char* format, va_list args)
    {
        CountWrite();
        return GetReal().vfprintf(file, format, args);
    }
    // Calls the real vfprintf by pointer rather than the one above, which would count the same
    // output twice.
    VM_INTERPOSE int fprintf(FILE* file, const char* format, ...)
    {
        CountWrite();
        va_list args;
        va_start(args, format);
        const int written = GetReal().vfprintf(file, format, args);
        va_end(args);
        return written;
    }
    // Counts as a write even when the stream has nothing buffered.
    VM_INTERPOSE int fflush(FILE* file)
    {
        CountWrite();
        return GetReal().fflush(file);
    }
    VM_INTERPOSE int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        CountLock(mutex);
        if (!t_counting)
            return GetReal().mutexLock(mutex);
        // A counting thread tries first: a lock that is taken (by another thread) means a wait.
        const int tried = GetReal().mutexTryLock(mutex);
        // Anything but EBUSY is final: 0 means the lock is now held, and an error goes back to the
        // caller. Only EBUSY leads to the blocking call, after the wait is counted.
        if (tried != EBUSY)
            return tried;
        ++t_lockWaits;
        return GetReal().mutexLock(mutex);
    }
    // Read-write locks add to the acquisitions only; a wait for one does not show in t_lockWaits.
    VM_INTERPOSE int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        CountLock(lock);
        return GetReal().rdlock(lock);
    }
    VM_INTERPOSE int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        CountLock(lock);
        return GetReal().wrlock(lock);
    }
}

namespace testsupport
{
// The totals are never reset: if t_writes is 5 here and 7 later, GetWrites gives 2. The getters
// read the calling thread's totals, so they only make sense on the thread that made the counter.
SysCallCounter::SysCallCounter()
    : m_writes(t_writes), m_locks(t_locks), m_lockWaits(t_lockWaits), m_allowedLocks(t_allowedLocks)
{
    t_counting = true;
}

SysCallCounter::~SysCallCounter()
{
    // The flag is a single one per thread, so the end of a counter stops the counting for any
    // other still alive on that thread.
    t_counting = false;
}

long SysCallCounter::GetWrites() const
{
    return t_writes - m_writes;
}

long SysCallCounter::GetLocks() const
{
    return t_locks - m_locks;
}

long SysCallCounter::GetLockWaits() const
{
    return t_lockWaits - m_lockWaits;
}

long SysCallCounter::GetAllowedLocks() const
{
    return t_allowedLocks - m_allowedLocks;
}

void SysCallCounter::AllowLocksTakenBy(const std::function<void()>& action)
{
    t_recordingAllowed = true;
    action();
    t_recordingAllowed = false;
}

void SysCallCounter::AllowNoLocks()
{
    // The slots hold bare addresses, so an entry left behind after its lock is destroyed would
    // also match a new lock at the same address.
    for (auto& slot : g_allowed)
        slot.store(nullptr);
}

bool SysCallCounter::IsAvailable()
{
    return true;
}
} // namespace testsupport

#endif
