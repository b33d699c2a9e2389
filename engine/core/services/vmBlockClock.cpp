#include "engine/core/services/vmBlockClock.h"

#include <chrono>

void vmBlockClock::WaitUntilBlockEnded(std::uint64_t stamp) const
{
    // An even stamp: no block was running. The audio thread's own block reads nothing while its code swaps.
    if ((stamp & 1) == 0 || m_blockThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return;
    // A block ends within its own time; the writer polls meanwhile rather than keep a lock the block takes.
    while (m_edges.load() == stamp)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}
