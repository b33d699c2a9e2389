#pragma once
// The five custom waves the oscillators offer as "1".."5" in their "Wave" list (list values 100..104): per
// wave a band-limited table set (vmWaveDescSet) and the generator that describes it (CWaveGeneratorGui,
// containers 61..65), the selected page, and the generators' wave files ("vmw").
//
// Container 60 ("WaveLab"), built by the plug-in object before the oscillators and LFOs, which take its rows
// and table sets; deleted by the container manager. The table sets stay until every module is gone, so the
// modules built later (which are deleted later) can still leave their listener lists. Every wave is rendered
// once at construction; later changes are rendered by the rebuild service. GUI operations (Random, files,
// clipboard) act on the selected page.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/services/vmDeferredRebuild.h"
#include "engine/core/services/vmRandomGenerator.h"

#include <memory>

class CFileMgr;
class CWaveGeneratorGui;
class vmWaveDescSet;

class CWaveLab : public CParamContainer
{
public:
    static constexpr int kContainerId = 60;
    static constexpr int kWaveCount = 5;
    static constexpr int kPageId = 1;
    // The oscillators' list rows: "1".."5", long names "Wave 1".."Wave 5", values 100..104.
    static const CValueTableRow kWaveRows[];

    CWaveLab(CModuleEnv* pEnv, int id, std::shared_ptr<vmDeferredRebuild> pRebuild);
    ~CWaveLab() override;

    void SetHelpLink(int kind, const std::string& path) override;
    void OnValueChanged(int id, float value) override;

    vmWaveDescSet* GetWaveSet(int index) const;
    // The kWaveCount table sets, in row order.
    vmWaveDescSet* const* GetWaveSets() const { return m_waveSets; }
    CWaveGeneratorGui* GetGenerator(int index) const;
    // The set of a "Wave" list value 100..104; null for any other value.
    vmWaveDescSet* FindWaveSet(int listValue) const;
    int GetSelectedPage() const { return m_selectedPage; }

    // The copy/paste bar and the random button, on the selected page.
    bool ReadFile();
    bool WriteFile();
    bool Copy();
    bool Paste();
    void Random();

private:
    CWaveGeneratorGui* Selected() const { return m_pGenerators[m_selectedPage]; }

    std::shared_ptr<vmWaveDescSet> m_pWaveSets[kWaveCount];
    vmWaveDescSet* m_waveSets[kWaveCount] = {};
    CWaveGeneratorGui* m_pGenerators[kWaveCount] = {};
    CFileMgr* m_pFileMgr = nullptr;
    vmRandomGenerator m_random;
    int m_selectedPage = 0;
};
