/*
 * Builds a room from two parts added to the output: a dozen panned early reflections taken from
 * the input, and a tail. For the tail the input runs through a filter, a pre-delay per side, two
 * banks of feedback combs and, when Diffusion is above zero, an all-pass diffuser per side. A
 * parameter change reaches OnValueChanged, which stores levels or calls the Update methods that
 * compute the derived values. Their order matters: the room factor comes before the lengths that
 * use it, and comb gains come after comb lengths.
 */
#include "engine/effects/reverb/CReverb.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/services/vmPrimeNumbers.h"
#include "engine/effects/blocks/vmBlockSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <wx/thread.h>

namespace
{
constexpr int kLabel = 10;
constexpr int kGauge = 5;
constexpr int kMenu = 1;

using R = CReverb;

// A value label at x and its control 50 pixels to the right, both carrying the default.
#define REVERB_ROWS(id, x, y, kind, value)                                                                   \
    {id, x, y, kLabel, value},                                                                               \
    {                                                                                                        \
        id, (x) + 50, y, kind, value                                                                         \
    }

const CLayoutRow kLayout[] = {REVERB_ROWS(R::kReflectionTimeId, 0, 20, kGauge, 80.0f),
                              REVERB_ROWS(R::kReflectionGainId, 0, 35, kGauge, 0.5f),
                              REVERB_ROWS(R::kPredelayId, 0, 65, kGauge, 50.0f),
                              REVERB_ROWS(R::kLowPassId, 0, 80, kGauge, 0.0f),
                              REVERB_ROWS(R::kHighPassId, 0, 95, kGauge, 0.0f),
                              REVERB_ROWS(R::kDensityId, 0, 110, kMenu, 6.0f),
                              REVERB_ROWS(R::kDistributionId, 0, 125, kGauge, 0.5f),
                              REVERB_ROWS(R::kDurationId, 115, 20, kGauge, 1.5f),
                              REVERB_ROWS(R::kRoomSizeId, 115, 35, kGauge, 0.5f),
                              REVERB_ROWS(R::kDampingId, 115, 50, kGauge, 0.25f),
                              REVERB_ROWS(R::kDiffusionId, 115, 65, kGauge, 0.5f),
                              REVERB_ROWS(R::kModeId, 115, 80, kGauge, 0.0f),
                              REVERB_ROWS(R::kDryId, 115, 110, kGauge, 1.0f),
                              REVERB_ROWS(R::kWetId, 115, 125, kGauge, 0.33f),
                              LAYOUT_END_ALL};
#undef REVERB_ROWS

// OnValueChanged halves these values into the number of comb packs that run per side, so "mid"
// with 6 gives 3.
const CValueTableRow kDensityTable[] = {{"min", "", 2},  {"low", "", 4},  {"mid", "", 6},
                                        {"high", "", 8}, {"max", "", 10}, VALUE_TABLE_END};

void FormatMode(float value, char* out)
{
    // The thresholds are those of GetMode, so the text shown and the mode that sounds change at
    // the same value.
    const char* text =
        value < CReverb::kFreezeFrom ? "reverb" : (value < CReverb::kBuildUpFrom ? "freeze" : "build up");
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%s", text);
}

constexpr int kWindowWidth = 235;
constexpr int kWindowHeight = 155;
constexpr int kWindowPosition = 10;
// Capacities of the delay lines, above the longest times asked of them: reflections end at 500 ms,
// Predelay at 250 ms, and the longest diffuser delay is 7 x 3.5 x 1.1, about 27 ms, at room factor
// 1.
constexpr int kReflectionMaxMs = 510;
constexpr int kPredelayMaxMs = 260;
constexpr int kCombMaxMs = 310;
constexpr int kDiffuserMaxMs = 50;

// The comb lengths: seeded so that the same parameters always give the same room.
constexpr unsigned kCombSeed = 4711;
constexpr unsigned kReflectionSeed = 3567;
// A lane falls to this fraction of its level (-26 dB) after "Duration" seconds.
constexpr double kDecayTarget = 0.05;
// The prime 10 x density places above the one nearest to "Distrib." maps to this time times the room.
constexpr float kCombSpanMs = 300.0f;
// Multiples of Rfl Time / 37, so the last tap falls exactly on Rfl Time. At 80 ms the first comes
// at 2 x 80 / 37 = 4.3 ms, and the uneven spacing of primes keeps the echoes off a regular beat.
constexpr int kReflectionPrimes[CReverb::kReflectionCount] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
// Each reflection is this much quieter than the one before; the first is this much below "Rfl Gain".
constexpr float kReflectionDecay = 0.85f;
// Level of the comb sum entering the diffusers.
constexpr float kDiffuserInput = 0.2f;

struct ParameterSpec
{
    int id;
    const char* name;
    float initial;
    float minimum;
    float maximum;
    ParamFormatter formatter;
};

// In table order, which is also the order of the data files' entries.
const ParameterSpec kParameters[] = {
    {R::kReflectionTimeId, "Rfl Time", 80.0f, 20.0f, 500.0f, FormatMs},
    {R::kReflectionGainId, "Rfl Gain", 0.4f, 0.0f, 1.0f, FormatPercent},
    {R::kPredelayId, "Predelay", 0.0f, 0.0f, 250.0f, FormatMs},
    {R::kLowPassId, "Lo Pass", 0.0f, 0.0f, 1.0f, FormatPercent},
    {R::kHighPassId, "Hi Pass", 0.0f, 0.0f, 1.0f, FormatPercent},
    {R::kDensityId, "Density", 6.0f, 0.0f, 0.0f, nullptr},
    {R::kDistributionId, "Distrib.", 0.5f, 0.0f, 1.0f, FormatPercent},
    {R::kDurationId, "Duration", 1.3f, 0.0f, 10.0f, FormatSeconds},
    {R::kRoomSizeId, "Room Size", 0.5f, 0.0f, 1.0f, FormatPercent},
    {R::kDampingId, "Damping", 0.5f, 0.0f, 1.0f, FormatPercent},
    {R::kDiffusionId, "Diffusion", 0.5f, 0.0f, 1.0f, FormatPercentOrOff},
    {R::kModeId, "Mode", 0.0f, 0.0f, 1.0f, FormatMode},
    {R::kDryId, "Dry", 1.0f, 0.0f, 1.0f, FormatPercent},
    {R::kWetId, "Wet", 0.5f, 0.0f, 1.0f, FormatPercent},
    {R::kWidthId, "Width", 1.0f, 0.0f, 1.0f, FormatPercent},
    {R::kAllPassSizeId, "AP Size", 1.0f, 0.0f, 1.0f, FormatPercent},
};

void Scale(float* x, float gain, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] *= gain;
}
} // namespace

