#pragma once
// Parameter changes a host makes from its own threads, handed to the audio thread without a lock: the
// latest value of each host index waits in an atomic slot, and a bit per index says that it waits. The block
// picks them up at its start, so the parameters' stores, smoothing and listeners stay the audio thread's,
// and a parameter automated many times between two blocks is applied once, with its last value.
//
// Threads: Post and Peek from any thread; Drain from one thread at a time (the audio thread at a block's
// start, or a thread that holds the engine). No call locks or allocates.

#include <atomic>
#include <cstdint>
#include <memory>

class CHostParameterChanges
{
public:
    // For host indices 0 .. capacity-1.
    explicit CHostParameterChanges(int capacity);

    int GetCapacity() const { return m_capacity; }
    // Records the newest value of a host index; false for an index outside the capacity (nothing recorded).
    bool Post(int index, float normalised);
    // The value waiting for a host index, if one waits.
    bool Peek(int index, float& normalised) const;
    // Some change waits.
    bool HasWaiting() const;

    // Hands every waiting change to apply(index, normalised), in index order, and forgets it. A change
    // posted meanwhile is either handed over now or left for the next drain.
    template <typename Apply> void Drain(Apply&& apply)
    {
        for (int word = 0; word < m_wordCount; ++word)
        {
            std::uint64_t bits = m_waiting[word].exchange(0, std::memory_order_acquire);
            while (bits != 0)
            {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                const int index = word * kBitsPerWord + bit;
                apply(index, m_values[index].load(std::memory_order_relaxed));
            }
        }
    }

private:
    static constexpr int kBitsPerWord = 64;

    int m_capacity;
    int m_wordCount;
    std::unique_ptr<std::atomic<float>[]> m_values;
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_waiting;
};
