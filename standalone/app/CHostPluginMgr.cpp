#include "standalone/app/CHostPluginMgr.h"

#include "standalone/app/CHostSystemCommands.h"
#include "standalone/audio/CHostAsioSystem.h"
#include "standalone/host/CHostConfiguration.h"
#include "standalone/midi/CHostMidiSystem.h"
#include "standalone/proxy/CPluginProxy.h"

#include <wx/timer.h>

#include <chrono>

namespace
{
bool g_editorsWanted = true;
// How often the instances are asked whether their changes have rested long enough to be saved.
constexpr int kSaveTickMs = 250;

// Static: a frame whose deletion the toolkit defers may still run its timer after the manager is gone.
CHostSystemMenu& SystemCommands()
{
    static CHostSystemCommands commands;
    return commands;
}
} // namespace

void CHostPluginMgr::SetEditorsWanted(bool wanted)
{
    g_editorsWanted = wanted;
}

CHostPluginMgr::CHostPluginMgr() : m_withEditor(g_editorsWanted) {}

CHostPluginMgr::~CHostPluginMgr()
{
    m_pSaveTimer.reset();
    if (m_pActive != nullptr)
    {
        CHostConfiguration::GetInstance()->WriteText(CHostConfiguration::kActivePluginKey,
                                                     m_pActive->GetName());
        // Nothing renders or receives through it any more (the audio and MIDI systems stopped before).
        if (CHostAsioSystem* audio = CHostAsioSystem::ExistingInstance())
            audio->SetPluginProxy(nullptr);
        if (CHostMidiSystem* midi = CHostMidiSystem::ExistingInstance())
            midi->SetPluginProxy(nullptr);
    }
    m_pActive = nullptr;
    m_proxies.clear();
}

void CHostPluginMgr::Start()
{
    CPluginProxy* proxy = CreatePluginProxy();
    proxy->RestoreStateAndOpenEditor();
    // An open frame saves at the editor's ticks (CPluginProxy::OpenEditor); a timer beside them would wake
    // the program four more times a second for nothing.
    if (proxy->GetFrame() != nullptr)
        return;
    m_pSaveTimer = std::make_unique<wxTimer>();
    m_pSaveTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent& /*event*/) { SaveRestedStates(); });
    m_pSaveTimer->Start(kSaveTickMs);
}

void CHostPluginMgr::SaveRestedStates()
{
    const auto now = std::chrono::steady_clock::now();
    for (const auto& proxy : m_proxies)
        proxy->SaveStateWhenQuiet(now);
}

CPluginProxy* CHostPluginMgr::CreatePluginProxy()
{
    m_proxies.push_back(std::make_unique<CPluginProxy>(m_created++, m_withEditor));
    m_pActive = m_proxies.back().get();
    m_pActive->SetSystemMenu(&SystemCommands());
    CHostAsioSystem::GetInstance()->SetPluginProxy(m_pActive);
    CHostMidiSystem::GetInstance()->SetPluginProxy(m_pActive);
    return m_pActive;
}

void CHostPluginMgr::SaveAllPluginStates()
{
    for (const auto& proxy : m_proxies)
        proxy->CloseEditorAndSaveState();
}

void CHostPluginMgr::CloseAllEditors()
{
    for (const auto& proxy : m_proxies)
        proxy->CloseEditor();
}

bool CHostPluginMgr::HasOpenEditor() const
{
    for (const auto& proxy : m_proxies)
        if (proxy->GetFrame() != nullptr)
            return true;
    return false;
}
