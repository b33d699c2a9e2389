#pragma once
// A static transfer curve an oscillator can send its signal through: an odd function over -1..1, made of a
// frequency-warped sine part ("Freq", "FM", "Emphasis") and a saturation part ("Saturat."), mixed by "Mix",
// sampled into 64001 points. "Dry/Wet" is the mix the oscillator channel applies after shaping. Any number
// of parameter changes between two runs of the rebuild service cost one rebuild; the table is built aside
// and published by a pointer swap, so voices never read a half-built curve. Listeners hear
// kEventShaperCurveChanged (1002) after every rebuild.
//
// Containers 49 x 256 + 0..2 ("Wave Shaper 1".."3"), parameters stored with programs; created by
// vmWaveShaperMgr, deleted by the container manager. Parameter changes from any thread; the rebuild on the
// rebuild service's thread; the table and "Dry/Wet" are read on the audio thread.

#include "engine/core/events/vmEventSource.h"
#include "engine/core/params/CCurveProvider.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/services/vmDeferredRebuild.h"
#include "engine/core/services/vmPublishedTable.h"

#include <functional>
#include <memory>
#include <mutex>

class CParameter;

class vmWaveShaper : public CParamContainer,
                     public vmRebuildClient,
                     public CCurveProvider,
                     public vmEventSource
{
public:
    static constexpr int kFreqId = 1;
    static constexpr int kMixId = 2;
    static constexpr int kFmId = 3;
    static constexpr int kDryWetId = 4;
    static constexpr int kEmphasisId = 11;
    static constexpr int kSaturationId = 12;
    // Indices run from -kHalfSize to +kHalfSize.
    static constexpr int kHalfSize = 32000;
    static constexpr int kTableSize = 2 * kHalfSize + 1;
    static const CLayoutRow kLayout[];

    vmWaveShaper(CModuleEnv* pEnv, int containerId, const std::string& name,
                 std::shared_ptr<vmDeferredRebuild> pRebuild);
    ~vmWaveShaper() override;

    void OnValueChanged(int id, float value) override;
    void Rebuild() override { ComputeCurve(); }

    // Builds the curve from the parameters and publishes it.
    void ComputeCurve();
    // n display points over -1..1; zeros when n is below 2. Any thread but the audio thread.
    void GetCurve(float* points, int n) override;
    // Calls read with the published table's middle entry while no rebuild can write the table (the editor's
    // curve control). Any thread but the audio thread; takes the rebuild lock, never the program lock.
    void ReadTable(const std::function<void(const float* middle)>& read) const;

    // The published table's middle entry (index 0). Audio thread, or under the rebuild lock.
    const float* GetTable() const { return m_table.Read() + kHalfSize; }
    float GetDryWet() const;
    unsigned GetBuildCount() const { return m_builds.load(std::memory_order_relaxed); }

private:
    CParameter* m_pFreq;
    CParameter* m_pMix;
    CParameter* m_pFm;
    CParameter* m_pDryWet;
    CParameter* m_pEmphasis;
    CParameter* m_pSaturation;
    vmPublishedTable<float> m_table;
    std::shared_ptr<vmDeferredRebuild> m_pRebuild;
    std::atomic<unsigned> m_builds{0};
    // One build at a time (the service's run and a direct call).
    std::mutex m_buildLock;
};
