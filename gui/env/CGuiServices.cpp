/*
 * Builds and owns what the editor's windows share, and runs the walk over the idle listeners. The
 * constructor first gives the engine its UI services, then creates the colour table, fonts and
 * bitmaps, and last the renderers, which need the colour table's pointer. Listeners are held as
 * plain pointers, so each must be removed before it dies.
 */
#include "gui/env/CGuiServices.h"

#include "engine/instance/CAEEnv.h"
#include "gui/env/CGuiBackgroundRenderer.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/env/CGuiUiServices.h"
#include "gui/env/vmUniqueList.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/platform/FontResolution.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/CGuiFontMgr.h"
#include "gui/resources/GuiResourceTables.h"
#include "platform/os/UserDataDirectory.h"

#include <wx/event.h>

#include <algorithm>

namespace
{
// The stripes of the three shared background renderers (main window, module panels, inner panels): palette
// entries of even and odd rows.
struct LineRendererColours
{
    int key;
    int even;
    int odd;
};
} // namespace

CGuiServices::CGuiServices(CAEEnv* pEffect) : m_pEnvEffect(pEffect)
{
    m_pUi = std::make_unique<CGuiUiServices>(pEffect);
    pEffect->SetUiServices(m_pUi.get());
    m_pColorTable = std::make_unique<CGuiColorTable>();
    // The callback runs through Log, which needs m_pEnvEffect; that is set in the initialiser
    // list, so the font manager may log as early as its own construction.
    m_pFontMgr = std::make_unique<CGuiFontMgr>(
        GetUserDataDirectory(), [this](const std::string& line) { Log(line.c_str()); },
        guiplatform::FontResolution());
    m_pBitmapMgr = std::make_unique<CGuiBitmapMgr>();
    const BinaryResourceTable resources = GetEditorResourceTable();
    m_pFontMgr->RegisterBinaryResources(resources.pEntries, resources.count);
    m_pBitmapMgr->RegisterBinaryResources(resources.pEntries, resources.count);
    // Each entry is key, even row, odd row: {1, 4, 5} registers key 1 with palette entry 4 on even
    // rows and 5 on odd ones.
    constexpr LineRendererColours kLineRenderers[] = {{0, 2, 3}, {1, 4, 5}, {2, 12, 13}};
    for (const LineRendererColours& entry : kLineRenderers)
        AddBackgroundRenderer(entry.key, std::make_unique<CGuiBackgroundRendererLines>(
                                             m_pColorTable.get(), entry.even, entry.odd));
}

CGuiServices::~CGuiServices()
{
    // This runs before the members are destroyed, so the engine lets go of m_pUi while the object
    // still exists.
    m_pEnvEffect->SetUiServices(nullptr); // back to the logging stand-in
}

void CGuiServices::AddBackgroundRenderer(int key, std::unique_ptr<CGuiBackgroundRenderer> renderer)
{
    // With a key already taken, emplace inserts nothing and the new renderer is destroyed, so
    // pointers handed out by FindBackgroundRenderer stay valid.
    m_renderers.emplace(key, std::move(renderer));
}

CGuiBackgroundRenderer* CGuiServices::FindBackgroundRenderer(int key) const
{
    auto found = m_renderers.find(key);
    return found != m_renderers.end() ? found->second.get() : nullptr;
}

void CGuiServices::Log(const char* text, bool flush)
{
    if (m_pEnvEffect != nullptr)
        m_pEnvEffect->LogF(flush, "%s", text);
}

void CGuiServices::AddIdleListener(CGuiIdleEventListener* pListener)
{
    vmUniqueList::Add(m_idleListeners, pListener);
}

void CGuiServices::RemoveIdleListener(CGuiIdleEventListener* pListener)
{
    const auto found = std::find(m_idleListeners.begin(), m_idleListeners.end(), pListener);
    if (found == m_idleListeners.end())
        return;
    // The walker needs the index because erasing shifts the rest: with entry 2 gone, the old entry
    // 3 sits at 2, and a walk under way would otherwise miss one.
    m_idleWalker.OnRemoved(static_cast<int>(found - m_idleListeners.begin()));
    m_idleListeners.erase(found);
}

void CGuiServices::NotifyIdleListeners()
{
    // A listener may register or leave (itself or others) while the list is walked: the walk skips the
    // ones that left, and the ones that came hear the next tick.
    m_idleWalker.Walk(static_cast<int>(m_idleListeners.size()),
                      [this](int index) { m_idleListeners[index]->OnIdle(); });
}

void CGuiServices::ForwardComputerKey(wxKeyEvent& event)
{
    // Skip comes first so that a handler can still claim the key with Skip(false); called
    // afterwards, it would overrule the handler.
    event.Skip();
    if (event.GetEventType() == wxEVT_KEY_DOWN)
        OnComputerKeyDown(event);
    else if (event.GetEventType() == wxEVT_KEY_UP)
        OnComputerKeyUp(event);
}
