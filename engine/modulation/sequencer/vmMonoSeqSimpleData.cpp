/*
 * Keeps the step values in an array of atomics and every single-number setting in an ordinary
 * parameter. The steps parameter holds no step value: it stands for the whole array when the steps
 * are stored or an edit is announced. OnValueChanged and Reset both end in Changed, which raises
 * the counter before it notifies, so a listener already sees the new count. ReadData only stores
 * what it read and notifies nobody itself.
 */
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kLabelKind = 10;
constexpr int kGaugeKind = 5;
constexpr int kMenuKind = 1;
constexpr int kStepEditorRow = 1000;
constexpr int kStepEditorKind = 0;

// The number is the note's denominator, which the sequencer divides by 4 to get steps per beat.
const CValueTableRow kResolutionTable[] = {
    {"1/8", "", 8}, {"1/16", "", 16}, {"1/32", "", 32}, VALUE_TABLE_END};
const CValueTableRow kModeTable[] = {{"one shot", "", 0}, {"loop", "", 1}, VALUE_TABLE_END};
} // namespace

// The last number of each parameter row repeats the default given in the constructor, 32 for
// Length and Resolution and 1 for the others; keep the two in step.
const CLayoutRow vmMonoSeqSimpleData::kLayout[] = {{kSenseId, 0, 45, kLabelKind, 1.0f},
                                                   {kSenseId, 50, 45, kGaugeKind, 1.0f},
                                                   {kLengthId, 0, 60, kLabelKind, 32.0f},
                                                   {kLengthId, 50, 60, kGaugeKind, 32.0f},
                                                   {kResolutionId, 0, 75, kLabelKind, 32.0f},
                                                   {kResolutionId, 50, 75, kMenuKind, 32.0f},
                                                   {kModeId, 0, 90, kLabelKind, 1.0f},
                                                   {kModeId, 50, 90, kMenuKind, 1.0f},
                                                   {kDurationId, 0, 105, kLabelKind, 1.0f},
                                                   {kDurationId, 50, 105, kGaugeKind, 1.0f},
                                                   {kStepEditorRow, 115, 0, kStepEditorKind, 0.0f},
                                                   LAYOUT_END_LISTED};

vmMonoSeqSimpleData::vmMonoSeqSimpleData(CModuleEnv* pEnv, int containerId)
    : CParamContainer(pEnv, containerId, "MonoSeqSimpleData", kLayout), CStreamable(1)
{
    Reset();
    m_pStepsParameter = new CParameter(this, PAR_STORE_PROGRAM, 0, kStepsId, "Velocity Sequence", this);
    auto* length = new CParameter(this, PAR_STORE_PROGRAM, 0, kLengthId, "Length", 32.0f, FormatInt);
    length->SetIntegerRange(1.0f, 32.0f);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kResolutionId, "Resolution", 32.0f, kResolutionTable);
    auto* duration = new CParameter(this, PAR_STORE_PROGRAM, 0, kDurationId, "Duration", 1.0f, FormatPercent);
    // The lower limit keeps each note-off behind its note-on: a 125 ms step sounds for at least
    // 12.5 ms.
    duration->SetRange(0.1f, 1.0f);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kModeId, "Mode", 1.0f, kModeTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSenseId, "Sense", 1.0f, FormatPercent);
    SetDefaultsFromLayout(kLayout);
}

vmMonoSeqSimpleData::~vmMonoSeqSimpleData()
{
    // The steps parameter points at this object's streamable part.
    DeleteParameters();
}

float vmMonoSeqSimpleData::GetValue(int id) const
{
    const CParameter* pParameter = FindParameter(id);
    return pParameter != nullptr ? pParameter->GetValue() : 0.0f;
}

void vmMonoSeqSimpleData::Changed()
{
    m_changeCount.fetch_add(1, std::memory_order_relaxed);
    Notify(kEventSequencerDataChanged, 0, this);
}

void vmMonoSeqSimpleData::OnValueChanged(int /*id*/, float /*value*/)
{
    Changed();
}

void vmMonoSeqSimpleData::SetSteps(const float* values, int count)
{
    // A count below 32 leaves the later steps unchanged, and a value that is not finite becomes a
    // rest.
    for (int i = 0; i < std::min(count, kStepCount); ++i)
        m_steps[i].store(std::isfinite(values[i]) ? values[i] : 0.0f, std::memory_order_relaxed);
    if (m_pStepsParameter == nullptr)
        return;
    // The 0 is only a placeholder; the values are already in m_steps, and this call just announces
    // them.
    if (CModuleEnv* pEnv = GetEnv())
        pEnv->SetParameterFromEditor(m_pStepsParameter, 0.0f);
    else
        m_pStepsParameter->SetValue(0.0f, PAR_MIDI_KEEP, true, true);
}

void vmMonoSeqSimpleData::WriteData()
{
    // Only the steps within Length are stored: with Length 16 the record holds 16 values and the
    // later steps are left out.
    const int length = std::clamp(static_cast<int>(GetValue(kLengthId)), 1, kStepCount);
    WriteInt(length);
    for (int i = 0; i < length; ++i)
        WriteFloat(GetStep(i));
}

void vmMonoSeqSimpleData::ReadData(int version)
{
    if (version <= 0)
        return;
    const std::int32_t count = ReadInt();
    const std::int64_t remaining = RemainingBytes();
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. A
    // negative remainder skips this bound, and the WasReadShort test in the loop then ends the
    // reading.
    if (count < 0 || (remaining >= 0 && count > remaining / kExtendedSize))
    {
        MarkReadShort();
        return;
    }
    float steps[kStepCount];
    // Starting from the current steps lets a record of fewer than 32 values keep the tail, and
    // m_steps is not touched until the whole record has been accepted.
    for (int i = 0; i < kStepCount; ++i)
        steps[i] = GetStep(i);
    // Values beyond the 32 steps are read past and dropped.
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float value = ReadFloat();
        if (WasReadShort())
            return;
        if (!std::isfinite(value))
        {
            MarkReadShort();
            return;
        }
        if (i < kStepCount)
            steps[i] = value;
    }
    for (int i = 0; i < kStepCount; ++i)
        m_steps[i].store(steps[i], std::memory_order_relaxed);
}

void vmMonoSeqSimpleData::Reset()
{
    // Index 1 gets about 0.968, index 3 about 0.903, index 4 is back at 1.0, and index 31 ends
    // near 0.000000016.
    for (int i = 0; i < kStepCount; ++i)
    {
        // In double: the last step must stay a (very quiet) note; in single precision it would become 0.
        m_steps[i].store(i % 4 == 0 ? 1.0f : static_cast<float>(1.0 - i * 0.032258064),
                         std::memory_order_relaxed);
    }
    Changed();
}
