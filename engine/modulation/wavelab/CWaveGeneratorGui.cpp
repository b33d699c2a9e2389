/*
 * Turns a set of parameters into one 1024-point wave cycle and passes it to a table set. A value
 * change only requests a rebuild; the rebuild calls RenderNow, which lets Render read the
 * parameters by id, sum the partials, normalise, clip and normalise again. Random writes new
 * values through the same parameters, and the file and clipboard calls share one format
 * description. The parameters must exist before the object joins the rebuild service, because
 * Render looks them up.
 */
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/vmWaveShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr int kHelpLinkKind = 14;
constexpr int kLabelKind = 10;
constexpr int kMenuKind = 1;
constexpr int kGaugeKind = 5;
constexpr int kWaveDisplayKind = 0;
constexpr int kHelpLinkRow = 2000;
constexpr int kWaveDisplayRow = 100;

// The third column is the value MakeShape takes, and the rows follow the order of
// vmWaveShapes::kShapeValues with separators added. A new shape needs a row here, an entry there
// and a case in MakeShape, without which it comes out as a sine.
const CValueTableRow kShapeTable[] = {
    {"sin", "", 0},       {"sin^2", "", 1},     {"sin^3", "", 2},     {"sin^4", "", 3},
    {"sin^5", "", 4},     {"SEPARATOR", "", 0}, {"|sin|", "", 50},    {"sin(x^2)", "", 60},
    {"sin(sin)", "", 70}, {"sin FM", "", 80},   {"SEPARATOR", "", 0}, {"circle", "", 30},
    {"SEPARATOR", "", 0}, {"triangle", "", 20}, {"Saw 1", "", 21},    {"Saw 2", "", 22},
    {"Saw 3", "", 23},    {"SEPARATOR", "", 0}, {"Square", "", 40},   {"SEPARATOR", "", 0},
    {"exp(2)", "", 10},   {"exp(4)", "", 11},   {"exp(6)", "", 12},   VALUE_TABLE_END};
const CValueTableRow kPolarTable[] = {{"normal", "", 0}, {"odds", "", 1}, {"evens", "", 2}, VALUE_TABLE_END};

void FormatHundredths(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%.2f%%", static_cast<double>(value) * 100.0);
}

void FormatWholePercent(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%1.0f%%", static_cast<double>(value) * 100.0);
}

void FormatPhaseDegrees(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%1.0f", static_cast<double>(value) * 360.0 - 180.0);
}

// Shifts and scales the cycle linearly into -1..1. For points from 1 to 3 the limits are 0 and 3,
// the centre 1.5 and the scale 2/3, so 1 becomes -0.33 and 3 becomes 1.
void Normalise(std::vector<double>& points)
{
    // 0 takes part, so a wave of one sign keeps its offset from zero.
    double maximum = 0.0;
    double minimum = 0.0;
    for (double x : points)
    {
        maximum = std::max(maximum, x);
        minimum = std::min(minimum, x);
    }
    // An all-zero cycle has no height to divide by and stays as it is.
    if (!(maximum > minimum))
        return;
    const double centre = (maximum + minimum) * 0.5;
    const double scale = 2.0 / (maximum - minimum);
    for (double& x : points)
        x = (x - centre) * scale;
}
} // namespace

#define HARMONIC_ROWS(n)                                                                                     \
    {kFirstHarmonicId + (n)-1, 410, 15 * (n), kLabelKind, 0.0f},                                             \
    {                                                                                                        \
        kFirstHarmonicId + (n)-1, 455, 15 * (n), kGaugeKind, 0.0f                                            \
    }

const CLayoutRow CWaveGeneratorGui::kLayout[] = {
    {kHelpLinkRow, 0, 0, kHelpLinkKind, 0.0f},
    {kWaveId, 0, 105, kLabelKind, 4.0f},
    {kWaveId, 50, 105, kMenuKind, 4.0f},
    {kSaturationId, 0, 120, kLabelKind, 0.0f},
    {kSaturationId, 50, 120, kGaugeKind, 0.0f},
    {kPwmId, 0, 135, kLabelKind, 0.5f},
    {kPwmId, 50, 135, kGaugeKind, 0.5f},
    {kDryWetId, 0, 165, kLabelKind, 1.0f},
    {kDryWetId, 50, 165, kGaugeKind, 1.0f},
    {kWaveDisplayRow, 110, 0, kWaveDisplayKind, 0.0f},
    {kBaseId, 410, 0, kLabelKind, 1.0f},
    {kBaseId, 455, 0, kGaugeKind, 1.0f},
    HARMONIC_ROWS(1),
    HARMONIC_ROWS(2),
    HARMONIC_ROWS(3),
    HARMONIC_ROWS(4),
    HARMONIC_ROWS(5),
    HARMONIC_ROWS(6),
    HARMONIC_ROWS(7),
    HARMONIC_ROWS(8),
    HARMONIC_ROWS(9),
    HARMONIC_ROWS(10),
    HARMONIC_ROWS(11),
    // "Polar", "Metal" and "Phase" have no control but are stored.
    LAYOUT_END_ALL};

