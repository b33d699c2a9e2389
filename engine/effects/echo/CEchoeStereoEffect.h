#pragma once
// The stereo echo of an effect slot (type 1, "Echoe"): the dry signal at unity plus ping-pong echoes whose
// left and right times are set in ms or follow the tempo, with feedback, thinning and damping in the loop.
//
// Owned by the container manager (built by its slot). Process runs on the audio thread under the program
// lock; parameter changes arrive on the GUI or host thread (delays, sync) or, for the smoothed feedback,
// thinning, damping and dry/wet, on the audio thread through the scheduler; the synchronizer sets synced
// delays at every block. SetEnabled builds or drops the four-second lines on the thread that changes the
// slot's selection. Times in ms, tempo lengths in quarter-note beats.

#include "engine/core/events/CSyncable.h"
#include "engine/core/params/CValueListener.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/echo/CEchoeLinePair.h"

class CParameter;

class CEchoeStereoEffect : public CEffect, public CSyncable, public CValueListener
{
public:
    static constexpr int kChildIndex = 0;
    static constexpr int kTypeId = 1;
    static constexpr const char* kName = "Echoe";

    static constexpr int kDryWetId = 1;
    static constexpr int kDelayLeftId = 2;
    static constexpr int kDelayRightId = 3;
    static constexpr int kFeedbackId = 4;
    static constexpr int kOutputId = 5;
    static constexpr int kSyncLeftId = 6;
    static constexpr int kSyncRightId = 7;
    static constexpr int kThinningId = 8;
    static constexpr int kDampingId = 9;
    // The dry/wet gauge sets only the echoes' level, at most this.
    static constexpr float kMaxWetGain = 0.7f;

    CEchoeStereoEffect(const CEffectSlotLink& slot, int containerId);
    ~CEchoeStereoEffect() override;

    void OnValueChanged(int id, float value) override;
    void OnValue(int id, float value) override;

    // The left sync length; the synchronizer's trigger notes for it change nothing.
    double GetSyncLength() override { return m_syncLeftBeats; }
    // Sets the delay of every synced channel from its length at the tempo in force.
    void SetSyncRate(float rate) override;

    void Reset() override;
    void SetEnabled(bool enabled) override;
    void ProcessEffect() override;

    CEchoeLinePair& GetLinePair() { return m_lines; }

private:
    // The delay of a synced channel at the tempo in force; its unsynced delay otherwise.
    float ChannelDelayMs(double beats, const CParameter* pDelay) const;
    void CreateParameters();

    CParameter* m_pDryWet = nullptr;
    CParameter* m_pDelayLeft = nullptr;
    CParameter* m_pDelayRight = nullptr;
    CParameter* m_pSyncLeft = nullptr;
    CParameter* m_pSyncRight = nullptr;
    double m_syncLeftBeats = 0.0;
    double m_syncRightBeats = 0.0;
    CEchoeLinePair m_lines;
};
