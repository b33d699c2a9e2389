#pragma once
// The steps of one mono step sequencer: 32 values (above 0 a note with that velocity, 0 a rest, -1 a tie
// lengthening the note before it) and the parameters that shape the sequence: "Length" 1..32,
// "Resolution" 1/8, 1/16 or 1/32 of a whole note, "Duration" of a note within its step, "Mode" one shot or
// loop, and "Sense" (how much the note's velocity scales the steps). Every change counts in the change
// counter and sends kEventSequencerDataChanged (1003), on which the sequencer recompiles.
//
// Stream of the steps (parameter 0, version 1): int32 n, then n step values. Reading bounds n by the bytes
// left, keeps at most 32 values (skipping the rest) and refuses values that are no numbers; a refused or
// short record leaves the steps as they were.
//
// Container: the sequencer's id + 1, "MonoSeqSimpleData"; created by its vmMonoSequencer, deleted by the
// container manager. Host and GUI threads.

#include "engine/core/events/vmEventSource.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/programs/CStreamable.h"

#include <atomic>

class CParameter;

class vmMonoSeqSimpleData : public CParamContainer, public CStreamable, public vmEventSource
{
public:
    static constexpr int kStepCount = 32;
    static constexpr float kTie = -1.0f;
    static constexpr int kStepsId = 0;
    static constexpr int kLengthId = 1;
    static constexpr int kResolutionId = 2;
    static constexpr int kDurationId = 3;
    static constexpr int kModeId = 4;
    static constexpr int kSenseId = 5;
    static constexpr int kModeOneShot = 0;
    static constexpr int kModeLoop = 1;
    static const CLayoutRow kLayout[];

    vmMonoSeqSimpleData(CModuleEnv* pEnv, int containerId);
    ~vmMonoSeqSimpleData() override;

    void OnValueChanged(int id, float value) override;

    void WriteData() override;
    void ReadData(int version) override;
    // The default steps: 1.0 on every fourth step, falling values between.
    void Reset() override;

    float GetStep(int index) const
    {
        return index >= 0 && index < kStepCount ? m_steps[index].load(std::memory_order_relaxed) : 0.0f;
    }
    // Sets the steps (the editor) and announces the change through the steps parameter as the editor's
    // change: the sequencer compiles them in the next block while blocks render.
    void SetSteps(const float* values, int count);
    float GetValue(int id) const;
    unsigned GetChangeCount() const { return m_changeCount.load(std::memory_order_relaxed); }

private:
    void Changed();

    // Written by the editor and by program loads, read by the sequencer's compile (in a block).
    std::atomic<float> m_steps[kStepCount] = {};
    CParameter* m_pStepsParameter = nullptr;
    std::atomic<unsigned> m_changeCount{0};
};
