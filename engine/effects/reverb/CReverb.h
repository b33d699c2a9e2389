#pragma once
// The reverb of an effect slot (type 6, "Reverb"): twelve early reflections from a multi-tap delay, a
// band-limiting input filter, two pre-delays, two banks of up to five four-lane comb packs whose lane
// lengths are primes scaled to the room, and two four-stage all-pass diffusers. Besides the normal mode it
// can freeze its tail (no new input, feedback 1) or build up (new input on an undamped tail of feedback 1).
//
// Owned by the container manager (built by its slot). ProcessEffect runs on the audio thread under the
// program lock. Parameter changes arrive on the GUI or host thread, or on the audio thread from a MIDI
// controller; they recompute lengths and gains under the program lock, so a block never sees a ring
// change under it. Reset (selection, suspend, all notes off) clears the signal state under the lock and
// ends a freeze. Times in ms unless a name says otherwise.

#include "engine/core/services/vmRandomGenerator.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/dsp/filter/CFilterOnePoleStereo.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/blocks/vmAllPassFilterPack.h"
#include "engine/effects/blocks/vmCombFilterPack.h"
#include "engine/effects/blocks/vmDelay.h"
#include "engine/effects/blocks/vmDelayTapped.h"

#include <memory>

class CParameter;

class CReverb : public CEffect
{
public:
    static constexpr int kChildIndex = 5;
    static constexpr int kTypeId = 6;
    static constexpr const char* kName = "Reverb";

    static constexpr int kDurationId = 1;
    static constexpr int kWidthId = 2;
    static constexpr int kModeId = 3;
    static constexpr int kPredelayId = 4;
    static constexpr int kRoomSizeId = 5;
    static constexpr int kDensityId = 6;
    static constexpr int kDistributionId = 7;
    static constexpr int kDampingId = 10;
    static constexpr int kDryId = 20;
    static constexpr int kLowPassId = 21;
    static constexpr int kHighPassId = 22;
    static constexpr int kReflectionTimeId = 23;
    static constexpr int kReflectionGainId = 24;
    static constexpr int kWetId = 31;
    static constexpr int kAllPassSizeId = 100;
    static constexpr int kDiffusionId = 101;

    static constexpr int kPackPairs = 5;
    static constexpr int kReflectionCount = 12;
    // Mode bounds: below the first "reverb", below the second "freeze", else "build up".
    static constexpr float kFreezeFrom = 0.33f;
    static constexpr float kBuildUpFrom = 0.66f;

    enum class EMode
    {
        Reverb,
        Freeze,
        BuildUp
    };

    CReverb(const CEffectSlotLink& slot, int containerId);
    ~CReverb() override;

    void OnValueChanged(int id, float value) override;
    void Reset() override;
    void ProcessEffect() override;

    // Re-lays out every block (normally the processor decides); not on the audio thread.
    void SetFourLane(bool fourLane);
    bool IsFourLane() const { return m_fourLane; }

    EMode GetMode() const;
    int GetDensityCount() const { return m_density; }
    float GetRoomFactor() const { return m_roomFactor; }
    float GetCombInputGain() const { return m_combInputGain; }
    const vmDelayTapped& GetReflections() const { return m_reflections; }
    const vmCombFilterPack& GetCombPack(int bank, int pair) const { return *m_pCombs[bank][pair]; }
    const vmAllPassFilterPack& GetDiffuser(int bank) const
    {
        return bank == 0 ? m_diffuserLeft : m_diffuserRight;
    }
    // The delays the last comb-length computation asked for, before quantisation ([bank][pair][lane], bank
    // 0 left).
    float GetRequestedCombDelay(int bank, int pair, int lane) const { return m_requested[bank][pair][lane]; }

private:
    void CreateParameters();
    float Value(int id) const;
    void UpdateRoomFactor();
    void UpdateCombInputGain();
    void UpdateCombGains();
    void UpdateDamping();
    void UpdateCombLengths();
    void UpdateAllPassLengths();
    void UpdateAllPassGains();
    void UpdateReflections();
    void UpdateInputFilter();

    float m_roomFactor = 0.1f;
    float m_combInputGain = 0.013875f;
    float m_wetLevel = 1.0f;
    float m_dryLevel = 1.0f;
    // Copies of "Rfl Gain" and "Diffusion" for the audio thread, which only asks whether they are above 0.
    float m_reflectionGain = 0.0f;
    float m_diffusion = 0.0f;
    int m_density = 8;
    CFilterOnePoleStereo m_inputFilter;
    vmSampleBlock m_filtered;
    vmSampleBlock m_combInput;
    vmSampleBlock m_tail;
    vmDelayTapped m_reflections;
    vmDelay m_predelayLeft;
    vmDelay m_predelayRight;
    std::unique_ptr<vmCombFilterPack> m_pCombs[2][kPackPairs];
    vmAllPassFilterPack m_diffuserLeft;
    vmAllPassFilterPack m_diffuserRight;
    vmRandomGenerator m_random;
    float m_requested[2][kPackPairs][4] = {};
    bool m_fourLane;
};
