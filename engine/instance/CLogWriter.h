#pragma once
// The two log files of an instance and the thread that writes them. Any thread hands a line over with Push,
// which never waits, never allocates and never touches a file: the line is copied into a fixed ring of
// slots (many producers, one consumer) and the writer thread appends it to its file or files in the order
// of hand-over, flushing after every batch, so a line handed over with a wake-up reaches the disk within a
// few milliseconds, and one without (the audio thread's) within a sixth of a second at most. A full
// ring drops the line and counts it; the writer writes the count into the log once room is back. Each file
// stops growing at kMaxFileBytes with one last line that says so (the footer still follows it).
//
// Owned by the environment. Start and Stop on the thread that builds and destroys the instance; Push from
// any thread, the audio thread included; WaitUntilWritten from threads that may wait.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

class CLogWriter
{
public:
    enum Target : std::uint8_t
    {
        kLogFile = 1,
        kVstFile = 2,
        kBothFiles = kLogFile | kVstFile
    };

    // 8192 slots of 128 bytes: a megabyte per instance holds several thousand lines between two passes of
    // the writer, far more than a program change or a bank read writes at once.
    static constexpr std::size_t kSlotCount = 8192;
    static constexpr std::size_t kSlotTextSize = 116;
    // A line takes as many slots as its length needs, up to a line of the environment's longest format.
    static constexpr std::size_t kMaxLineSlots = 9;
    static constexpr long kMaxFileBytes = 4L * 1024 * 1024;
    static constexpr const char* kLimitLine = "Log limit of 4 MiB reached: further lines are not written";

    CLogWriter();
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    // Takes over the files (either may be null) and starts the writer thread.
    void Start(std::FILE* pLogFile, std::FILE* pVstFile);
    // Writes every line handed over so far, then ends the thread. The files stay open and the caller's.
    void Stop();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

    // Hands one line over (without its newline); wake asks the writer to start at once rather than at its
    // next pass (threads that must not make system calls pass false). False when the line was dropped.
    bool Push(const char* text, Target target, bool wake);
    // Returns once every line handed over before the call is written and flushed.
    void WaitUntilWritten();
    unsigned long GetDroppedCount() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    struct Slot;
    struct File
    {
        std::FILE* pFile = nullptr;
        long bytes = 0;
        bool full = false;
    };

    Slot& SlotAt(std::size_t position) const;
    void Run();
    // Writes what the ring holds; false when it was empty.
    bool Drain();
    void WriteLine(File& file, const char* text, std::size_t length);

    std::unique_ptr<Slot[]> m_pSlots;
    alignas(64) std::atomic<std::size_t> m_enqueue{0};
    alignas(64) std::atomic<std::size_t> m_dequeue{0};
    std::atomic<unsigned long> m_dropped{0};
    unsigned long m_droppedReported = 0;
    std::atomic<bool> m_running{false};
    File m_files[2];

    std::mutex m_mutex;
    std::condition_variable m_wakeWriter;
    std::condition_variable m_written;
    bool m_wakeRequested = false;
    bool m_stopping = false;
    std::size_t m_writtenPosition = 0;
    std::thread m_thread;
};
