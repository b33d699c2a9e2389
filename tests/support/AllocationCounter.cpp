/*
 * Tallies one thread's heap requests by replacing the C allocation functions with versions that
 * note the size and forward to glibc or, in sanitizer builds, by registering a hook. Both routes
 * end in Count, which ignores the call unless that thread's flag is on. A counter raises the flag
 * while it lives and reads the thread's tallies.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace
{
// Plain thread-local values: reading them allocates nothing, even from inside the allocator.
thread_local bool t_counting = false;
// Never reset: a counter stores the value at its start and reports the difference, so 5 at the
// start and 8 now reads as 3.
thread_local long t_count = 0;
thread_local std::size_t t_largest = 0;

void Count(std::size_t size)
{
    if (!t_counting)
        return;
    ++t_count;
    if (size > t_largest)
        t_largest = size;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
void OnMalloc(const volatile void*, std::size_t size)
{
    Count(size);
}
void OnFree(const volatile void*) {}

// The constant exists for its initialiser, which registers the hooks during start-up.
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace

#else

// glibc's own allocator under the names it exports for wrappers like this one.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

extern "C" void* malloc(std::size_t size)
{
    Count(size);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    Count(count * size);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    // Counts the whole new size, even if the block grows in place: 100 to 150 bytes is one
    // allocation of 150.
    Count(size);
    return __libc_realloc(p, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** pp, std::size_t alignment, std::size_t size)
{
    Count(size);
    void* p = __libc_memalign(alignment, size);
    // Failure is told by the return value, and *pp keeps its old value.
    if (p == nullptr)
        return ENOMEM;
    *pp = p;
    return 0;
}

#endif

namespace testsupport
{
AllocationCounter::AllocationCounter() : m_start(t_count)
{
    t_counting = true;
    t_largest = 0;
}

AllocationCounter::~AllocationCounter()
{
    t_counting = false;
}

long AllocationCounter::GetCount() const
{
    return t_count - m_start;
}

std::size_t AllocationCounter::GetLargestSize() const
{
    return t_largest;
}
} // namespace testsupport
