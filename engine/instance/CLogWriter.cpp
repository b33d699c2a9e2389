#include "engine/instance/CLogWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// Without a wake-up the writer looks at the ring this often while lines come, and half as often after each
// pass that finds none, down to kIdleWriterPeriod: an idle instance does not wake it a hundred times a
// second.
constexpr std::chrono::milliseconds kWriterPeriod{10};
constexpr std::chrono::milliseconds kIdleWriterPeriod{160};
// Room kept below the limit for the limit line and the footer.
constexpr long kClosingReserve = 256;
// The longest line the ring carries (longer ones are cut).
constexpr std::size_t kMaxLineLength = CLogWriter::kMaxLineSlots * CLogWriter::kSlotTextSize;
} // namespace

// One slot of the ring. The sequence tells whose turn it is: position (free for the producer of that
// position), position + 1 (published, for the writer), position + kSlotCount (free again, next lap). The
// first slot of a line carries its target and how many slots the line spans.
struct CLogWriter::Slot
{
    std::atomic<std::size_t> sequence{0};
    std::uint8_t target = 0;
    std::uint8_t slotCount = 0;
    std::uint16_t length = 0;
    char text[kSlotTextSize];
};

CLogWriter::CLogWriter() : m_pSlots(new Slot[kSlotCount])
{
    for (std::size_t i = 0; i < kSlotCount; ++i)
        m_pSlots[i].sequence.store(i, std::memory_order_relaxed);
}

CLogWriter::~CLogWriter()
{
    Stop();
}

CLogWriter::Slot& CLogWriter::SlotAt(std::size_t position) const
{
    return m_pSlots[position % kSlotCount];
}

void CLogWriter::Start(std::FILE* pLogFile, std::FILE* pVstFile)
{
    Stop();
    std::FILE* files[2] = {pLogFile, pVstFile};
    for (int i = 0; i < 2; ++i)
    {
        m_files[i] = File{};
        m_files[i].pFile = files[i];
        if (files[i] != nullptr)
            m_files[i].bytes = std::max(0L, std::ftell(files[i]));
    }
    m_stopping = false;
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { Run(); });
}

void CLogWriter::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wakeWriter.notify_one();
    m_thread.join();
    m_running.store(false, std::memory_order_release);
    // A thread waiting for its lines gets them now or never.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written.notify_all();
}

bool CLogWriter::Push(const char* text, Target target, bool wake)
{
    if (!m_running.load(std::memory_order_acquire))
        return false;
    if (text == nullptr)
        text = "";
    const std::size_t length = strnlen(text, kMaxLineLength);
    const std::size_t count = std::max<std::size_t>(1, (length + kSlotTextSize - 1) / kSlotTextSize);

    std::size_t position = m_enqueue.load(std::memory_order_relaxed);
    for (;;)
    {
        const std::size_t first = SlotAt(position).sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(first - position);
        if (lag > 0)
        {
            position = m_enqueue.load(std::memory_order_relaxed); // another producer took this position
            continue;
        }
        // The writer frees slots in order: when the last slot of the line is free, all before it are.
        const std::size_t last = position + count - 1;
        if (lag < 0 || SlotAt(last).sequence.load(std::memory_order_acquire) != last)
        {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        if (m_enqueue.compare_exchange_weak(position, position + count, std::memory_order_relaxed))
            break;
    }

    // The continuation slots are published before the first, so a published first slot means a whole line.
    for (std::size_t i = count; i-- > 0;)
    {
        Slot& slot = SlotAt(position + i);
        const std::size_t offset = i * kSlotTextSize;
        slot.length = static_cast<std::uint16_t>(std::min(kSlotTextSize, length - std::min(length, offset)));
        std::memcpy(slot.text, text + offset, slot.length);
        slot.target = target;
        slot.slotCount = static_cast<std::uint8_t>(count);
        slot.sequence.store(position + i + 1, std::memory_order_release);
    }
    if (wake)
        m_wakeWriter.notify_one();
    return true;
}

void CLogWriter::WaitUntilWritten()
{
    const std::size_t target = m_enqueue.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running.load(std::memory_order_acquire))
        return;
    m_wakeRequested = true;
    m_wakeWriter.notify_one();
    m_written.wait(lock,
                   [&] { return m_writtenPosition >= target || !m_running.load(std::memory_order_acquire); });
}

void CLogWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::chrono::milliseconds period = kWriterPeriod;
    for (;;)
    {
        const bool stopping = m_stopping;
        m_wakeRequested = false;
        lock.unlock();
        const bool wrote = Drain();
        lock.lock();
        m_writtenPosition = m_dequeue.load(std::memory_order_relaxed);
        m_written.notify_all();
        // Once asked to stop, the writer goes when a pass finds nothing more.
        if (stopping && !wrote)
            return;
        if (wrote)
            period = kWriterPeriod;
        else
        {
            m_wakeWriter.wait_for(lock, period, [this] { return m_wakeRequested || m_stopping; });
            period = std::min(2 * period, kIdleWriterPeriod);
        }
    }
}

bool CLogWriter::Drain()
{
    char line[kMaxLineLength];
    bool wrote = false;
    std::size_t position = m_dequeue.load(std::memory_order_relaxed);
    for (;;)
    {
        Slot& first = SlotAt(position);
        if (first.sequence.load(std::memory_order_acquire) != position + 1)
            break;
        const std::size_t count = first.slotCount;
        const int target = first.target;
        std::size_t length = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            Slot& slot = SlotAt(position + i);
            std::memcpy(line + length, slot.text, slot.length);
            length += slot.length;
            slot.sequence.store(position + i + kSlotCount, std::memory_order_release);
        }
        position += count;
        m_dequeue.store(position, std::memory_order_relaxed);
        for (int i = 0; i < 2; ++i)
            if ((target & (1 << i)) != 0)
                WriteLine(m_files[i], line, length);
        wrote = true;
    }

    const unsigned long dropped = m_dropped.load(std::memory_order_relaxed);
    if (dropped != m_droppedReported)
    {
        const int n =
            std::snprintf(line, sizeof line, "CLogWriter: %lu log lines dropped, the queue was full",
                          dropped - m_droppedReported);
        m_droppedReported = dropped;
        WriteLine(m_files[0], line, static_cast<std::size_t>(std::max(0, n)));
        wrote = true;
    }
    if (wrote)
        for (File& file : m_files)
            if (file.pFile != nullptr)
                std::fflush(file.pFile);
    return wrote;
}

void CLogWriter::WriteLine(File& file, const char* text, std::size_t length)
{
    if (file.pFile == nullptr || file.full)
        return;
    const long needed = static_cast<long>(length) + 1;
    if (file.bytes + needed > kMaxFileBytes - kClosingReserve)
    {
        file.full = true;
        file.bytes += std::fprintf(file.pFile, "%s\n", kLimitLine);
        return;
    }
    std::fwrite(text, 1, length, file.pFile);
    std::fputc('\n', file.pFile);
    file.bytes += needed;
}
