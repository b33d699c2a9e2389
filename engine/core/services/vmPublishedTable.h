#pragma once
// A table that the audio thread reads while another thread rebuilds it. It has two copies: readers see the
// published one, a rebuild writes the other one (Back) and then publishes it by swapping the pointer. No
// block ever sees a half-written table or has its table rewritten under it, and none waits for the writer:
// after a swap the old copy may still be read by the block in flight, so the next rebuild's Back waits (on
// the writer's thread) until that block has ended (vmBlockClock) before it hands the copy out.
//
// Sized once at construction (never grows). Readers: the audio thread inside a block, fetching the table at
// each use (never keeping the pointer from one block to the next), or a thread that holds the program lock.
// Writers, one thread at a time: Back and Publish from any thread; BackLocked and PublishLocked for a writer
// that holds the program lock (no block is in flight) or is the audio thread.

#include "engine/core/services/vmBlockClock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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

    // The copy no reader sees, once no block reads it any more; valid until Publish.
    T* Back(const vmBlockClock& blocks)
    {
        blocks.WaitUntilBlockEnded(m_publishedAt);
        return BackLocked();
    }
    // Makes the back copy the published one.
    void Publish(const vmBlockClock& blocks)
    {
        m_front.store(1 - m_front.load(std::memory_order_relaxed));
        m_publishedAt = blocks.Now();
    }

    // The same for a writer that holds the program lock or is the audio thread.
    T* BackLocked() { return m_copies[1 - m_front.load(std::memory_order_relaxed)].data(); }
    void PublishLocked()
    {
        m_front.store(1 - m_front.load(std::memory_order_relaxed), std::memory_order_release);
    }

private:
    std::vector<T> m_copies[2];
    std::atomic<int> m_front{0};
    // The block clock's count at the last Publish (the writer's own).
    std::uint64_t m_publishedAt = 0;
};
