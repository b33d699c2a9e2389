/*
 * Moves audio from the thread that calls Feed to a file through a ring with one producer and one
 * consumer. Two running frame counts, reduced modulo the capacity only to find a slot, say what is
 * in the ring: their difference is the fill, equal counts mean empty. Feed advances only the write
 * count and Drain only the read count, so neither needs a lock. Open resets both before it starts
 * the writer thread, and Close joins that thread before it drains the rest itself, which keeps a
 * single consumer.
 */
#include "platform/audio/CWavTap.h"

#include <chrono>

namespace
{

// Periods the ring holds: the writer empties it every 20 ms, so 64 periods of 256 frames (370 ms at
// 44.1 kHz) leave it a wide margin for a slow disk.
constexpr size_t kRingPeriods = 64;
constexpr auto kWriteInterval = std::chrono::milliseconds(20);
// The format's size fields are 32-bit: a recording stops growing just below 4 GiB.
constexpr std::uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

// Lowest byte first whatever the machine's byte order: 44100 (0xAC44) in 4 bytes gives 44 AC 00
// 00.
void PutLittleEndian(unsigned char* p, std::uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        p[b] = static_cast<unsigned char>(value >> (8 * b));
}

} // namespace

CWavTap::~CWavTap()
{
    Close();
}

bool CWavTap::Open(const std::string& path, int rateHz, int maxPeriodFrames)
{
    // An earlier recording ends first, so that its writer is not running while the ring and the
    // counts are reset.
    Close();
    m_pFile = std::fopen(path.c_str(), "wb");
    if (m_pFile == nullptr)
        return false;
    m_rateHz = rateHz;
    m_capacityFrames = kRingPeriods * static_cast<size_t>(maxPeriodFrames);
    m_ring.assign(m_capacityFrames * kChannels, 0);
    m_writeFrame.store(0);
    m_readFrame.store(0);
    m_dropped.store(0);
    m_dataBytes = 0;
    // Zero sizes for now: this reserves the 44 bytes that the samples follow.
    WriteHeader(0);
    m_end.store(false);
    m_writer = std::thread(&CWavTap::WriteLoop, this);
    return true;
}

void CWavTap::Close()
{
    if (m_pFile == nullptr)
        return;
    m_end.store(true);
    if (m_writer.joinable())
        m_writer.join();
    // Frames fed after the writer's last pass are still in the ring.
    Drain();
    WriteHeader(m_dataBytes);
    std::fclose(m_pFile);
    m_pFile = nullptr;
}

void CWavTap::Feed(const std::int32_t* const* channels, int frames)
{
    const size_t write = m_writeFrame.load(std::memory_order_relaxed);
    // Acquire pairs with the release in Drain: slots counted as read have really been copied out
    // before they are overwritten.
    const size_t read = m_readFrame.load(std::memory_order_acquire);
    // A period goes in whole or not at all. With 16384 frames of capacity and 16000 waiting, 256
    // more fit and 512 are dropped.
    if (write - read + static_cast<size_t>(frames) > m_capacityFrames)
    {
        m_dropped.fetch_add(frames, std::memory_order_relaxed);
        return;
    }
    for (int i = 0; i < frames; ++i)
    {
        const size_t slot = ((write + static_cast<size_t>(i)) % m_capacityFrames) * kChannels;
        for (int c = 0; c < kChannels; ++c)
            m_ring[slot + static_cast<size_t>(c)] = static_cast<std::int16_t>(channels[c][i] >> 16);
    }
    m_writeFrame.store(write + static_cast<size_t>(frames), std::memory_order_release);
}

void CWavTap::WriteLoop()
{
    while (!m_end.load())
    {
        std::this_thread::sleep_for(kWriteInterval);
        Drain();
    }
}

void CWavTap::Drain()
{
    const size_t write = m_writeFrame.load(std::memory_order_acquire);
    size_t read = m_readFrame.load(std::memory_order_relaxed);
    while (read != write)
    {
        // Up to the ring's end at a time: the frames lie contiguous there.
        const size_t first = read % m_capacityFrames;
        // With a capacity of 16384, read 16000 and write 16600 take two passes: 384 frames to the
        // ring's end, then 216 from its start.
        const size_t count = std::min(write - read, m_capacityFrames - first);
        const std::uint32_t bytes = static_cast<std::uint32_t>(count * kChannels * sizeof(std::int16_t));
        // Frames past the size limit or not written stay out of the byte count, yet are consumed
        // below, so the ring keeps emptying.
        if (bytes <= kMaxDataBytes - m_dataBytes &&
            std::fwrite(&m_ring[first * kChannels], bytes, 1, m_pFile) == 1)
            m_dataBytes += bytes;
        read += count;
        m_readFrame.store(read, std::memory_order_release);
    }
}

void CWavTap::WriteHeader(std::uint32_t dataBytes)
{
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  1, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   0,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    PutLittleEndian(header + 22, kChannels, 2);
    PutLittleEndian(header + 24, static_cast<std::uint32_t>(m_rateHz), 4);
    PutLittleEndian(header + 28, static_cast<std::uint32_t>(m_rateHz) * kChannels * 2, 4);
    PutLittleEndian(header + 32, kChannels * 2, 2);
    PutLittleEndian(header + 40, dataBytes, 4);
    std::fseek(m_pFile, 0, SEEK_SET);
    std::fwrite(header, sizeof(header), 1, m_pFile);
    // Back to the end, so that the next samples are appended and do not overwrite the header.
    std::fseek(m_pFile, 0, SEEK_END);
}