CReverb::CReverb(const CEffectSlotLink& slot, int containerId)
    : CEffect(slot, containerId, kLayout, kName, kWindowPosition, kWindowPosition, kWindowWidth,
              kWindowHeight, 0),
      m_inputFilter(slot.pEnv), m_filtered(slot.pEnv), m_combInput(slot.pEnv), m_tail(slot.pEnv),
      m_reflections(slot.pEnv, kReflectionMaxMs), m_predelayLeft(slot.pEnv, kPredelayMaxMs),
      m_predelayRight(slot.pEnv, kPredelayMaxMs), m_diffuserLeft(slot.pEnv, kDiffuserMaxMs),
      m_diffuserRight(slot.pEnv, kDiffuserMaxMs), m_fourLane(UsesFourLaneLayout(slot.pEnv))
{
    SetPanelInfo("KadeVerb", kHelpLinkKind, "/effects/kadeverb");
    // The packs are made before the parameters, because the Update methods walk both banks without
    // a null check. Bank 0 feeds the left side of the tail and bank 1 the right.
    for (int pair = 0; pair < kPackPairs; ++pair)
    {
        for (auto& bank : m_pCombs)
            bank[pair] = std::make_unique<vmCombFilterPack>(slot.pEnv, kCombMaxMs);
    }
    for (vmAllPassFilterPack* diffuser : {&m_diffuserLeft, &m_diffuserRight})
    {
        diffuser->SetDelays({3.0f, 5.0f, 7.0f, 11.0f});
        diffuser->SetGains({0.5f, 0.5f, 0.5f, 0.5f});
    }
    m_inputFilter.SetFourLane(m_fourLane);
    CreateParameters();
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    SetDefaultsFromLayout(kLayout);
}

CReverb::~CReverb() = default;

void CReverb::CreateParameters()
{
    for (const ParameterSpec& spec : kParameters)
    {
        CParameter* parameter = nullptr;
        if (spec.id == kDensityId)
            parameter =
                new CParameter(this, PAR_STORE_PROGRAM, 0, spec.id, spec.name, spec.initial, kDensityTable);
        else
            parameter =
                new CParameter(this, PAR_STORE_PROGRAM, 0, spec.id, spec.name, spec.initial, spec.formatter);
        if (spec.id != kDensityId)
            parameter->SetRange(spec.minimum, spec.maximum);
    }
}

