/*
 * Builds the five custom waves and routes the page's commands to the selected one. The constructor
 * creates the file manager first, because the generators take it, then for each wave a table set
 * and the generator that fills it, and renders at once so that the tables start with a wave. After
 * that, m_selectedPage decides which generator the file, clipboard and random calls reach, while
 * the lookups find table sets by index or list value.
 */
#include "engine/modulation/wavelab/CWaveLab.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/dsp/wavetable/vmWaveDescSet.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int kMenuKind = 1;
// Must equal the value of the first row in kWaveRows, since FindWaveSet subtracts it to get an
// index.
constexpr int kFirstWaveValue = 100;
const CLayoutRow kLabLayout[] = {{CWaveLab::kPageId, 5, 4, kMenuKind, 0.0f}, LAYOUT_END_LISTED};
const CValueTableRow kPageTable[] = {{"1", "Wave 1", 0}, {"2", "Wave 2", 1}, {"3", "Wave 3", 2},
                                     {"4", "Wave 4", 3}, {"5", "Wave 5", 4}, VALUE_TABLE_END};
} // namespace

const CValueTableRow CWaveLab::kWaveRows[] = {{"1", "Wave 1", 100}, {"2", "Wave 2", 101},
                                              {"3", "Wave 3", 102}, {"4", "Wave 4", 103},
                                              {"5", "Wave 5", 104}, VALUE_TABLE_END};

CWaveLab::CWaveLab(CModuleEnv* pEnv, int id, std::shared_ptr<vmDeferredRebuild> pRebuild)
    : CParamContainer(pEnv, id, "WaveLab", kLabLayout),
      m_random(static_cast<unsigned>(pEnv->GetRandom().Next()))
{
    pEnv->Log("CWaveLab::CWaveLab() 1");
    m_pFileMgr = new CFileMgr(pEnv, MakeChildId(kWaveCount + 1), "");
    pEnv->Log("CWaveLab::CWaveLab() 2");
    for (int i = 0; i < kWaveCount; ++i)
    {
        m_pWaveSets[i] = std::make_shared<vmWaveDescSet>(pEnv, &kWaveRows[i]);
        // A plain copy of the pointer, because GetWaveSets hands out an array of raw pointers; the
        // shared_ptr holds the ownership.
        m_waveSets[i] = m_pWaveSets[i].get();
        pEnv->KeepUntilModulesAreGone(m_pWaveSets[i]);
        const std::string name = "Wave " + std::to_string(i + 1);
        m_pGenerators[i] =
            new CWaveGeneratorGui(pEnv, id + 1 + i, name, m_pWaveSets[i].get(), m_pFileMgr, pRebuild);
        m_pGenerators[i]->RenderNow();
        pEnv->Log("CWaveLab::CWaveLab() 2.1");
    }
    new CParameter(this, PAR_STORE_GLOBAL, 0, kPageId, "", 0.0f, kPageTable);
    SetDefaultsFromLayout(kLabLayout);
    pEnv->Log("CWaveLab::CWaveLab() ok");
}

// The generators and the file manager are containers: the container manager deletes them. By then the
// rebuild service's worker has stopped, so no render reaches a table set this lab has deleted.
CWaveLab::~CWaveLab() = default;

void CWaveLab::SetHelpLink(int kind, const std::string& path)
{
    CParamContainer::SetHelpLink(kind, path);
    for (CWaveGeneratorGui* pGenerator : m_pGenerators)
        pGenerator->SetHelpLink(kind, path);
}

void CWaveLab::OnValueChanged(int id, float value)
{
    // The clamp keeps the index within 0..4, so Selected can use it directly: 2.7 selects index 2,
    // and 7 selects index 4.
    if (id == kPageId)
        m_selectedPage = std::clamp(static_cast<int>(value), 0, kWaveCount - 1);
}

vmWaveDescSet* CWaveLab::GetWaveSet(int index) const
{
    return index >= 0 && index < kWaveCount ? m_pWaveSets[index].get() : nullptr;
}

CWaveGeneratorGui* CWaveLab::GetGenerator(int index) const
{
    return index >= 0 && index < kWaveCount ? m_pGenerators[index] : nullptr;
}

vmWaveDescSet* CWaveLab::FindWaveSet(int listValue) const
{
    // 102 gives index 2, the third wave; 30 gives -70, which GetWaveSet answers with null.
    return GetWaveSet(listValue - kFirstWaveValue);
}

bool CWaveLab::ReadFile()
{
    return Selected()->ReadFile();
}

bool CWaveLab::WriteFile()
{
    return Selected()->WriteFile();
}

bool CWaveLab::Copy()
{
    return Selected()->Copy();
}

bool CWaveLab::Paste()
{
    return Selected()->Paste();
}

void CWaveLab::Random()
{
    // One generator serves all pages, so repeated calls go on through its sequence whichever page
    // is selected.
    Selected()->Random(m_random);
}
