#pragma once
// A stereo multi-tap delay: up to 32 taps, each a left and a right delay with its own gain, read from two
// rings and added into an output block (the reverb's early reflections). A tap's pan turns into a level
// difference and a left/right time offset of up to 2.2 ms.
//
// Owned by its effect. Taps change where a parameter changes, under the program lock; Process runs on the
// audio thread once per tick and allocates nothing; a sample-rate change (start of a block) reallocates the
// rings and recomputes every tap from its stored time and pan. Times in ms, pan -1 (left) .. +1 (right).

#include "engine/effects/blocks/vmDelay.h"

class CModuleEnv;
class vmSampleBlock;

class vmDelayTapped : public vmSampleRateFollower
{
public:
    static constexpr int kMaxTaps = 32;
    // Largest left/right offset of a fully panned tap.
    static constexpr float kPanOffsetMs = 2.2f;

    struct Tap
    {
        float leftGain = 0.0f;
        float rightGain = 0.0f;
        int leftQuads = 0;
        int rightQuads = 0;
        float timeMs = 0.0f;
        float pan = 0.0f;
    };

    vmDelayTapped(CModuleEnv* pEnv, int maxMs);
    ~vmDelayTapped() override;

    void SetFourLane(bool fourLane);
    bool IsFourLane() const { return m_left.IsFourLane(); }

    void ClearTaps() { m_tapCount = 0; }
    // Ignored unless timeMs lies below the maximum and fewer than 32 taps exist.
    void AddTap(float timeMs, float gain, float pan);
    // Zeroes both rings.
    void Clear();

    // Adds every tap's read into output, then writes input into the rings. A tap of q quads is heard
    // 4q + 4 samples late in the four-lane layout and 4q + 1 samples late in the scalar one.
    void Process(vmSampleBlock& output, const vmSampleBlock& input);

    int GetTapCount() const { return m_tapCount; }
    const Tap& GetTap(int index) const { return m_taps[index]; }
    // The delay in samples at which a tap's left (right) read is heard.
    int GetHeardDelay(int quads) const { return 4 * quads + (IsFourLane() ? 4 : 1); }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    void ComputeDelays(Tap& tap) const;

    CModuleEnv* m_pEnv;
    Tap m_taps[kMaxTaps];
    int m_tapCount = 0;
    float m_maxMs;
    vmDelay m_left;
    vmDelay m_right;
    int m_writePosition = 0; // samples
};