float CReverb::Value(int id) const
{
    const CParameter* parameter = FindParameter(id);
    return parameter != nullptr ? parameter->GetValue() : 0.0f;
}

CReverb::EMode CReverb::GetMode() const
{
    const float mode = Value(kModeId);
    return mode < kFreezeFrom ? EMode::Reverb : (mode < kBuildUpFrom ? EMode::Freeze : EMode::BuildUp);
}

void CReverb::SetFourLane(bool fourLane)
{
    // Held until Reset has emptied the lines, so no block runs with half of the stages switched.
    // Reset takes the same lock again, which works because a wxCriticalSection is recursive by
    // default.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    m_fourLane = fourLane;
    m_inputFilter.SetFourLane(fourLane);
    m_reflections.SetFourLane(fourLane);
    m_predelayLeft.SetFourLane(fourLane);
    m_predelayRight.SetFourLane(fourLane);
    m_diffuserLeft.SetFourLane(fourLane);
    m_diffuserRight.SetFourLane(fourLane);
    for (auto& bank : m_pCombs)
    {
        for (auto& pack : bank)
            pack->SetFourLane(fourLane);
    }
    // Lengths are quantised per layout: recompute them from the parameters.
    UpdateCombLengths();
    UpdateAllPassLengths();
    Reset();
}

void CReverb::OnValueChanged(int id, float value)
{
    // Lengths and gains change under the lock, so the audio thread never renders through a moving end.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    switch (id)
    {
    case kDurationId:
        UpdateCombGains();
        break;
    // Freeze and build up both let the combs circulate without loss or damping. They differ in the
    // input gain, which is zero in freeze, so build up keeps piling new sound on the old.
    case kModeId:
        UpdateCombInputGain();
        UpdateCombGains();
        UpdateDamping();
        break;
    case kPredelayId:
        m_predelayLeft.SetTime(value);
        m_predelayRight.SetTime(value);
        break;
    case kRoomSizeId:
        UpdateRoomFactor();
        UpdateCombLengths();
        UpdateAllPassLengths();
        break;
    case kDensityId:
        // Halving turns 6 into 3; the clamp keeps the divisor in UpdateCombInputGain above 0 and
        // the pair loops inside the banks.
        m_density = std::clamp(static_cast<int>(value * 0.5f), 1, kPackPairs);
        UpdateRoomFactor();
        UpdateCombInputGain();
        UpdateCombLengths();
        UpdateAllPassLengths();
        break;
    case kDistributionId:
        UpdateCombLengths();
        break;
    case kDampingId:
        UpdateDamping();
        break;
    // Reflections carry the dry level in their tap gains, so a change of Dry has to lay the taps
    // again.
    case kDryId:
        m_dryLevel = value;
        UpdateReflections();
        break;
    case kLowPassId:
    case kHighPassId:
        UpdateInputFilter();
        break;
    case kReflectionTimeId:
        UpdateReflections();
        break;
    case kReflectionGainId:
        m_reflectionGain = value;
        UpdateReflections();
        break;
    case kWetId:
        m_wetLevel = value;
        break;
    case kAllPassSizeId:
        UpdateAllPassLengths();
        break;
    case kDiffusionId:
        m_diffusion = value;
        UpdateAllPassGains();
        break;
    default:
        break;
    }
}

void CReverb::UpdateRoomFactor()
{
    // Only "max" opens the first factor fully (n / 5 is an integer division).
    const float densityTerm = static_cast<float>(m_density / 5) * 0.7f + 0.3f;
    // At Room Size 0.5 the second factor is 0.575, so density 3 gives 0.3 x 0.575 = 0.1725 and
    // density 5 gives 0.575.
    m_roomFactor = densityTerm * (Value(kRoomSizeId) * 0.85f + 0.15f);
}

void CReverb::UpdateCombInputGain()
{
    // Fewer combs get more input, which offsets their smaller sum: 0.7 for one pair, 0.433 for
    // three and 0.38 for five. ProcessEffect applies the factor twice, so with three pairs the
    // combs hear 0.188 of the filtered signal.
    m_combInputGain = GetMode() == EMode::Freeze ? 0.0f : 0.4f / static_cast<float>(m_density) + 0.3f;
}

