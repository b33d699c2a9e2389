/*
 * Adds the mix of the dry input and two all-pass chains with feedback to the slot's output, while
 * the LFO sweeps the corner of each chain. Control arrives through value listeners: a new LFO
 * output, Depth or Offset calls OnValue, and UpdateCorners recomputes both corners from all the
 * inputs together. Audio takes the other path, through ProcessEffect, which carries each chain's
 * last output from sample to sample and from block to block. The program lock keeps the two paths
 * apart, since corner updates and resets touch the same chains that ProcessEffect runs.
 */
#include "engine/effects/phaser/CPhaser.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/services/vmCutoffCurve.h"
#include "engine/core/signal/vmSampleBlock.h"
#include "engine/effects/blocks/vmBlockSupport.h"
#include "engine/modulation/lfo/CLfo.h"

#include <algorithm>
#include <wx/thread.h>

namespace
{
constexpr int kMenu = 1;
constexpr int kGauge = 5;
constexpr int kCurve = 6;
constexpr int kLabel = 10;

using P = CPhaser;

// A value label at x and its control `offset` pixels to the right; both carry the default, so that no row
// sets a value outside the parameter's range.
#define LABELLED_ROWS(id, x, y, offset, kind, value)                                                         \
    {id, x, y, kLabel, value},                                                                               \
    {                                                                                                        \
        id, (x) + (offset), y, kind, value                                                                   \
    }

const CLayoutRow kLayout[] = {{P::kLfoRowId, 0, 0, 0, 0.0f},
                              LABELLED_ROWS(P::kDepthId, 220, 20, 50, kGauge, 0.5f),
                              LABELLED_ROWS(P::kOffsetId, 220, 35, 50, kGauge, 0.5f),
                              LABELLED_ROWS(P::kModulationId, 220, 50, 50, kMenu, 0.0f),
                              LABELLED_ROWS(P::kFeedbackId, 220, 65, 50, kGauge, 0.85f),
                              LABELLED_ROWS(P::kDryWetId, 220, 80, 50, kGauge, 0.5f),
                              LAYOUT_END_LISTED};

// The LFO's rows: every parameter has a control, so every one is stored.
const CLayoutRow kLfoLayout[] = {LABELLED_ROWS(CLfo::kWaveId, 0, 34, 40, kCurve, 0.0f),
                                 LABELLED_ROWS(CLfo::kRateId, 0, 65, 40, kGauge, 0.5f),
                                 LABELLED_ROWS(CLfo::kSyncId, 0, 80, 40, kMenu, 0.0f),
                                 LABELLED_ROWS(CLfo::kPhaseId, 105, 20, 50, kGauge, 0.0f),
                                 LABELLED_ROWS(CLfo::kPwmId, 105, 35, 50, kGauge, 0.5f),
                                 LABELLED_ROWS(CLfo::kStepRateId, 105, 50, 50, kGauge, 0.0f),
                                 LABELLED_ROWS(CLfo::kStepSyncId, 105, 65, 50, kMenu, 0.0f),
                                 LABELLED_ROWS(CLfo::kGlideId, 105, 80, 50, kGauge, 0.0f),
                                 LAYOUT_END_LISTED};
#undef LABELLED_ROWS

// "0°" and "180°", with the degree sign as the single Latin-1 byte the editor's fonts draw.
const CValueTableRow kModulationTable[] = {
    {"0\xB0", "", P::kModulationInPhase}, {"180\xB0", "", P::kModulationOpposed}, VALUE_TABLE_END};

// Most of the gauge's travel goes to the strong feedback settings.
const CCurvePoint kFeedbackCurve[] = {{0.0f, 0.0f},   {0.25f, 0.6f}, {0.5f, 0.85f},
                                      {0.75f, 0.95f}, {1.0f, 1.0f},  {PAR_CURVE_END, PAR_CURVE_END}};

constexpr int kWindowWidth = 340;
constexpr int kWindowHeight = 115;
constexpr int kWindowPosition = 10;
// These limits serve as the Offset parameter's range and again as a clamp in UpdateCorners. At
// either end SwingForOffset still leaves a swing of 0.36, so full Depth stays audible as movement
// there.
constexpr float kMinOffset = 0.2f;
constexpr float kMaxOffset = 0.8f;
constexpr float kHalf = 0.5f;
} // namespace

CPhaser::CPhaser(const CEffectSlotLink& slot, int containerId)
    : CEffect(slot, containerId, kLayout, kName, kWindowPosition, kWindowPosition, kWindowWidth,
              kWindowHeight, 0),
      m_left(slot.pEnv, kStages), m_right(slot.pEnv, kStages)
{
    SetPanelInfo("KadePhaser", kHelpLinkKind, "/effects/kadephaser");
    CreateParameters();
    // The LFO has to exist before the listeners are attached and before UpdateCorners runs, as
    // that method reads it without a null check. The closing UpdateCorners gives the chains their
    // first corners whether or not setting a default reported a change.
    m_pLfo = new CLfo(slot.pEnv, MakeChildId(kLfoChildIndex), kLfoLayout, kLfoGroup,
                      CLfoSetup::ForEffect(kLfoMaxRateHz));
    SetLfoControls(m_pLfo);
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    GetParameterSet().AddParamContainer(kLfoGroup, m_pLfo);
    m_pLfo->AddValueListener(this, kLfoOutputId);
    m_pDepth->AddValueListener(this, kDepthId);
    m_pOffset->AddValueListener(this, kOffsetId);
    SetDefaultsFromLayout(kLayout);
    UpdateCorners();
}

