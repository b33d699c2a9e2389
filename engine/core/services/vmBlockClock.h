#pragma once
// Counts the edges of the audio thread's blocks (a block's start and its end), so that a thread that swapped
// in a new copy of something blocks read can tell when no block reads the old copy any more, without a lock
// and without the audio thread ever waiting: a block that began before the swap may still read the old copy
// until it ends; every later block reads the new one.
//
// Threads: BeginBlock and EndBlock on the audio thread, around everything a block reads; Now and
// WaitUntilBlockEnded on any other thread (on the audio thread itself, which is then between the reads of
// its own block, they never wait). Nothing allocates.

#include <atomic>
#include <cstdint>
#include <thread>

class vmBlockClock
{
public:
    void BeginBlock()
    {
        m_blockThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_edges.fetch_add(1); // sequentially consistent: orders the block's reads after the count
    }
    void EndBlock() { m_edges.fetch_add(1); }

    // The edges so far: odd while a block runs. Taken right after a swap (sequentially consistent: a block
    // not counted yet reads what was swapped in).
    std::uint64_t Now() const { return m_edges.load(); }

    // Returns once the block that was running at stamp (if one was) has ended.
    void WaitUntilBlockEnded(std::uint64_t stamp) const;

private:
    std::atomic<std::uint64_t> m_edges{0};
    std::atomic<std::thread::id> m_blockThread{};
};
