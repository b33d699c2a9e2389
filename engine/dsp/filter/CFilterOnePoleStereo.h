#pragma once

#include "engine/dsp/filter/vmOnePoleCascade.h"

class CModuleEnv;

// A stereo cascade of up to four first-order sections: a cheap low, high or band pass for the output bus's
// high pass and the reverb's tone filter. Both channels share the coefficients and keep their own state.
// Sections 1 and 2 use the first coefficient set, sections 3 and 4 the second.
//
// Owned by value by its user. Coefficients are plain floats: a change from another thread must not overlap
// Process, so owners make it under the environment's program lock (as the output bus does), and the next
// Process picks it up. Process and Reset run on the audio thread (Reset also from an all-notes-off).
class CFilterOnePoleStereo
{
public:
    static constexpr int kLowPass = 0;
    static constexpr int kHighPass = 1;
    static constexpr int kBandPass = 2;
    static constexpr int kLeftChannel = 1;
    static constexpr int kRightChannel = 2;

    // Four sections on both channels, zero coefficients; the path follows the processor's SSE flag.
    explicit CFilterOnePoleStereo(CModuleEnv* pEnv);

    // order: number of sections - 1, 0..3 (clamped). mask: kLeftChannel | kRightChannel.
    void SetOrder(int order);
    void SetChannelMask(int mask) { m_channelMask = mask; }
    int GetOrder() const { return m_order; }

    // Type kLowPass: both sets a low pass of pole a (limited to 0.98). kHighPass: both sets a high pass of
    // pole b (not limited; a is unused). kBandPass: the low pass of pole a first, the high pass of pole b
    // second. Any other type leaves the coefficients as they were.
    void SetCoefficients(float a, float b, int type);

    // Sets both poles to exp(-4 pi f / rate) for the given type. The factor 4 (not 2) puts the real corner of
    // the output bus's two-section high pass about 3.1 times above f; stored programs were voiced with it.
    // A negative or undefined frequency counts as 0 Hz (pole 1), which keeps the sections stable.
    void SetFrequency(float freqHz, int type);

    // Filters frames samples of each channel enabled in the mask from src into dst (dst may equal src). A
    // channel left out of the mask is not written.
    void Process(float* dstLeft, float* dstRight, const float* srcLeft, const float* srcRight, int frames);

    // Clears the state of both channels; the coefficients stay.
    void Reset();

    // Chooses the four-lane or the scalar path (normally the processor's SSE flag decides).
    void SetFourLane(bool fourLane) { m_fourLane = fourLane; }

private:
    using Kernel = void (*)(vmOnePoleCascadeState&, int, float*, const float*, int);
    void ProcessChannels(Kernel kernel, float* dstLeft, float* dstRight, const float* srcLeft,
                         const float* srcRight, int frames);
    void SetSectionPair(int firstSection, float b0, float b1, float a1);
    void SetLowPassPair(int firstSection, float pole);
    void SetHighPassPair(int firstSection, float pole);

    int m_order = 3;
    int m_channelMask = kLeftChannel | kRightChannel;
    vmOnePoleCascadeState m_left{};
    vmOnePoleCascadeState m_right{};
    bool m_fourLane = false;
    CModuleEnv* m_pEnv;
};
