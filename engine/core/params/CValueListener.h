#pragma once

// Receiver of one float value on the audio path (the DSP side of a parameter, a buddy connector, a per-voice
// modulation channel). Registered once with a CValueListenerMgr and called on the thread that changes the
// value, usually the audio thread: OnValue must not allocate, lock or log.
class CValueListener
{
public:
    virtual ~CValueListener() = default;

    // id is the id the listener registered with, or the sender's id when it registered with a negative id.
    virtual void OnValue(int id, float value) = 0;
};
