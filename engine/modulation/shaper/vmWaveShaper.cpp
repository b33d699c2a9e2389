/*
 * Samples an odd transfer curve into a table and hands the finished table to readers. A parameter
 * change only asks the rebuild service for a run; Rebuild then calls ComputeCurve, which fills the
 * back copy and publishes it. The constructor builds the first curve directly. GetCurve reads the
 * published copy through ReadTable, which holds the rebuild lock for the length of the callback.
 */
#include "engine/modulation/shaper/vmWaveShaper.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kHelpLinkKind = 15;
constexpr int kLabelKind = 10;
constexpr int kGaugeKind = 5;
constexpr int kHelpLinkRow = 2000;
constexpr int kCurveRow = 1000;
constexpr int kCurveKind = 0;
} // namespace

#define SHAPER_ROWS(id, y, value)                                                                            \
    {id, 0, y, kLabelKind, value},                                                                           \
    {                                                                                                        \
        id, 50, y, kGaugeKind, value                                                                         \
    }

const CLayoutRow vmWaveShaper::kLayout[] = {{kHelpLinkRow, 0, 0, kHelpLinkKind, 0.0f},
                                            SHAPER_ROWS(kSaturationId, 80, 0.5f),
                                            SHAPER_ROWS(kFreqId, 110, 0.22f),
                                            SHAPER_ROWS(kFmId, 125, 0.0f),
                                            SHAPER_ROWS(kEmphasisId, 140, 0.5f),
                                            SHAPER_ROWS(kMixId, 170, 0.5f),
                                            SHAPER_ROWS(kDryWetId, 185, 0.75f),
                                            {kCurveRow, 115, 0, kCurveKind, 0.0f},
                                            LAYOUT_END_LISTED};

#undef SHAPER_ROWS

vmWaveShaper::vmWaveShaper(CModuleEnv* pEnv, int containerId, const std::string& name,
                           std::shared_ptr<vmDeferredRebuild> pRebuild)
    : CParamContainer(pEnv, containerId, name, kLayout), m_table(kTableSize, 0.0f),
      m_pRebuild(std::move(pRebuild))
{
    m_pFreq = new CParameter(this, PAR_STORE_PROGRAM, 0, kFreqId, "Freq", 0.25f, FormatPercent);
    m_pFm = new CParameter(this, PAR_STORE_PROGRAM, 0, kFmId, "FM", 0.25f, FormatPercent);
    m_pFm->SetRange(-1.0f, 1.0f);
    m_pEmphasis = new CParameter(this, PAR_STORE_PROGRAM, 0, kEmphasisId, "Emphasis", 0.0f, FormatFloat);
    m_pSaturation = new CParameter(this, PAR_STORE_PROGRAM, 0, kSaturationId, "Saturat.", 0.0f, FormatFloat);
    m_pMix = new CParameter(this, PAR_STORE_PROGRAM, 0, kMixId, "Mix", 0.0f, FormatPercent);
    m_pDryWet = new CParameter(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", 1.0f, FormatPercent);
    SetDefaultsFromLayout(kLayout);
    // The table holds a curve before any voice can read it.
    ComputeCurve();
    // Joined last, since a build needs all the parameters made above and the service runs it on
    // its own thread.
    if (m_pRebuild != nullptr)
        m_pRebuild->Add(this);
}

vmWaveShaper::~vmWaveShaper()
{
    if (m_pRebuild != nullptr)
        m_pRebuild->Remove(this);
}

void vmWaveShaper::OnValueChanged(int id, float /*value*/)
{
    switch (id)
    {
    case kFreqId:
    case kMixId:
    case kFmId:
    case kDryWetId:
    case kEmphasisId:
    case kSaturationId:
        vmDeferredRebuild::Request(this);
        break;
    default:
        break;
    }
}

float vmWaveShaper::GetDryWet() const
{
    return m_pDryWet->GetValue();
}

void vmWaveShaper::ComputeCurve()
{
    // Held from the choice of the back copy to the end of the event, so two builds cannot fill the
    // same copy. The mutex is not recursive: a listener called within Notify must not call
    // ComputeCurve.
    std::lock_guard<std::mutex> lock(m_buildLock);
    float* middle = m_table.Back(GetEnv()->GetBlockClock()) + kHalfSize;
    for (int i = 0; i <= kHalfSize; ++i)
    {
        const float f = m_pFreq->GetValue();
        const float m = m_pFm->GetValue();
        const float emphasis = m_pEmphasis->GetValue();
        const float saturation = m_pSaturation->GetValue();
        const float mix = m_pMix->GetValue();
        // 1/31999 in single precision: c slightly exceeds 1 at the last point.
        const float c = static_cast<float>(i) * 3.1250976e-5f;
        const float e = 1.0f - c;
        // FM bends the phase without moving its ends: w is c at m = 0, 1 - e * e at m = -1 and c *
        // c at m = 1, with blends between. At c = 0.5 that gives 0.5, 0.75 and 0.25.
        const float b = (m + 1.0f) * 0.5f;
        const float d = 2.0f * b;
        const float w = b < 0.5f ? d * c + (1.0f - e * e) * (1.0f - d) : (2.0f - d) * c + (d - 1.0f) * c * c;
        // 12 pi in single precision; the product in single precision, the sine in double.
        const float s = static_cast<float>(std::sin(static_cast<double>(w * f * 37.699112f)));
        // At emphasis 0 the sine grows with c; at 1 it is strongest near the middle and rides on
        // the line c. For emphasis in 0..1 the sum stays within about 1, because c + e = 1.
        const float p = s * ((1.0f - emphasis) * c + emphasis * e) + emphasis * c;
        // Saturation runs from c^4 at 0 through the straight line at 0.5 to 1 - e^4 at 1: for c =
        // 0.5 the results are 0.0625, 0.5 and 0.9375.
        const float l = 2.0f * saturation;
        const float e4 = e * e * e * e;
        const float q = saturation < 0.5f ? l * c + (1.0f - l) * c * c * c * c
                                          : (1.0f - e4) * (l - 1.0f) + (2.0f - l) * c;
        const float h = (1.0f - mix) * q + mix * p;
        middle[i] = h;
        middle[-i] = -h;
    }
    m_table.Publish(GetEnv()->GetBlockClock());
    m_builds.fetch_add(1, std::memory_order_relaxed);
    CountCurveChange();
    Notify(kEventShaperCurveChanged, 0, this);
}

void vmWaveShaper::GetCurve(float* points, int n)
{
    if (points == nullptr || n <= 0)
        return;
    if (n < 2)
    {
        // One point spans no range.
        points[0] = 0.0f;
        return;
    }
    ReadTable(
        [&](const float* middle)
        {
            for (int i = 0; i < n; ++i)
            {
                // Five points give x = -1, -0.5, 0, 0.5, 1 and the entries -31998, -15999, 0,
                // 15999, 31998. The scale is that of ShaperLookupScalar, so the display shows
                // entries which that form reads.
                const float x =
                    std::clamp(static_cast<float>(i) * 2.0f / static_cast<float>(n - 1) - 1.0f, -1.0f, 1.0f);
                points[i] = middle[static_cast<int>(x * 31998.0f)];
            }
        });
}

void vmWaveShaper::ReadTable(const std::function<void(const float* middle)>& read) const
{
    // The rebuilds that write the table's copies run under this lock: the copy read here stays as it is.
    const std::lock_guard<std::mutex> lock(GetEnv()->GetRebuildLock());
    // The pointer holds only during the callback; once the lock is released, a rebuild may write
    // this copy. The callback must not call ReadTable or GetCurve, which would lock the same mutex
    // again.
    read(GetTable());
}
