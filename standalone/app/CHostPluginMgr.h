#pragma once
// The engine instances of the standalone program: the one built-in engine "Virmol Solo", created at start,
// made the active instance of the audio and MIDI systems (which know it only as the CHostAudioSource and
// CHostMidiTarget it is), its editor's frame given the System menu's commands (CHostSystemCommands), its
// state saved at exit and, from Start on, a quiet second after each change (the editor's ticks ask the
// instance while its frame is open, else a timer on the main thread asks each instance). Main thread only.

#include "standalone/host/CHostSingleton.h"

#include <memory>
#include <vector>

class CPluginProxy;
class wxTimer;

class CHostPluginMgr : public CHostSingleton<CHostPluginMgr>
{
public:
    // Gives its engines an editor unless SetEditorsWanted(false) was called.
    CHostPluginMgr();
    // Writes "Active Plugin" when an instance was active, then deletes every instance.
    ~CHostPluginMgr();
    CHostPluginMgr(const CHostPluginMgr&) = delete;
    CHostPluginMgr& operator=(const CHostPluginMgr&) = delete;

    // Creates the instance, restores its state, opens its editor and starts saving changes as they rest.
    void Start();
    CPluginProxy* CreatePluginProxy();
    void SaveAllPluginStates();
    void CloseAllEditors();
    // True while an editor frame is open.
    bool HasOpenEditor() const;

    CPluginProxy* GetActive() const { return m_pActive; }

    // Whether GetInstance's manager gives its engines an editor (false for tests without a display).
    static void SetEditorsWanted(bool wanted);

private:
    void SaveRestedStates();

    bool m_withEditor;
    std::unique_ptr<wxTimer> m_pSaveTimer;
    std::vector<std::unique_ptr<CPluginProxy>> m_proxies;
    int m_created = 0;
    CPluginProxy* m_pActive = nullptr;
};
