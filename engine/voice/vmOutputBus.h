#pragma once

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/dsp/filter/CFilterOnePoleStereo.h"
#include "engine/dsp/vmSampleRateFollower.h"

#include <atomic>

class CModuleEnv;

// The end of the signal flow: the drain whose input block the oscillators, filters and effect slots that
// select "Output" add into (input 0; input 1 is unused). At the end of each tick it applies the master
// gain, the optional high pass (two one-pole sections on both channels) and the fall of an all notes off
// under way (CAllNotesOffFade, the MIDI input's), and holds the finished tick for the host; the block loop
// copies it out in whatever pieces the host asks for, so the host hears each tick one tick late. All notes
// off clears the high pass. A note listener of the MIDI input.
//
// Owned by the plug-in. Threads: FinishTick, CopyToHost and AllNotesOff on the audio thread inside the
// block's program lock. SetMasterGain (an atomic value read at the next tick) and SetHighPass (under the
// program lock) come from any thread. A sample-rate change, applied at the start of a block, recomputes the
// high pass for the new rate.
class vmOutputBus : public CSignalFlowComponent, public CMidiControllable, public vmSampleRateFollower
{
public:
    // At or below this the high pass is off.
    static constexpr float kHighPassOffHz = 2.0f;

    vmOutputBus(CModuleEnv* pEnv, int type, const std::string& name);
    ~vmOutputBus() override;

    // Linear gain; exactly 1.0 leaves the samples untouched.
    void SetMasterGain(float gain) { m_masterGain.store(gain, std::memory_order_relaxed); }
    float GetMasterGain() const { return m_masterGain.load(std::memory_order_relaxed); }
    // Corner in Hz; the high pass is on above 2 Hz.
    void SetHighPass(float freqHz);
    bool IsHighPassOn() const { return m_highPassOn; }

    bool AllNotesOff() override;

    // Where the tick's sources add their signal; the plug-in clears it at the start of every tick.
    vmSampleBlock& GetBusBlock() { return *GetInputBlock(0); }
    // Clears both input blocks for a new tick.
    void ClearInput();
    void ApplyMasterGain();
    // Gain and high pass on the bus block; the tick's frames are then held for the host.
    void FinishTick();
    // Copies up to *pFramesWanted held frames to the host's buffers, advances both host pointers and
    // lowers *pFramesWanted by the frames copied; returns them. Host buffers are overwritten.
    int CopyToHost(float** ppLeft, float** ppRight, int* pFramesWanted);
    int GetBufferedFrames() const { return m_buffered; }
    // Silences the held frames: the rest of a tick of a sound that has just been replaced (a new program, a
    // new rate) would sound after it as a fragment at full level. Their time still passes as the host takes
    // them.
    void SilenceBufferedFrames();

    // For tests that compare the two kernels (normally the processor decides).
    void SetUseSse(bool sse);

protected:
    // The poles depend on the rate: the corner stays where the setting put it.
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    CModuleEnv* m_pEnv;
    // Frames are read from this offset of the bus block rather than through pointers, so a block resized
    // by a sample-rate change leaves nothing dangling.
    int m_readOffset = 0;
    int m_buffered = 0;
    std::atomic<float> m_masterGain{1.0f};
    CFilterOnePoleStereo m_highPass;
    float m_highPassHz = 0.0f;
    bool m_highPassOn = false;
};
