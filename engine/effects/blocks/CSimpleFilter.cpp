/*
 * Ties the filter to the environment's suspend events for its whole lifetime.
 */
#include "engine/effects/blocks/CSimpleFilter.h"

#include <algorithm>

CSimpleFilter::CSimpleFilter(CModuleEnv* pEnv) : m_pEnv(pEnv)
{
    if (m_pEnv != nullptr)
        m_pEnv->AddSuspendResumeListener(this);
}

CSimpleFilter::~CSimpleFilter()
{
    if (m_pEnv != nullptr)
        m_pEnv->RemoveSuspendResumeListener(this);
}

void CSimpleFilter::Suspend()
{
    // Clears unused sections too, so raising the section count later finds no old state.
    std::fill(m_state, m_state + kMaxSections, 0.0f);
}

void CSimpleFilter::SetSections(int sections)
{
    m_sections = std::clamp(sections, 1, kMaxSections);
}