CPhaser::~CPhaser() = default;

void CPhaser::CreateParameters()
{
    m_pFeedback = new CParameter(this, PAR_STORE_PROGRAM, 0, kFeedbackId, "Feedback", 0.85f, FormatPercent,
                                 kSchedRate10Ms);
    m_pFeedback->SetRange(0.0f, kMaxFeedback);
    m_pFeedback->SetCurve(kFeedbackCurve);
    m_pModulation =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kModulationId, "Modulat.", 0.0f, kModulationTable);
    m_pDepth =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kDepthId, "Depth", 0.5f, FormatPercent, kSchedRate10Ms);
    m_pOffset =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kOffsetId, "Offset", 0.5f, FormatPercent, kSchedRate10Ms);
    m_pOffset->SetRange(kMinOffset, kMaxOffset);
    m_pDryWet = new CParameterMix(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", 0.5f, FormatPercent,
                                  kSchedRate10Ms);
}

// The distance to the nearer margin, doubled, is the widest sweep that fits. Offset 0.5 gives
// (0.98 - 0.5) x 2 = 0.96, so the corner can run from 0.02 to 0.98; offset 0.2 gives 0.18 x 2 =
// 0.36 and a run from 0.02 to 0.38.
float CPhaser::SwingForOffset(float offset)
{
    // Offset +- swing / 2 stays within the margins of the curve.
    return offset < kHalf ? (offset - kCornerMargin) * 2.0f : (1.0f - kCornerMargin - offset) * 2.0f;
}

// The negated comparison sends a NaN to 0 as well, and a value such as 1.2 comes back as 0.99.
double CPhaser::LoopFeedback(float feedback)
{
    // The parameter's range already holds it there; a value that came past the range check (a buddy's, a
    // corrupted smoothing) must not open a runaway loop.
    if (!(feedback > 0.0f))
        return 0.0;
    return static_cast<double>(std::min(feedback, kMaxFeedback));
}

void CPhaser::OnValue(int /*id*/, float /*value*/)
{
    UpdateCorners();
}

void CPhaser::UpdateCorners()
{
    const float offset = std::clamp(m_pOffset->GetCurrentValue(), kMinOffset, kMaxOffset);
    const float depth = std::clamp(m_pDepth->GetCurrentValue(), 0.0f, 1.0f);
    // The LFO value is centred on 0.5, so the corner moves to both sides of Offset. With LFO 1.0,
    // Depth 0.5 and Offset 0.5 the move is 0.5 x 0.5 x 0.96 = 0.24: left goes to 0.74, and right
    // to 0.74 in phase or to 0.26 opposed.
    const float move = (m_pLfo->GetValue() - kHalf) * depth * SwingForOffset(offset);
    const bool opposed = m_pModulation->GetValue() > kHalf;
    const float left = offset + move;
    const float right = opposed ? offset - move : left;
    // The arithmetic is finished before the lock is taken, which keeps the hold short. Positions
    // and corners then change together, so no block renders with one side moved and the other not.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    m_cornerPosition[0] = left;
    m_cornerPosition[1] = right;
    m_left.SetCorner(NormToFrequency(left));
    m_right.SetCorner(NormToFrequency(right));
}

void CPhaser::Reset()
{
    // The last outputs are part of the feedback loop, so clearing the chains alone would let the
    // old sound back in with the next sample.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    m_lastLeft = 0.0;
    m_lastRight = 0.0;
    m_left.Reset();
    m_right.Reset();
}

void CPhaser::SetEnabled(bool enabled)
{
    CEffect::SetEnabled(enabled);
    // The LFO's controls belong to the phaser's window; the LFO itself runs on.
    m_pLfo->CParamContainer::SetEnabled(enabled);
}

void CPhaser::ProcessEffect()
{
    const vmSampleBlock* pInput = GetInputBlock();
    if (pInput == nullptr)
        return;
    vmSampleBlock& output = *GetOutputBlock();
    const int n = pInput->GetSamplesPerTick();
    const float* inL = pInput->GetLeft();
    const float* inR = pInput->GetRight();
    float* outL = output.GetLeft();
    float* outR = output.GetRight();
    const double feedback = LoopFeedback(m_pFeedback->GetCurrentValue());
    const float wet = m_pDryWet->GetCurrentValue();
    const float dry = m_pDryWet->GetDryFactor();
    double lastLeft = m_lastLeft;
    double lastRight = m_lastRight;
    for (int i = 0; i < n; ++i)
    {
        // Each chain is fed its own previous output, one sample late. Where the chain returns a
        // frequency in phase, feedback 0.85 raises it to 0.6 / (1 - 0.85) = 4 times the input.
        lastLeft = m_left.Process(kInputGain * inL[i] + FlushBelow1e11(feedback * lastLeft));
        lastRight = m_right.Process(kInputGain * inR[i] + FlushBelow1e11(feedback * lastRight));
        outL[i] += static_cast<float>(lastLeft) * wet + inL[i] * dry;
        outR[i] += static_cast<float>(lastRight) * wet + inR[i] * dry;
    }
    m_lastLeft = lastLeft;
    m_lastRight = lastRight;
}
