/*
 * Creates the envelopes with container ids following the manager's own, passes help links and
 * selection on to them, and runs each file or clipboard operation through a temporary
 * CModuleDataIO built around the selected envelope.
 */
#include "engine/modulation/envelope/CEnvelopeMgr.h"

#include "engine/core/programs/CModuleDataIO.h"

#include <cstdio>
#include <string>

CEnvelopeMgr::CEnvelopeMgr(CModuleEnv* pEnv, int id)
    : CParamContainer(pEnv, id, "Envelope Mgr", g_layoutNoParameters)
{
    for (int i = 0; i < kEnvelopeCount; ++i)
    {
        const std::string name = "ENV " + std::to_string(i + 1);
        m_pEnvelopes[i] = new CEnvelope(pEnv, id + 1 + i, CEnvelope::kLayout, name, true);
    }
}

void CEnvelopeMgr::SetHelpLink(int kind, const std::string& path)
{
    CParamContainer::SetHelpLink(kind, path);
    for (CEnvelope* pEnvelope : m_pEnvelopes)
        pEnvelope->SetHelpLink(kind, path);
}

void CEnvelopeMgr::Select(int index)
{
    // An index outside 0..4 changes nothing, so m_selected remains usable as an index in the
    // operations below, which do not check it.
    if (index < 0 || index >= kEnvelopeCount)
        return;
    m_selected = index;
    // Every envelope is told, so the views of the one selected before are also updated.
    for (int i = 0; i < kEnvelopeCount; ++i)
        m_pEnvelopes[i]->SetViewsSelected(i == index);
}

namespace
{
CModuleDataIO MakeEnvelopeIO(CEnvelope* pEnvelope)
{
    return CModuleDataIO(
        pEnvelope->GetEnv(), pEnvelope,
        {CEnvelopeMgr::kDataFormat, "Data not suitable for this effect", "Effect Manager Error"});
}
} // namespace

bool CEnvelopeMgr::ReadFile()
{
    return MakeEnvelopeIO(m_pEnvelopes[m_selected]).Read();
}

bool CEnvelopeMgr::WriteFile()
{
    return MakeEnvelopeIO(m_pEnvelopes[m_selected]).Write();
}

bool CEnvelopeMgr::Copy()
{
    return MakeEnvelopeIO(m_pEnvelopes[m_selected]).Copy();
}

bool CEnvelopeMgr::Paste()
{
    return MakeEnvelopeIO(m_pEnvelopes[m_selected]).Paste();
}
