#pragma once
// A bounded queue of plain values that any number of threads fill and one thread empties, without a lock
// and without allocating after construction: a producer never waits for another thread (a full queue
// refuses the value), and the consumer never waits either. Each cell's sequence tells whose turn it is:
// position (free for the producer of that position), position + 1 (filled, for the consumer), position +
// capacity (free again, next lap).
//
// Push from any thread; Pop and ForEachQueued from the one consumer thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename T, std::size_t kCapacity> class vmMpscQueue
{
public:
    vmMpscQueue()
    {
        for (std::size_t i = 0; i < kCapacity; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    vmMpscQueue(const vmMpscQueue&) = delete;
    vmMpscQueue& operator=(const vmMpscQueue&) = delete;

    // False when the queue holds kCapacity values.
    bool Push(const T& value)
    {
        std::size_t position = m_enqueue.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = m_cells[position % kCapacity];
            const auto lag =
                static_cast<std::ptrdiff_t>(cell.sequence.load(std::memory_order_acquire) - position);
            if (lag < 0)
                return false; // the consumer has not freed this cell of the previous lap
            if (lag > 0)
            {
                position = m_enqueue.load(std::memory_order_relaxed); // another producer took it
                continue;
            }
            if (m_enqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.value = value;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
    }

    // False when empty (or when the oldest value is still being written: it comes with the next Pop).
    bool Pop(T& value)
    {
        const std::size_t position = m_dequeue.load(std::memory_order_relaxed);
        Cell& cell = m_cells[position % kCapacity];
        if (cell.sequence.load(std::memory_order_acquire) != position + 1)
            return false;
        value = cell.value;
        cell.sequence.store(position + kCapacity, std::memory_order_release);
        m_dequeue.store(position + 1, std::memory_order_relaxed);
        return true;
    }

    // Calls action(value) on each queued value, oldest first, leaving them queued.
    template <typename Action> void ForEachQueued(Action action) const
    {
        for (std::size_t position = m_dequeue.load(std::memory_order_relaxed);; ++position)
        {
            const Cell& cell = m_cells[position % kCapacity];
            if (cell.sequence.load(std::memory_order_acquire) != position + 1)
                return;
            action(cell.value);
        }
    }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };

    std::array<Cell, kCapacity> m_cells;
    alignas(64) std::atomic<std::size_t> m_enqueue{0};
    alignas(64) std::atomic<std::size_t> m_dequeue{0};
};
