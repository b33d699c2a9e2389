#include "gui/main/CPlugInGuiEnv.h"

#include "engine/effects/CEffectMgr.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/instance/CPlugIn.h"
#include "gui/effects/CGuiEffectSlotWindows.h"
#include "gui/info/CInfoWindowMgr.h"
#include "gui/keyboard/CGuiKeyboardWindowMgr.h"
#include "gui/links/HelpPageInstaller.h"
#include "gui/main/CGlobalParamWindowMgr.h"
#include "gui/main/CGuiPropertyWindowMgr.h"
#include "gui/main/CPlugInWindow.h"
#include "gui/modulation/CEnvelopeWindowMgr.h"
#include "gui/modulation/CSequencerWindowMgr.h"
#include "gui/modulation/CShaperWindowMgr.h"
#include "gui/modulation/CWaveLabWindowMgr.h"
#include "gui/program/CProgramWindowMgr.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/GuiResourceTables.h"
#include "gui/windows/CGuiWindow.h"
#include "gui/windows/CGuiWindowMgr.h"
#include "plugin/EditorLibraryAbi.h"

#include <cstdlib>

namespace
{
// Where the test's floating window opens: beside the host's window, clear of the editor.
constexpr int kTestFloatingX = 1000;
constexpr int kTestFloatingY = 100;

// Tells the log how the floating window went, so that a test in another process can tell a close by the
// user (its close box) from the editor's close.
class CTestFloatingWindowMgr : public CGuiWindowMgr
{
public:
    explicit CTestFloatingWindowMgr(CGuiEnv* env)
        : CGuiWindowMgr("Floating test window", wxSize(240, 160), 1), m_pEnv(env)
    {
        Init(nullptr, true, nullptr, wxPoint(0, 0));
    }

protected:
    void OnWindowClose(CGuiWindow* /*window*/, bool closedByUser) override
    {
        m_pEnv->Log(closedByUser ? "CTestFloatingWindowMgr: closed by the user"
                                 : "CTestFloatingWindowMgr: closed by the editor",
                    true);
    }

private:
    CGuiEnv* m_pEnv;
};
} // namespace

CPlugInGuiEnv::CPlugInGuiEnv(CPlugIn* pPlugIn, bool isWxHost)
    : CGuiEnv(pPlugIn, 0, 0, isWxHost), m_pPlugIn(pPlugIn)
{
    // A name the framework's table registered already keeps its first bitmap.
    const BinaryResourceTable resources = GetPlugInResourceTable();
    GetBitmapMgr()->RegisterBinaryResources(resources.pEntries, resources.count);
    SetHyperlinkMgr(pPlugIn->GetHyperlinkMgr());
    InstallHelpPages(CGuiHyperlinkMgr::GetHelpDirectory(), GetHelpPageTable(),
                     [this](const std::string& line) { Log(line.c_str()); });
    m_pInfoWindowMgr =
        std::make_unique<CInfoWindowMgr>(pPlugIn->GetInfoWindowContainer(), pPlugIn->GetVersion());
    m_pKeyboardWindowMgr =
        std::make_unique<CGuiKeyboardWindowMgr>(pPlugIn->GetKeyboardWindowContainer(), "Keyboard");
    m_pPropertyWindowMgr =
        std::make_unique<CGuiPropertyWindowMgr>(this, pPlugIn->GetPropertiesWindowContainer());
    // In the order the main window reopens them.
    AddSecondaryWindow(CPlugInWindow::kInfoCommand, m_pInfoWindowMgr.get());
    AddSecondaryWindow(CPlugInWindow::kKeyboardCommand, m_pKeyboardWindowMgr.get());
    AddSecondaryWindow(0, m_pPropertyWindowMgr.get());
    // "Bank" on the program panel toggles it.
    m_pProgramWindowMgr = std::make_unique<CProgramWindowMgr>(pPlugIn, "Preset Bank");
    AddSecondaryWindow(0, m_pProgramWindowMgr.get());
    if (CGlobalParamMgr* globals = pPlugIn->GetGlobalParams())
    {
        m_pGlobalParamWindowMgr = std::make_unique<CGlobalParamWindowMgr>(globals);
        AddSecondaryWindow(CPlugInWindow::kParametersCommand, m_pGlobalParamWindowMgr.get());
    }
    for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
        if (CEffectMgr* slot = pPlugIn->GetEffectSlot(i))
            m_effectSlotWindows.push_back(std::make_unique<CGuiEffectSlotWindows>(this, slot));
    AddModulationWindows();
}