void CReverb::UpdateCombGains()
{
    const bool decaying = GetMode() == EMode::Reverb;
    const double durationMs = static_cast<double>(Value(kDurationId)) * 1000.0;
    for (auto& bank : m_pCombs)
    {
        for (auto& pack : bank)
        {
            // A comb of delay d goes round Duration / d times, so each round takes the matching
            // root of 0.05. With 30 ms and 1.5 s the gain is 0.05 to the power 0.02, about 0.942,
            // and 50 rounds multiply to 0.05. The delay is asked from the pack, so the lengths
            // must be set first. Duration 0 gives gain 0 in place of a division by zero.
            float gains[4];
            for (int lane = 0; lane < 4; ++lane)
            {
                if (!decaying)
                    gains[lane] = 1.0f;
                else if (durationMs > 0.0)
                    gains[lane] =
                        static_cast<float>(std::pow(kDecayTarget, pack->GetDelayMs(lane) / durationMs));
                else
                    gains[lane] = 0.0f;
            }
            pack->SetFeedback(gains);
        }
    }
}

void CReverb::UpdateDamping()
{
    // The loss sits inside the comb loops, so any damping would wear down the sound that freeze or
    // build up holds. In reverb mode a Damping of 0.25 sets 0.125.
    const float d = GetMode() == EMode::Reverb ? Value(kDampingId) * 0.5f : 0.0f;
    for (auto& bank : m_pCombs)
    {
        for (auto& pack : bank)
            pack->SetDamping({d, d, d, d});
    }
}

void CReverb::UpdateCombLengths()
{
    vmPrimeNumbers& primes = *GetEnv()->GetPrimeNumbers();
    const int last = primes.GetCount() - 1;
    auto step = [last](int index) { return std::min(index + 1, last); };

    // Distrib. 0.5 gives 55, whose nearest prime is 53. At density 3 the walk of 30 primes ends at
    // 199, so one unit of prime stands for 300 / 199 = 1.51 ms before the room factor.
    const int a = 10 + static_cast<int>(Value(kDistributionId) * 90.0f);
    primes.FindNearest(a);
    int index = primes.GetCursor();
    for (int i = 0; i < 10 * m_density; ++i)
        index = step(index);
    const float scale = kCombSpanMs / static_cast<float>(primes.GetPrime(index));

    // The second walk starts from the same prime and hands two fresh ones to each lane. Continuing
    // the example with room factor 0.1725, lane 0 gets 59 and 61, that is 15.3 and 15.9 ms.
    primes.FindNearest(a);
    index = primes.GetCursor();
    m_random.Seed(kCombSeed);
    for (int pair = 0; pair < kPackPairs; ++pair)
    {
        float left[4];
        float right[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            index = step(index);
            const float x = static_cast<float>(primes.GetPrime(index)) * m_roomFactor * scale;
            index = step(index);
            const float y = static_cast<float>(primes.GetPrime(index)) * m_roomFactor * scale;
            // A draw from the seeded sequence decides which side gets the shorter delay, so the
            // sides differ without one of them being shorter by design.
            const bool swap = m_random.Next() > 16383;
            left[lane] = swap ? x : y;
            right[lane] = swap ? y : x;
            // Lower densities leave primes out between lanes.
            for (int i = 0; i < 2 * (kPackPairs - m_density); ++i)
                index = step(index);
        }
        m_pCombs[0][pair]->SetDelays(left);
        m_pCombs[1][pair]->SetDelays(right);
        std::copy(left, left + 4, m_requested[0][pair]);
        std::copy(right, right + 4, m_requested[1][pair]);
    }
    UpdateCombGains();
}

void CReverb::UpdateAllPassLengths()
{
    // AP Size 1 gives 3.5 before the room factor; with a factor of 0.1725 the right delays run
    // from 1.2 to 4.2 ms. The left ones are 10 percent longer, so the two sides do not ring alike.
    const float x = (Value(kAllPassSizeId) * 3.4f + 0.1f) * m_roomFactor;
    const float right[4] = {2.0f * x, 3.0f * x, 5.0f * x, 7.0f * x};
    const float left[4] = {right[0] * 1.1f, right[1] * 1.1f, right[2] * 1.1f, right[3] * 1.1f};
    m_diffuserLeft.SetDelays(left);
    m_diffuserRight.SetDelays(right);
}

void CReverb::UpdateAllPassGains()
{
    // Diffusion 0..1 maps to 0.35..0.65, which stays under 1, where an all-pass loop would stop
    // decaying.
    const float g = Value(kDiffusionId) * 0.3f + 0.35f;
    m_diffuserLeft.SetGains({g, g, g, g});
    m_diffuserRight.SetGains({g, g, g, g});
}

