#pragma once
// What the audio system asks of the engine it plays (the engine proxy, which the application connects to it).
//
// Audio thread only, one block after another: the engine hears a new rate before the block that runs at it,
// then takes the MIDI messages that arrived since the last block, then renders the block.

class CHostAudioSource
{
public:
    virtual ~CHostAudioSource() = default;

    virtual void SetSampleRate(double rateHz) = 0;
    // The MIDI messages received since the last block reach the engine before the next block.
    virtual void FlushMidiEvents() = 0;
    // Renders one block of frames; outputs gets the engine's output arrays, the answer is their count.
    virtual long Process(long frames, float* const*& outputs) = 0;
};
