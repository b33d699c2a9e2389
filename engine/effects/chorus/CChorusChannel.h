#pragma once
// One channel of the chorus: two delay lines whose delays a ramp moves sample by sample (the second sounds
// only in "4-Stage"), a feedback filter per line, and the dry line that delays the input by the centre delay
// so that the dry signal stays aligned with the wet one.
//
// The wet path is one sample shorter than the dry path: a line read d samples back returns the value
// written d - 1 samples before the newest, while the dry ring returns the one written d samples ago. Stored
// sounds were voiced with that offset, so it stays.
//
// Owned by CChorus. Process and the setters of targets and coefficients run on the audio thread (the block
// and the scheduler); Resize, SetDryLength and Clear change line lengths or contents and run under the
// program lock, which the owner takes. Delays in samples.

#include "engine/core/signal/vmInterTickInterpolation.h"
#include "engine/effects/blocks/CSimpleFilter.h"
#include "engine/effects/blocks/vmDelayCubic.h"

class CSampleRateInfo;

class CChorusChannel
{
public:
    // A new delay target is reached over this many ticks (the owner sets one every 5th tick).
    static constexpr int kRampTicks = 5;
    // "4-Stage" sums two lines; this keeps their sum near the level of one.
    static constexpr float kFourStageGain = 0.7f;

    // The levels of one tick.
    struct Mix
    {
        float feedback = 0.0f;
        float wet = 0.0f;
        float dry = 1.0f;
    };

    explicit CChorusChannel(CSampleRateInfo& rateInfo);

    CChorusChannel(const CChorusChannel&) = delete;
    CChorusChannel& operator=(const CChorusChannel&) = delete;

    // Room for lines of up to this many samples, so that a later Resize within it allocates nothing.
    void Reserve(int samples);
    // Lines of this many samples, cleared; the dry ring delays by dryDelay.
    void Resize(int samples, int dryDelay);
    // The dry ring's new delay; it keeps what it holds (vmDelayCubic::SetRingLength).
    void SetDryDelay(int samples);
    // Feedback filters: k = 0 passes the fed-back signal negated; larger k removes more of its lows.
    void SetHighPass(float k);
    // New targets of the two lines' delays.
    void SetTargets(float line1, float line2);
    // The two lines' delays stand at these at once, without a ramp.
    void JumpTo(float line1, float line2);
    // Zeroes the lines, the filters and the last outputs.
    void Clear();

    // Adds one tick of the chorus of in into out (n samples).
    template <bool kFourStage> void Process(const float* in, float* out, int n, const Mix& mix);

    const vmDelayCubic& GetDryLine() const { return m_dry; }
    const vmInterTickInterpolation& GetRamp(int line) const { return line == 0 ? m_ramp1 : m_ramp2; }
    const CSimpleFilter& GetFilter(int line) const { return line == 0 ? m_filter1 : m_filter2; }

private:
    vmDelayCubic m_line1;
    vmDelayCubic m_line2;
    vmDelayCubic m_dry;
    CSimpleFilter m_filter1;
    CSimpleFilter m_filter2;
    vmInterTickInterpolation m_ramp1;
    vmInterTickInterpolation m_ramp2;
    float m_last1 = 0.0f;
    float m_last2 = 0.0f;
};
