#pragma once
// The signal engine of the stereo echo: a delay line per channel, feedback that crosses between them
// (ping-pong), and per channel a thinning filter (removes lows) and a damping filter (removes highs) that
// shape the echoes heard and the right-to-left crossing. The dry signal is not its business: it adds only
// the echoes.
//
// Owned by CEchoeStereoEffect. Process runs on the audio thread under the program lock. SetEnabled builds
// the new lines on the calling thread (GUI, host or program application) and swaps them in under the
// program lock, so the audio thread never sees a line being replaced; the old ones are freed after the
// lock is released. Delay setters take the program lock (they move read positions); feedback, thinning and
// damping arrive as single words from the smoothed parameters on the audio thread. A sample-rate change
// (start of a block, audio thread) resizes the lines. Times in ms.

#include "engine/dsp/vmSampleRateFollower.h"
#include "engine/effects/blocks/CSimpleFilter.h"
#include "engine/effects/echo/CEchoe.h"

#include <memory>

class CModuleEnv;
class vmSampleBlock;

class CEchoeLinePair : public vmSampleRateFollower
{
public:
    // Length of the lines while the echo is in use.
    static constexpr float kMaxDelayMs = 4000.0f;

    explicit CEchoeLinePair(CModuleEnv* pEnv);
    ~CEchoeLinePair() override;

    void SetDelayLeft(float ms);
    void SetDelayRight(float ms);
    void SetFeedback(float feedback) { m_feedback = feedback; }
    // 0..1: the thinning filters' pole moves from 1 (nothing removed) to 0.7.
    void SetThinning(float x);
    // 0..1: the damping filters' pole moves from 0 (nothing removed) to 0.99.
    void SetDamping(float x);
    // Zeroes both lines and the four filters.
    void Clear();
    // On a change: 4000 ms lines when enabling (with the stored delays), 0 ms lines when disabling.
    void SetEnabled(bool enabled);

    // Adds the echoes of one tick of input into output, scaled by wetGain.
    void Process(const vmSampleBlock& input, vmSampleBlock& output, float wetGain);

    bool AreLinesEnabled() const { return m_linesEnabled; }
    const CEchoe& GetLeftLine() const { return *m_pLeft; }
    const CEchoe& GetRightLine() const { return *m_pRight; }
    float GetFeedback() const { return m_feedback; }

protected:
    void OnSampleRateChanged(const CSampleRateInfo& rateInfo) override;

private:
    CModuleEnv* m_pEnv;
    std::unique_ptr<CEchoe> m_pLeft;
    std::unique_ptr<CEchoe> m_pRight;
    bool m_linesEnabled = false;
    float m_feedback = 0.0f;
    float m_leftDelayMs = 0.0f;
    float m_rightDelayMs = 0.0f;
    float m_leftOutput = 0.0f;
    float m_rightOutput = 0.0f;
    CSimpleFilter m_thinLeft;
    CSimpleFilter m_thinRight;
    CSimpleFilter m_dampLeft;
    CSimpleFilter m_dampRight;
};
