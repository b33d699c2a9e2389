#pragma once

#include "engine/core/services/vmAlignedFloats.h"
#include "engine/core/signal/CSignalFlowComponentChannel.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/dsp/filter/CVcfBiquadState.h"
#include "engine/dsp/filter/vmFilterCurves.h"
#include "engine/dsp/filter/vmSaturationStage.h"
#include "engine/modulation/CModulationTargetMgr.h"

#include <atomic>
#include <cmath>

class CModuleEnv;
class CModulationTarget;
class CSignalFlowComponent;
class vmFilterCoeffsButterworth;
class vmSampleBlock;

// The signal path of a filter module: one per voice for the synth filters, one for the filter effect. Once
// per tick it reads the modulated values of its six targets, filters the tick of its input block (left and
// right) through a driven, soft-clipping input stage with resonance feedback and Butterworth biquads, and
// adds the result, scaled by the gain of its output entry, into its output block. It also carries the
// voice's fade-out handshake (once the voice's envelopes have ended, the filter's own tail falls to silence
// over a few milliseconds before the voice is freed) and the filter's key tracking.
//
// Owned by its module. Process, NoteOn, StartFadeOut and ClearInput run on the audio thread; OnValueChanged
// on whichever thread sets a parameter (it only writes single words and target bases); Reset under the
// environment's program lock. Cutoffs, width, resonance, sense and saturation are normalised 0..1.
class CVcfChannelStereo : public CSignalFlowComponentChannel,
                          public CModulationTargetMgrChannel,
                          public CVoiceFilterChannel
{
public:
    // Kernels by the low nibble of the type code.
    static constexpr int kPassThrough = 0;
    static constexpr int kLowPass = 1;
    static constexpr int kHighPass = 2;
    static constexpr int kBandPass = 3;
    static constexpr int kBandStop = 4;
    // How long a voice's filter takes to fall silent once the voice's envelopes have ended.
    static constexpr float kFadeOutMs = 5.0f;
    // Magnitudes below this leave the input stage as 0, so a silent input lets the feedback die out to
    // exact zeros instead of circulating ever smaller values.
    static constexpr float kTinyInput = 1e-20f;

    // pComponent and pTargetMgr: the filter module in its two roles (the signal-flow component the channel
    // belongs to, the owner of its modulation targets); voice -1 for the effect channel; kind: the
    // signal-flow channel kind; pEffectInput: the effect slot's input block, null for a synth filter (the
    // channel then reads its own input 0).
    CVcfChannelStereo(CModuleEnv* pEnv, CSignalFlowComponent* pComponent, CModulationTargetMgr* pTargetMgr,
                      int voice, int kind, vmSampleBlock* pEffectInput);
    ~CVcfChannelStereo() override;

    void OnValueChanged(int id, float value);

    // CVoiceFilterChannel.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void SetFadeOutListener(CVcfFadeOutListener* pListener) override { m_pFadeOutListener = pListener; }
    void StartFadeOut() override;
    void Silence() override;
    void ClearInput() override;
    void Process() override;
    // Renders the ticks of the same filter of several voices (pFilters[0] is this channel), with the result
    // of Process on each in turn. Consecutive channels that run a low or high pass of the same order share
    // the SSE lanes, one channel per lane: each frame waits on its own previous output, and the other lanes'
    // work fills the wait.
    void ProcessGroup(CVoiceFilterChannel* const* pFilters, int count) override;

    // Only a fading channel is cleared (and reports its fade-out); a playing one keeps its state.
    void Reset();
    // Clears the filter state and the feedback, fading or not (the filter effect on enable, suspend and
    // all-notes-off).
    void Clear();

    // Chooses the four-lane or the scalar kernels (normally the processor's SSE flag decides).
    void SetFourLane(bool fourLane) { m_fourLane = fourLane; }
    // Lets low and high passes in the lanes step both sides of four channels in one AVX register, when the
    // processor has AVX (the default there); otherwise, or with false, they run in the four-lane form.
    void SetWideLanes(bool wide);
    bool UsesWideLanes() const { return m_wideLanes; }

    int GetKernel() const { return m_kernel.load(std::memory_order_relaxed); }
    int GetSections() const { return m_sections.load(std::memory_order_relaxed); }
    bool IsFading() const { return m_fading; }
    vmSampleBlock* GetFilterInput() const { return m_pInputBlock; }

private:
    enum TargetIndex
    {
        kCutoffL,
        kCutoffR,
        kWidth,
        kResonance,
        kSense,
        kSaturation,
        kTargetCount
    };

    // The driven, soft-clipping input stage of one tick.
    struct InputStage
    {
        float feedback;
        float drive;
        float makeup;
        // Inlined into the kernels: it sits on the feedback path of every frame.
        float Apply(float in, float previousOut) const
        {
            // (in + feedback x previous) x drive, with the drive folded into the feedback so that the
            // previous output waits for one multiply and one add.
            const float u = SoftClip(in * drive + drivenFeedback * previousOut);
            return std::fabs(u) < kTinyInput ? 0.0f : u * makeup;
        }
        // Call once the feedback factor is final.
        void Prepare() { drivenFeedback = feedback * drive; }
        float drivenFeedback = 0.0f;
    };

    // The blocks of one tick and the output gain.
    struct TickIo
    {
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
        float gain;
        int groups;
        int frames;
    };

    class LowHighTick;
    class LowHighLaneCutoffs;
    class Lanes;
    // Kinds of lane runs: a shape plus the order (sections, 1 or 2).
    static constexpr int kNoLanes = 0;
    static constexpr int kLowHighLanes = 10;
    static constexpr int kBandPassLanes = 20;
    static constexpr int kBandStopLanes = 30;

    void SetType(int code);
    void UpdateCutoffBases();
    float Value(int target) const;
    // The steps of every tick around the kernel: the input stage from the modulated saturation (and the
    // modulated resonance), and the fade-out report.
    InputStage BeginTick(float& resonance);
    void EndTick();
    TickIo GetTickIo();
    // The kind of lane run this channel can join this tick; kNoLanes when it cannot (inactive, fading,
    // scalar, passing through).
    int GetLaneKind() const;
    template <class TQuad> void Render(const InputStage& stage, float resonance);
    template <class TQuad, int kSections> void RenderLowHigh(const InputStage& curveStage);
    // The band kernels' tick start, from BeginTick's results: the input stage with the feedback's sign, and
    // the rows of both sets of sections.
    InputStage BeginBandTick(const InputStage& curveStage, float resonance, int sections, bool bandPass,
                             const vmBiquadCoeffs* (&rows1)[4], const vmBiquadCoeffs* (&rows2)[4]);
    template <class TQuad, int kSections, bool kBandPass>
    void RenderBand(const InputStage& curveStage, float resonance);
    // count 2..4 channels of one lane kind, one per lane.
    static void RenderInLanes(int kind, CVcfChannelStereo* const* pChannels, int count);
    template <int kSections> static void RenderLowHighInLanes(CVcfChannelStereo* const* pChannels, int count);
    template <int kSections>
    static void RenderLowHighInWideLanes(CVcfChannelStereo* const* pChannels, int count);
    // The ticks of a low or high pass run's channels, begun as each channel's own Process would.
    template <int kSections>
    static void BeginLowHighTicks(CVcfChannelStereo* const* pChannels, int count, LowHighTick* ticks,
                                  Lanes& lanes);
    template <int kSections, bool kBandPass>
    static void RenderBandInLanes(CVcfChannelStereo* const* pChannels, int count);

    CModulationTarget* m_pTargets[kTargetCount] = {};
    std::atomic<int> m_typeCode{0};
    std::atomic<int> m_kernel{kPassThrough};
    std::atomic<int> m_sections{1};
    std::atomic<float> m_cutoffL{0.0f};
    std::atomic<float> m_cutoffR{0.0f};
    std::atomic<float> m_sense{0.0f};
    std::atomic<float> m_keyOffset{0.0f};
    float m_previousCutoffL = 0.0f;
    float m_previousCutoffR = 0.0f;
    float m_previousOutL = 0.0f;
    float m_previousOutR = 0.0f;
    bool m_fading = false;
    // Where the fade-out stands, 1 to 0.
    float m_fadeGain = 1.0f;
    vmSaturationStage m_saturationStage;
    CVcfFadeOutListener* m_pFadeOutListener = nullptr;
    vmSampleBlock* m_pInputBlock;
    const vmFilterCoeffsButterworth* m_pTables;
    CVcfBiquadState m_state1{};
    CVcfBiquadState m_state2{};
    // A fading tick as the kernels render it, before it is faded into the output block.
    vmAlignedFloats m_fadeLeft;
    vmAlignedFloats m_fadeRight;
    bool m_fourLane;
    bool m_wideLanes = false;
    CModuleEnv* m_pEnv;
};
