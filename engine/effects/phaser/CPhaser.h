#pragma once
// The phaser of an effect slot (type 2, "Phaser"): each channel runs through three first-order all-pass
// filters with feedback from the chain's last output, and the chain's corner follows a private LFO around
// "Offset". With "Modulat." "0°" both channels' corners move together, with "180°" in opposite directions.
//
// Owned by the container manager (built by its slot), as is its LFO (a child container, "LFO", whose
// parameters travel in programs and in the phaser's data files; Rate, PWM, Step Rate and Glide are host
// parameters). ProcessEffect runs on
// the audio thread under the program lock. The corners move on the audio thread, from the LFO's output and
// the smoothed "Depth" and "Offset" (scheduler ticks); they are set under the program lock, as are the
// resets that come from the GUI or host thread (selection, suspend). "Modulat." changes from any thread
// and takes effect at the next corner update. Levels are linear, frequencies in Hz.

#include "engine/core/params/CValueListener.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/blocks/CFilterAllPass.h"

class CLfo;
class CParameter;
class CParameterMix;

class CPhaser : public CEffect, public CValueListener
{
public:
    static constexpr int kChildIndex = 1;
    static constexpr int kTypeId = 2;
    static constexpr const char* kName = "Phaser";

    static constexpr int kFeedbackId = 1;
    static constexpr int kModulationId = 2;
    static constexpr int kDepthId = 3;
    static constexpr int kDryWetId = 4;
    static constexpr int kOffsetId = 5;
    // The layout row that places the LFO's controls in the phaser's window.
    // The LFO's value listener id.
    static constexpr int kLfoOutputId = 0;

    // "Modulat." values.
    static constexpr int kModulationInPhase = 0;
    static constexpr int kModulationOpposed = 1;

    static constexpr int kStages = 3;
    static constexpr int kLfoChildIndex = 0;
    static constexpr float kLfoMaxRateHz = 20.0f;
    static constexpr const char* kLfoGroup = "LFO";
    // The chain hears the input at this level, so that feedback near its top leaves headroom.
    static constexpr float kInputGain = 0.6f;
    // Top of "Feedback": the all-pass chain has unit gain at every frequency, so the loop gain stays
    // below 1 at any corner and sample rate.
    static constexpr float kMaxFeedback = 0.99f;
    // The corner positions stay this far inside the cutoff curve (0..1).
    static constexpr float kCornerMargin = 0.02f;

    CPhaser(const CEffectSlotLink& slot, int containerId);
    ~CPhaser() override;

    // LFO output (id 0), smoothed "Depth" (3) and "Offset" (5): the corners follow.
    void OnValue(int id, float value) override;

    void Reset() override;
    void SetEnabled(bool enabled) override;
    void ProcessEffect() override;

    CLfo& GetLfo() const { return *m_pLfo; }
    // Corner position (0..1 along the cutoff curve) and the chain of channel 0 (left) or 1 (right).
    float GetCornerPosition(int channel) const { return m_cornerPosition[channel != 0 ? 1 : 0]; }
    const CFilterAllPass& GetChain(int channel) const { return channel != 0 ? m_right : m_left; }
    // The swing of the corner position around an offset at Depth 1 (peak to peak).
    static float SwingForOffset(float offset);
    // The feedback factor the chain runs with for a "Feedback" value.
    static double LoopFeedback(float feedback);

private:
    void CreateParameters();
    // Both corners from the LFO's output, "Depth", "Offset" and "Modulat.", under the program lock.
    void UpdateCorners();

    CParameter* m_pFeedback = nullptr;
    CParameter* m_pModulation = nullptr;
    CParameter* m_pDepth = nullptr;
    CParameter* m_pOffset = nullptr;
    CParameterMix* m_pDryWet = nullptr;
    double m_lastLeft = 0.0;
    double m_lastRight = 0.0;
    CFilterAllPass m_left;
    CFilterAllPass m_right;
    // Owned by the container manager.
    CLfo* m_pLfo = nullptr;
    float m_cornerPosition[2] = {0.5f, 0.5f};
};
