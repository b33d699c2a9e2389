#pragma once
// A ring of floats with a write position and a separate read position, the delay line of the echo: the
// owner writes a sample and reads one per frame, so the read position trails the write position by the
// delay.
//
// Owned by its line. Resize allocates and belongs to the thread that builds the line; Clear and
// SetReadOffset run under the program lock; Write and Read run on the audio thread.

#include <memory>

class CAudioBuffer
{
public:
    explicit CAudioBuffer(int size);

    CAudioBuffer(const CAudioBuffer&) = delete;
    CAudioBuffer& operator=(const CAudioBuffer&) = delete;

    // A different size replaces the array by that many zeros and puts both positions at the start.
    void Resize(int size);
    // size > 0 makes the logical size smaller (never above the allocated one); then zeroes the logical size,
    // puts the write position at the start and the read position too when it lies beyond the end.
    void Clear(int size);
    // Read position = write position + offset, brought into the ring.
    void SetReadOffset(int offset);

    void Write(float x)
    {
        m_pData[m_write] = x;
        if (++m_write >= m_size)
            m_write = 0;
    }
    float Read()
    {
        m_lastRead = m_pData[m_read];
        if (++m_read >= m_size)
            m_read = 0;
        return m_lastRead;
    }

    int GetSize() const { return m_size; }
    int GetWritePosition() const { return m_write; }
    int GetReadPosition() const { return m_read; }
    float GetLastRead() const { return m_lastRead; }

private:
    std::unique_ptr<float[]> m_pData;
    int m_allocated = 0;
    int m_size = -1;
    int m_write = 0;
    int m_read = 0;
    float m_lastRead = 0.0f;
};
