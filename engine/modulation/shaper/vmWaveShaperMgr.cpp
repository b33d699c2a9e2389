/*
 * Builds the wave shapers, offers them as choices and runs the file and clipboard operations on
 * the selected page. Container ids link the parts: FillShaperList stores them as choice values and
 * FindShaper turns a value back into its shaper. The page parameter sets m_selectedPage, which the
 * four data operations use as their index.
 */
#include "engine/modulation/shaper/vmWaveShaperMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CModuleDataIO.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int kMenuKind = 1;
const CLayoutRow kMgrLayout[] = {{vmWaveShaperMgr::kPageId, 5, 4, kMenuKind, 0.0f}, LAYOUT_END_LISTED};

// The four data operations get their object here, so they share one format name and the same error
// texts whichever page is selected.
CModuleDataIO ShaperIO(vmWaveShaper* pShaper)
{
    return CModuleDataIO(
        pShaper->GetEnv(), pShaper,
        {vmWaveShaperMgr::kDataFormat, "Data not suitable for this wave shaper", "Wave Shaper Error"});
}
} // namespace

vmWaveShaperMgr::vmWaveShaperMgr(CModuleEnv* pEnv, int id, int count,
                                 std::shared_ptr<vmDeferredRebuild> pRebuild)
    : CParamContainer(pEnv, id, "WaveShaperMgr", kMgrLayout), m_count(std::clamp(count, 0, kShaperCount))
{
    CParamOptionList pages;
    for (int i = 0; i < m_count; ++i)
    {
        const std::string name = "Wave Shaper " + std::to_string(i + 1);
        // Each shaper keeps its own share of the rebuild service, which therefore lives at least
        // until the shaper's destructor has left it.
        m_pShapers[i] = new vmWaveShaper(pEnv, MakeChildId(i), name, pRebuild);
        pages.Add(i, std::to_string(i + 1), name);
    }
    new CParameter(this, PAR_STORE_GLOBAL, 0, kPageId, "", 0.0f, pages);
    SetDefaultsFromLayout(kMgrLayout);
}

void vmWaveShaperMgr::SetHelpLink(int kind, const std::string& path)
{
    CParamContainer::SetHelpLink(kind, path);
    for (int i = 0; i < m_count; ++i)
        m_pShapers[i]->SetHelpLink(kind, path);
}

void vmWaveShaperMgr::OnValueChanged(int id, float value)
{
    if (id == kPageId && m_count > 0)
        m_selectedPage = std::clamp(static_cast<int>(value), 0, m_count - 1);
}

void vmWaveShaperMgr::FillShaperList(CParamOptionList& list, const std::string& prefix) const
{
    list.Add(0, "---", "");
    list.AddSeparator();
    for (int i = 0; i < m_count; ++i)
    {
        const std::string number = std::to_string(i + 1);
        list.Add(m_pShapers[i]->GetId(), number, prefix + number);
    }
}

vmWaveShaper* vmWaveShaperMgr::FindShaper(int containerId) const
{
    // Id 0 is the list's "---" entry and ends the loop before it starts. An unknown id gets no
    // fallback shaper.
    for (int i = 0; i < m_count && containerId != 0; ++i)
    {
        if (m_pShapers[i]->GetId() == containerId)
            return m_pShapers[i];
    }
    return nullptr;
}

bool vmWaveShaperMgr::ReadFile()
{
    // Without shapers the slot for page 0 is null, so the count is tested before ShaperIO uses it.
    return m_count > 0 && ShaperIO(m_pShapers[m_selectedPage]).Read();
}

bool vmWaveShaperMgr::WriteFile()
{
    return m_count > 0 && ShaperIO(m_pShapers[m_selectedPage]).Write();
}

bool vmWaveShaperMgr::Copy()
{
    return m_count > 0 && ShaperIO(m_pShapers[m_selectedPage]).Copy();
}

bool vmWaveShaperMgr::Paste()
{
    return m_count > 0 && ShaperIO(m_pShapers[m_selectedPage]).Paste();
}
