#pragma once
// The three wave shapers (containers 49 x 256 + 0..2), the oscillators' "Shaper" choice list, the selected
// page of their window and the copy/paste bar's data operations ("Data(WaveShaper)") on that page.
//
// Container 49 ("WaveShaperMgr"), built by the plug-in object before the oscillators; deleted by the
// container manager (the shapers are containers of their own). Host and GUI threads.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/services/vmDeferredRebuild.h"
#include "engine/modulation/shaper/vmWaveShaper.h"

#include <memory>
#include <string>

class vmWaveShaperMgr : public CParamContainer
{
public:
    static constexpr int kContainerId = 49;
    static constexpr int kShaperCount = 3;
    static constexpr int kPageId = 1;
    static constexpr const char* kDataFormat = "Data(WaveShaper)";

    vmWaveShaperMgr(CModuleEnv* pEnv, int id, int count, std::shared_ptr<vmDeferredRebuild> pRebuild);

    void SetHelpLink(int kind, const std::string& path) override;
    void OnValueChanged(int id, float value) override;

    // " --- " (0), a separator, then one entry per shaper: value its container id, name "n", long name
    // prefix + n.
    void FillShaperList(CParamOptionList& list, const std::string& prefix) const;
    // The shaper with that container id; null for 0 or an unknown id.
    vmWaveShaper* FindShaper(int containerId) const;
    vmWaveShaper* GetShaper(int index) const
    {
        return index >= 0 && index < m_count ? m_pShapers[index] : nullptr;
    }
    int GetShaperCount() const { return m_count; }
    int GetSelectedPage() const { return m_selectedPage; }

    bool ReadFile();
    bool WriteFile();
    bool Copy();
    bool Paste();

private:
    vmWaveShaper* m_pShapers[kShaperCount] = {};
    int m_count;
    int m_selectedPage = 0;
};
