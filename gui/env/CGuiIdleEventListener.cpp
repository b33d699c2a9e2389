/*
 * Ties a listener's place on the idle list to its lifetime.
 */
#include "gui/env/CGuiIdleEventListener.h"

#include "gui/env/CGuiServices.h"

CGuiIdleEventListener::CGuiIdleEventListener(CGuiServices* pGuiEnv) : m_pIdleGuiEnv(pGuiEnv)
{
    if (m_pIdleGuiEnv != nullptr)
        m_pIdleGuiEnv->AddIdleListener(this);
}

CGuiIdleEventListener::~CGuiIdleEventListener()
{
    if (m_pIdleGuiEnv != nullptr)
        m_pIdleGuiEnv->RemoveIdleListener(this);
}

void CGuiIdleEventListener::StopIdle()
{
    if (m_pIdleGuiEnv != nullptr)
        m_pIdleGuiEnv->RemoveIdleListener(this);
    // Cleared so that the destructor does not call an environment that may be gone by then.
    m_pIdleGuiEnv = nullptr;
}
