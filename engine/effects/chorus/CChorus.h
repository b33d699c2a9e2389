#pragma once
// The chorus of an effect slot (type 3, "Chorus"): per channel one or two delay lines whose delays a private
// LFO moves around a centre delay, feedback through a high-pass filter with soft clipping, and the dry
// signal delayed by the centre delay. "2-Stage" runs one line per channel, the two channels moved in
// opposite directions; "4-Stage" two lines per channel, the second driven by the LFO's second output a
// quarter period ahead; "Flange" one line per channel, both moved alike.
//
// Owned by the container manager (built by its slot). ProcessEffect runs on the audio thread under the
// program lock. Tick (every 5th tick) and the smoothed parameters' values arrive on the audio thread from
// the scheduler; a new "Delay" resizes the dry lines under the program lock. Reset (selection, suspend,
// all notes off) clears the lines and filters under the lock; the LFO and the ramps keep running. A sample
// rate change (event 1008, audio thread before the block) resizes the lines. Times in ms, delays in samples.

#include "engine/core/events/CSchedulable.h"
#include "engine/core/params/CValueListener.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/chorus/CChorusChannel.h"

class CLfo;
class CParameter;
class CParameterMix;

class CChorus : public CEffect, public CValueListener, public CSchedulable
{
public:
    static constexpr int kChildIndex = 2;
    static constexpr int kTypeId = 3;
    static constexpr const char* kName = "Chorus";

    static constexpr int kDelayId = 0;
    static constexpr int kFeedbackId = 1;
    static constexpr int kHighPassId = 2;
    static constexpr int kDepthId = 3;
    static constexpr int kDryWetId = 4;
    static constexpr int kModeId = 5;
    // Row of the layout table where the LFO's controls go.
    // The private LFO: its child index and its group in the data files.
    static constexpr int kLfoChildIndex = 0;
    static constexpr const char* kLfoGroup = "LFO";

    // Values of "Type".
    static constexpr int kTwoStage = 0;
    static constexpr int kFourStage = 1;
    static constexpr int kFlange = 2;

    static constexpr float kMinDelayMs = 1.0f;
    static constexpr float kMaxDelayMs = 50.0f;
    // Every line holds this much: the longest delay, 50 ms swung by 90 %, is 95 ms.
    static constexpr int kLineMs = 100;
    static constexpr float kMaxLfoRateHz = 10.0f;
    // The modulation swings the delay by this fraction of "Depth" x "Delay" each way.
    static constexpr float kSwing = 0.9f;

    // The delays, in samples, the lines move to: [channel][line], channel 0 left.
    struct Targets
    {
        float delay[2][2];
    };
    // lfo and lfo2: the LFO's outputs (0..1), lfo2 a quarter period ahead.
    static Targets DelayTargets(int type, float delayMs, float depth, float lfo, float lfo2,
                                float samplesPerMs);

    CChorus(const CEffectSlotLink& slot, int containerId);
    ~CChorus() override;

    void OnValue(int id, float value) override;
    void Tick(int rateCode) override;
    // A loaded program's delays stand at once: a ramp from the old ones would sweep the pitch.
    void OnSmoothingSettled() override;
    int OnEvent(int event, int value, void* sender) override;
    void Reset() override;
    void ProcessEffect() override;

    int GetMode() const;
    CLfo* GetLfo() const { return m_pLfo; }
    const CChorusChannel& GetChannel(int channel) const { return channel == 0 ? m_left : m_right; }
    static int LineSamples(float sampleRate);
    int DryDelaySamples(float delayMs) const;

private:
    // Ids under which the smoothed values reach OnValue.
    static constexpr int kHighPassListenerId = 0;
    static constexpr int kDelayListenerId = 1;

    void CreateParameters();
    void CreateLfo();
    void ResizeLines();
    // The delays the lines move to now, from the smoothed values and the LFO.
    Targets CurrentTargets() const;

    CChorusChannel m_left;
    CChorusChannel m_right;
    CLfo* m_pLfo = nullptr;
    CParameter* m_pMode = nullptr;
    CParameter* m_pDelay = nullptr;
    CParameter* m_pFeedback = nullptr;
    CParameter* m_pHighPass = nullptr;
    CParameter* m_pDepth = nullptr;
    CParameterMix* m_pDryWet = nullptr;
};
