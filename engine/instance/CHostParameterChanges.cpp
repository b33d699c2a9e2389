/*
 * Post writes the value and then sets its waiting bit; Drain clears a word of bits and then reads
 * the values, so a set bit has a value behind it. Peek reads in the same order but leaves the bit
 * set.
 */
#include "engine/instance/CHostParameterChanges.h"

#include <algorithm>

// The word count rounds up: 64 indices need one word, 65 need two. A negative capacity counts as
// zero, and Post then refuses every index.
CHostParameterChanges::CHostParameterChanges(int capacity)
    : m_capacity(std::max(capacity, 0)), m_wordCount((m_capacity + kBitsPerWord - 1) / kBitsPerWord),
      m_values(std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(m_capacity))),
      m_waiting(std::make_unique<std::atomic<std::uint64_t>[]>(static_cast<std::size_t>(m_wordCount)))
{
    for (int index = 0; index < m_capacity; ++index)
        m_values[index].store(0.0f, std::memory_order_relaxed);
    for (int word = 0; word < m_wordCount; ++word)
        m_waiting[word].store(0, std::memory_order_relaxed);
}

bool CHostParameterChanges::Post(int index, float normalised)
{
    if (index < 0 || index >= m_capacity)
        return false;
    m_values[index].store(normalised, std::memory_order_relaxed);
    // Release: whoever sees the bit sees the value stored before it (or a newer one).
    m_waiting[index / kBitsPerWord].fetch_or(std::uint64_t{1} << (index % kBitsPerWord),
                                             std::memory_order_release);
    return true;
}

bool CHostParameterChanges::Peek(int index, float& normalised) const
{
    if (index < 0 || index >= m_capacity)
        return false;
    const std::uint64_t bit = std::uint64_t{1} << (index % kBitsPerWord);
    if ((m_waiting[index / kBitsPerWord].load(std::memory_order_acquire) & bit) == 0)
        return false;
    normalised = m_values[index].load(std::memory_order_relaxed);
    return true;
}

// No value is read here, so relaxed loads do; the answer may be out of date at once.
bool CHostParameterChanges::HasWaiting() const
{
    for (int word = 0; word < m_wordCount; ++word)
    {
        if (m_waiting[word].load(std::memory_order_relaxed) != 0)
            return true;
    }
    return false;
}
