#pragma once
// A plain delay line of up to a maximum time, in the scalar or the four-lane layout (vmBlockSupport.h).
// The output is the input delayed by the current length; a length of 0 delays by one sample (scalar) or
// one quad (four-lane). Also the ring buffer of vmDelayTapped, which reads it at its full allocated length.
//
// Owned by its effect. The constructor and a sample-rate change allocate (the change arrives on the audio
// thread at the start of a block); SetTime runs where a parameter changes, under the program lock, because
// it moves the end of the ring and zeroes the region it grows into; Process runs on the audio thread and
// allocates nothing. Times in ms.

#include "engine/effects/blocks/vmDelayRings.h"

class vmDelay : public vmDelayRings
{
public:
    vmDelay(CModuleEnv* pEnv, int maxMs);
    ~vmDelay() override;

    // Stores the time; the end of the ring moves to min(allocated, the time's length), and a region the ring
    // grows into is zeroed. The position stays and wraps at its next advance.
    void SetTime(float ms);
    // Zeroes the ring and puts the position at its start.
    void Clear();

    // Delays frames samples of src into dst (dst may equal src). In the four-lane layout frames is a multiple
    // of 4 and both arrays are 16-byte aligned.
    void Process(float* dst, const float* src, int frames);

    float GetTimeMs() const { return m_timeMs; }
    // Current length in samples (the four-lane layout counts whole quads of 4 samples).
    int GetLengthSamples() const { return m_length * Unit(); }
    // The whole allocated ring, for vmDelayTapped.
    float* GetRing() { return RingStart(0); }
    int GetRingSamples() const { return GetAllocatedUnits() * Unit(); }

private:
    void Allocate() override;

    int m_length = 0;   // units
    int m_position = 0; // units
    float m_timeMs;
};