#undef HARMONIC_ROWS

CWaveGeneratorGui::CWaveGeneratorGui(CModuleEnv* pEnv, int containerId, const std::string& name,
                                     vmWaveDescSet* pWaveSet, CFileMgr* pFileMgr,
                                     std::shared_ptr<vmDeferredRebuild> pRebuild)
    : CParamContainer(pEnv, containerId, name, kLayout), m_pWaveSet(pWaveSet), m_pFileMgr(pFileMgr),
      m_pRebuild(std::move(pRebuild))
{
    auto* base = new CParameter(this, PAR_STORE_PROGRAM, 0, kBaseId, "Base", 1.0f, FormatHundredths);
    // The lower limit above 0 keeps the first partial in the sum, so the cycle has a shape even
    // with all harmonics at 0.
    base->SetRange(0.0001f, 1.0f);
    for (int i = 1; i <= kHarmonicCount; ++i)
    {
        new CParameter(this, PAR_STORE_PROGRAM, 0, kFirstHarmonicId + i - 1, "Harm " + std::to_string(i),
                       0.0f, FormatHundredths);
    }
    new CParameter(this, PAR_STORE_PROGRAM, 0, kWaveId, "Wave", 4.0f, kShapeTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", 1.0f, FormatWholePercent);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kPolarId, "Polar", 0.0f, kPolarTable);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kMetalId, "Metal", 0.0f, FormatPercent);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kSaturationId, "Saturat.", 0.0f, FormatPercent);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kPhaseId, "Phase", 0.5f, FormatPhaseDegrees);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kPwmId, "PWM", 0.5f, FormatPercent);
    SetDefaultsFromLayout(kLayout);
    if (m_pRebuild != nullptr)
        m_pRebuild->Add(this);
}

CWaveGeneratorGui::~CWaveGeneratorGui()
{
    if (m_pRebuild != nullptr)
        m_pRebuild->Remove(this);
}

void CWaveGeneratorGui::OnValueChanged(int /*id*/, float /*value*/)
{
    // The id is ignored, so a change to "Polar" or "Metal" also asks for a render, although Render
    // does not read them.
    vmDeferredRebuild::Request(this);
}

void CWaveGeneratorGui::Render(std::vector<float>& out) const
{
    constexpr int n = vmWaveShapes::kSize;
    auto value = [this](int id) { return static_cast<double>(FindParameter(id)->GetValue()); };
    double amplitudes[kAmplitudeCount];
    amplitudes[0] = value(kBaseId);
    for (int i = 1; i < kAmplitudeCount; ++i)
        amplitudes[i] = value(kFirstHarmonicId + i - 1);
    const double dryWet = value(kDryWetId);
    const double saturation = value(kSaturationId);
    const double phase = value(kPhaseId);
    const double pwm = value(kPwmId);
    const std::vector<double> shapeA = vmWaveShapes::MakeShape(0);
    const std::vector<double> shapeB = vmWaveShapes::MakeShape(static_cast<int>(value(kWaveId)));

    std::vector<double> points(n, 0.0);
    for (int i = 0; i < kAmplitudeCount; ++i)
    {
        if (!(amplitudes[i] > 0.0))
            continue;
        // The base is partial 1, so "Harm 1" sounds partial 2 and "Harm 11" partial 12.
        const int harmonic = i + 1;
        // Counted in cycles of this partial: phase 0.5 gives 0, and phase 0.75 gives a quarter
        // cycle for partial 1 and half a cycle for partial 2, which is the same offset in points.
        const double shift = (2.0 * phase - 1.0) * harmonic / 2.0;
        // The middle m points take half of each harmonic's phase and the rest the other half.
        int d = static_cast<int>((1.0 - pwm) * n / 2) * 2;
        // Together with the limit n - 10 this keeps m in 10..1014 and q at 10 or more, so neither
        // slope below divides by 0. Doubling after the cast makes d even, which lets q split into
        // two equal halves.
        if (d < 9)
            d = 10;
        const int m = std::min(n - 10, d);
        const int q = n - m;
        const int e = q / 2;
        const int f = m + e;
        // h and l are the phase steps outside and inside the middle stretch. With PWM 0.25, m is
        // 768, q 256 and e 128; for partial 1 the phase reaches 0.25 at point 128 and 0.75 at
        // point 896, against points 256 and 768 with PWM 0.5.
        const double h = 0.5 * harmonic / q;
        const double l = 0.5 * harmonic / m;
        for (int j = 0; j < n; ++j)
        {
            double o;
            if (j < e)
                o = j * h;
            else if (j < f)
                o = (j - e) * l + e * h;
            else
                o = (j - f + e) * h + m * l;
            o = vmWaveShapes::WrapPhase(shift + o);
            // The dry part reads at an even pace, without shift or PWM, so "Dry/Wet" at 0 gives
            // plain sine partials.
            const double t = vmWaveShapes::WrapPhase(static_cast<double>(harmonic) * j / n);
            points[j] += ((1.0 - dryWet) * vmWaveShapes::ReadShape(shapeA, t) +
                          dryWet * vmWaveShapes::ReadShape(shapeB, o)) *
                         amplitudes[i];
        }
    }
    Normalise(points);
    // Drive runs from 0.9 to 5.4. At saturation 0 the peaks land at 0.9, where the straight part
    // of the 0.1 knee ends, so the wave passes unbent; this relies on the normalising just before.
    const double drive = (5.0 * saturation + 1.0) * 0.9;
    for (double& x : points)
        x = (1.0 - dryWet) * x + dryWet * vmWaveShapes::SoftKnee(drive * x, 0.1);
    // Brings the level back to full scale, since blending and clipping change the peaks.
    Normalise(points);
    out.resize(n);
    for (int j = 0; j < n; ++j)
        out[j] = static_cast<float>(points[j]);
}

void CWaveGeneratorGui::RenderNow()
{
    std::vector<float> points;
    Render(points);
    // The oscillators read every level a quarter period on.
    m_pWaveSet->SetWave(points.data(), static_cast<int>(points.size()), 0.25f);
}

void CWaveGeneratorGui::SetFromRandom(int id, float value)
{
    CParameter* pParameter = FindParameter(id);
    // The draw picks "Wave" from its list's values; the range of a list parameter is not its values' range.
    if (pParameter->GetValueList() == nullptr)
        value = std::clamp(value, pParameter->GetMinimum(), pParameter->GetMaximum());
    pParameter->SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CWaveGeneratorGui::Random(vmRandomGenerator& random)
{
    auto draw = [&random] { return static_cast<float>(random.Next()) / vmRandomGenerator::kRandMax; };
    // A draw of exactly 1 gives index 18, one past the last shape, and the wave then keeps its
    // current shape.
    const int index = static_cast<int>(vmWaveShapes::kShapeCount * draw());
    if (index < vmWaveShapes::kShapeCount)
        SetFromRandom(kWaveId, static_cast<float>(vmWaveShapes::kShapeValues[index]));
    // Squaring favours small values: a draw of 0.5 gives 0.25 here and 0.75 for "Dry/Wet" below,
    // which leans to the wet side.
    float r = draw();
    SetFromRandom(kMetalId, r * r);
    r = draw();
    SetFromRandom(kSaturationId, r * r);
    r = draw();
    SetFromRandom(kDryWetId, 1.0f - r * r);
    const float h = draw();
    const float k = draw();
    const float spread = draw();
    float odd = 1.0f;
    float even = 1.0f;
    r = draw();
    // "Base" stays within its range (above 0) even for the largest draw.
    SetFromRandom(kBaseId, 1.0f - r * r);
    for (int i = 1; i <= kHarmonicCount; ++i)
    {
        // u lies within half of spread around 1. With h 0.8, spread 0.5 and a draw of 0.9, u is
        // 1.2 and "Harm 1" becomes 0.96; a draw of 0.5 then gives "Harm 3" 0.768, as each row
        // multiplies the previous one of its parity.
        const float u = spread * (draw() - 0.5f) + 1.0f;
        float& running = i % 2 == 1 ? odd : even;
        running = std::clamp(u * (i % 2 == 1 ? h : k) * running, 0.0f, 1.0f);
        SetFromRandom(kFirstHarmonicId + i - 1, running);
    }
}

CModuleDataIO::Texts CWaveGeneratorGui::SpecFormat() const
{
    // The format name and the dialog titles are the wave files' fixed names, which stored files and users
    // know.
    CModuleDataIO::Texts texts{kDataFormat, "Not a custom wave file", "Custom Waves Error"};
    texts.programName = "WaveGenProgram";
    texts.version = 110;
    texts.extension = "vmw";
    texts.readTitle = "Read wave specification file";
    texts.writeTitle = "Write wave specification file";
    return texts;
}

bool CWaveGeneratorGui::ReadFile()
{
    return CModuleDataIO(GetEnv(), this, SpecFormat(), m_pFileMgr).Read();
}

bool CWaveGeneratorGui::WriteFile()
{
    return CModuleDataIO(GetEnv(), this, SpecFormat(), m_pFileMgr).Write();
}

bool CWaveGeneratorGui::Copy()
{
    return CModuleDataIO(GetEnv(), this, SpecFormat(), m_pFileMgr).Copy();
}

bool CWaveGeneratorGui::Paste()
{
    return CModuleDataIO(GetEnv(), this, SpecFormat(), m_pFileMgr).Paste();
}