void CPlugInGuiEnv::AddModulationWindows()
{
    const auto add = [this](int command, std::unique_ptr<CModulationWindowMgr> mgr)
    {
        AddSecondaryWindow(command, mgr.get());
        m_modulationWindowMgrs.emplace_back(command, std::move(mgr));
    };
    if (m_pPlugIn->GetWaveLab() != nullptr)
        add(CPlugInWindow::kWaveLabCommand,
            std::make_unique<CWaveLabWindowMgr>(this, m_pPlugIn->GetWaveLab()));
    if (m_pPlugIn->GetEnvelopeMgr() != nullptr)
        add(CPlugInWindow::kEnvelopesCommand,
            std::make_unique<CEnvelopeWindowMgr>(this, m_pPlugIn->GetEnvelopeMgr()));
    if (m_pPlugIn->GetSequencerMgr() != nullptr)
        add(CPlugInWindow::kSequencerCommand,
            std::make_unique<CSequencerWindowMgr>(this, m_pPlugIn->GetSequencerMgr()));
    if (m_pPlugIn->GetWaveShaperMgr() != nullptr)
        add(CPlugInWindow::kShapersCommand,
            std::make_unique<CShaperWindowMgr>(this, m_pPlugIn->GetWaveShaperMgr()));
}

CModulationWindowMgr* CPlugInGuiEnv::GetModulationWindowMgr(int command) const
{
    for (const auto& [windowCommand, mgr] : m_modulationWindowMgrs)
        if (windowCommand == command)
            return mgr.get();
    return nullptr;
}

CGuiEffectSlotWindows* CPlugInGuiEnv::GetEffectSlotWindows(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_effectSlotWindows.size()))
        return nullptr;
    return m_effectSlotWindows[index].get();
}

CPlugInGuiEnv::~CPlugInGuiEnv()
{
    // Closed here, while the main window's owner still exists; the base's close would be too late.
    if (isOpen())
        close();
    DiscardParkedWindows();
}

void CPlugInGuiEnv::OnComputerKeyDown(wxKeyEvent& event)
{
    GetEffect()->LogF(false, "CPlugInGuiEnv::OnComputerKeyDown(%d)", event.GetKeyCode());
    if (m_pKeyboardWindowMgr->KeyDown(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
        event.Skip(false); // played: the host's shortcuts leave it alone
}

void CPlugInGuiEnv::OnComputerKeyUp(wxKeyEvent& event)
{
    if (m_pKeyboardWindowMgr->KeyUp(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
        event.Skip(false);
}

CGuiWindow* CPlugInGuiEnv::CreateMainWindow()
{
    auto* window = new CPlugInWindow(this, m_pPlugIn);
    OpenTestFloatingWindow(window);
    return window;
}

void CPlugInGuiEnv::CloseFloatingWindows()
{
    if (m_pTestFloatingWindow != nullptr)
        m_pTestFloatingWindow->CloseWindow();
    // Before the main window goes: its going would count as the user's close and clear "Window".
    for (const auto& slotWindows : m_effectSlotWindows)
        slotWindows->CloseAll();
}

void CPlugInGuiEnv::DestroyMainWindow(CGuiWindow* pWindow)
{
    CloseFloatingWindows();
    pWindow->Destroy();
}

void CPlugInGuiEnv::ParkMainWindow(CGuiWindow* pWindow)
{
    CloseFloatingWindows();
    static_cast<CPlugInWindow*>(pWindow)->CloseSecondaryWindows();
}

void CPlugInGuiEnv::UnparkMainWindow(CGuiWindow* pWindow)
{
    auto* window = static_cast<CPlugInWindow*>(pWindow);
    window->ReopenWindowsSoon();
    OpenTestFloatingWindow(window);
}

// No control of the main window opens a floating window yet, while the X11 host tests must show how floating
// frames close and follow the host's window. With the environment variable set (only those tests set it),
// the editor opens one floating window at each open; without it nothing of this runs.
void CPlugInGuiEnv::OpenTestFloatingWindow(CGuiWindow* mainWindow)
{
    if (std::getenv(editorlib::kTestFloatingWindowVariable) == nullptr)
        return;
    if (m_pTestFloatingWindow == nullptr)
        m_pTestFloatingWindow = std::make_unique<CTestFloatingWindowMgr>(this);
    m_pTestFloatingWindow->OpenWindow(mainWindow, wxPoint(kTestFloatingX, kTestFloatingY));
}
