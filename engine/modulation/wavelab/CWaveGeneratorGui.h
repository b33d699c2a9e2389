#pragma once
// One custom wave of the wave lab described additively: a base and eleven harmonics of a chosen shape,
// blended with sines by "Dry/Wet", warped by "PWM", shifted by "Phase" and driven into a soft clipper by
// "Saturat.". A parameter change asks the rebuild service for a new render; the render hands the 1024-point
// cycle to the wave's table set, which rebuilds its mip levels and tells the oscillators.
//
// Containers 61..65 ("Wave 1".."Wave 5"), parameters stored with programs. Created by CWaveLab; deleted by
// the container manager. Parameter changes come from any thread (they only mark the render); the render
// runs on the rebuild service's thread (or the caller's for RenderNow); Random and the file operations on
// the GUI thread.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/programs/CModuleDataIO.h"
#include "engine/core/services/vmDeferredRebuild.h"
#include "engine/core/services/vmRandomGenerator.h"

#include <memory>
#include <vector>

class CFileMgr;
class vmWaveDescSet;

class CWaveGeneratorGui : public CParamContainer, public vmRebuildClient
{
public:
    static constexpr int kBaseId = 0;
    static constexpr int kFirstHarmonicId = 1;
    static constexpr int kHarmonicCount = 11;
    static constexpr int kWaveId = 30;
    static constexpr int kPolarId = 31;
    static constexpr int kMetalId = 32;
    static constexpr int kDryWetId = 33;
    static constexpr int kSaturationId = 40;
    static constexpr int kPhaseId = 41;
    static constexpr int kPwmId = 42;
    static constexpr int kAmplitudeCount = kHarmonicCount + 1;
    // The wave files' and the clipboard's format name, which stored files know.
    static constexpr const char* kDataFormat = "ovVirmolWaveSpec";
    static const CLayoutRow kLayout[];

    CWaveGeneratorGui(CModuleEnv* pEnv, int containerId, const std::string& name, vmWaveDescSet* pWaveSet,
                      CFileMgr* pFileMgr, std::shared_ptr<vmDeferredRebuild> pRebuild);
    ~CWaveGeneratorGui() override;

    void OnValueChanged(int id, float value) override;
    void Rebuild() override { RenderNow(); }

    // Renders the wave from the parameters into points (kWaveSize) without handing it on.
    void Render(std::vector<float>& points) const;
    // Renders and hands the wave to the table set.
    void RenderNow();

    // Invents a wave from the engine's 15-bit generator.
    void Random(vmRandomGenerator& random);

    // Wave files ("vmw") and the clipboard; false when nothing was applied or written.
    bool ReadFile();
    bool WriteFile();
    bool Copy();
    bool Paste();

    vmWaveDescSet* GetWaveSet() const { return m_pWaveSet; }

private:
    void SetFromRandom(int id, float value);
    CModuleDataIO::Texts SpecFormat() const;

    vmWaveDescSet* m_pWaveSet;
    CFileMgr* m_pFileMgr;
    std::shared_ptr<vmDeferredRebuild> m_pRebuild;
};
