#pragma once
// Writes what a device thread plays into a 16-bit stereo WAV file, without the device thread touching the
// file: Feed copies a period into a fixed ring (dropping and counting what does not fit), and a writer
// thread of the tap's own empties the ring into the file every 20 ms. Open, Close: main thread; Feed: the
// device thread, between them.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

class CWavTap
{
public:
    static constexpr int kChannels = 2;

    CWavTap() = default;
    ~CWavTap();
    CWavTap(const CWavTap&) = delete;
    CWavTap& operator=(const CWavTap&) = delete;

    // Creates the file (a header, no data yet) and starts the writer; false when the file cannot be made.
    bool Open(const std::string& path, int rateHz, int maxPeriodFrames);
    // Stops the writer, writes what is left and completes the header.
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

    // One period of 32-bit samples per channel (the upper 16 bits are kept).
    void Feed(const std::int32_t* const* channels, int frames);
    std::int64_t DroppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    void WriteLoop();
    void Drain();
    void WriteHeader(std::uint32_t dataBytes);

    std::FILE* m_pFile = nullptr;
    int m_rateHz = 0;
    std::vector<std::int16_t> m_ring; // interleaved frames
    size_t m_capacityFrames = 0;
    std::atomic<size_t> m_writeFrame{0}; // frames fed so far (device thread)
    std::atomic<size_t> m_readFrame{0};  // frames written so far (writer thread)
    std::atomic<std::int64_t> m_dropped{0};
    std::uint32_t m_dataBytes = 0;
    std::atomic<bool> m_end{false};
    std::thread m_writer;
};