void CReverb::UpdateReflections()
{
    m_reflections.ClearTaps();
    // With Rfl Gain 0.5 and Dry 1 the first tap gets 0.425, the second 0.361 and the twelfth about
    // 0.071.
    float gain = Value(kReflectionGainId) * m_dryLevel * kReflectionDecay;
    const float timeMs = Value(kReflectionTimeId);
    m_random.Seed(kReflectionSeed);
    for (int prime : kReflectionPrimes)
    {
        const float pan = static_cast<float>(m_random.Next()) * (2.0f / 32767.0f) - 1.0f;
        m_reflections.AddTap(static_cast<float>(prime) * timeMs / 37.0f, gain, pan);
        gain *= kReflectionDecay;
    }
}

void CReverb::UpdateInputFilter()
{
    m_inputFilter.SetCoefficients(0.8f * Value(kLowPassId), 1.0f - 0.1f * Value(kHighPassId),
                                  CFilterOnePoleStereo::kBandPass);
}

void CReverb::Reset()
{
    // A reset always ends a freeze. Only a mode that is not "reverb" is set, so a reset of an ordinary
    // reverb does not mark the program changed.
    CParameter* mode = FindParameter(kModeId);
    if (mode != nullptr && mode->GetValue() != 0.0f)
        mode->SetValue(0.0f, PAR_MIDI_KEEP, true, true);
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    // m_combInput and m_tail are left out: ProcessEffect overwrites the first and clears the
    // second before reading them.
    m_inputFilter.Reset();
    m_filtered.Clear();
    m_reflections.Clear();
    m_predelayLeft.Clear();
    m_predelayRight.Clear();
    for (auto& bank : m_pCombs)
    {
        for (auto& pack : bank)
            pack->Clear();
    }
    m_diffuserLeft.Clear();
    m_diffuserRight.Clear();
}

void CReverb::ProcessEffect()
{
    const vmSampleBlock* pInput = GetInputBlock();
    if (pInput == nullptr)
        return;
    const vmSampleBlock& input = *pInput;
    vmSampleBlock& output = *GetOutputBlock();
    const int n = input.GetSamplesPerTick();
    const float dry = m_dryLevel;
    const float wet = m_wetLevel;

    if (m_reflectionGain > 0.0f)
        m_reflections.Process(output, input);
    float* outL = output.GetLeft();
    float* outR = output.GetRight();
    const float* inL = input.GetLeft();
    const float* inR = input.GetRight();
    // Without wet signal the tail stages do not run at all; pre-delays and combs keep their
    // contents and carry on from there when Wet rises.
    if (wet <= 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] += inL[i] * dry;
            outR[i] += inR[i] * dry;
        }
        return;
    }

    m_inputFilter.Process(m_filtered.GetLeft(), m_filtered.GetRight(), inL, inR, n);
    // The input gain applies on the way into the pre-delays and again on the way out.
    float* preL = m_combInput.GetLeft();
    float* preR = m_combInput.GetRight();
    const float gain = m_combInputGain;
    for (int i = 0; i < n; ++i)
    {
        preL[i] = m_filtered.GetLeft()[i] * gain;
        preR[i] = m_filtered.GetRight()[i] * gain;
    }
    m_predelayLeft.Process(preL, preL, n);
    m_predelayRight.Process(preR, preR, n);
    // Applying the gain after the delay as well lets a freeze cut off at once what is still inside
    // the pre-delays, which the first gain can no longer reach.
    Scale(preL, gain, n);
    Scale(preR, gain, n);

    m_tail.Clear();
    float* accL = m_tail.GetLeft();
    float* accR = m_tail.GetRight();
    // Only the first n pairs run: the density sets the cost.
    const int pairs = std::min(m_density, kPackPairs);
    for (int pair = 0; pair < pairs; ++pair)
    {
        // Each bank is given both inputs, its own side first, so a sound on one side reaches the
        // tail of both.
        m_pCombs[0][pair]->Process(accL, preL, preL, preR, preR, n);
        m_pCombs[1][pair]->Process(accR, preR, preR, preL, preL, n);
    }
    // At Diffusion 0 the comb sum goes out as it is, without the kDiffuserInput reduction.
    if (m_diffusion > 0.0f)
    {
        Scale(accL, kDiffuserInput, n);
        Scale(accR, kDiffuserInput, n);
        m_diffuserLeft.Process(accL, accL, n);
        m_diffuserRight.Process(accR, accR, n);
    }
    for (int i = 0; i < n; ++i)
    {
        outL[i] += inL[i] * dry + accL[i] * wet;
        outR[i] += inR[i] * dry + accR[i] * wet;
    }
}
