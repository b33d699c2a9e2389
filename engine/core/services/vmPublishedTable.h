#pragma once
// A table that the audio thread reads while another thread rebuilds it. It has two copies: readers see the
// published one, a rebuild writes the other one (Back) and then publishes it by swapping the pointer. The
// swap takes the environment's program lock, which the audio thread holds for a whole block, so no block
// ever sees a half-written table or has its table rewritten under it; the next rebuild writes the copy no
// block can still be reading.
//
// Sized once at construction (never grows). Readers: the audio thread inside a block, or any thread that
// holds the program lock. Back and Publish: one rebuilding thread at a time.

#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <vector>

template <typename T> class vmPublishedTable
{
public:
    explicit vmPublishedTable(std::size_t size, const T& value = T())
        : m_copies{std::vector<T>(size, value), std::vector<T>(size, value)}
    {
    }
    vmPublishedTable(const vmPublishedTable&) = delete;
    vmPublishedTable& operator=(const vmPublishedTable&) = delete;

    const T* Read() const { return m_copies[m_front.load(std::memory_order_acquire)].data(); }
    std::size_t GetSize() const { return m_copies[0].size(); }

    // The copy no reader sees; valid until Publish.
    T* Back() { return m_copies[1 - m_front.load(std::memory_order_relaxed)].data(); }

    // Makes the back copy the published one.
    void Publish(wxCriticalSection& programLock)
    {
        wxCriticalSectionLocker lock(programLock);
        PublishLocked();
    }
    // The same for a caller that already holds the program lock.
    void PublishLocked()
    {
        m_front.store(1 - m_front.load(std::memory_order_relaxed), std::memory_order_release);
    }

private:
    std::vector<T> m_copies[2];
    std::atomic<int> m_front{0};
};
