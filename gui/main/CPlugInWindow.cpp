#include "gui/main/CPlugInWindow.h"

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/instance/CGuiHyperlinkMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/vmWebAddresses.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/voice/osc/CVco.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/modulation/CModulationUnitWindow.h"
#include "gui/program/CProgramInfoWindow.h"
#include "gui/program/CProgramWindowMgr.h"
#include "gui/windows/CGuiWindowMgr.h"

#include <cstdio>

namespace
{
constexpr int kMainRendererKey = 0;
constexpr int kPanelRendererKey = 1;
// Panel titles and the digit links beside them.
const wxSize kNameLinkSize(60, 16);
const wxSize kDigitLinkSize(16, 16);
// The logo's right edge leaves 10 pixels of the window's width.
constexpr int kLogoFromRight = 192;
constexpr int kTopRowY = 5;

struct TabButton
{
    const char* label;
    const char* bitmap;
    int command;
    int x;
    int labelX;
};
const TabButton kTabButtons[] = {
    {"Parameters", "ButtonParams", CPlugInWindow::kParametersCommand, 10, 15},
    {"Waves", "ButtonWaveLab", CPlugInWindow::kWaveLabCommand, 95, 13},
    {"Shapers", "ButtonShapers", CPlugInWindow::kShapersCommand, 180, 10},
    {"Envelopes", "ButtonEnvelopes", CPlugInWindow::kEnvelopesCommand, 265, 10},
    {"Sequencer", "ButtonSequencer", CPlugInWindow::kSequencerCommand, 350, 10},
    {"Keyboard", "ButtonKeyboard", CPlugInWindow::kKeyboardCommand, 435, 10},
    {"Virmol Info", "ButtonInfo", CPlugInWindow::kInfoCommand, 520, 10},
    {"", "ButtonShowMidiId", CPlugInWindow::kShowMidiIdsCommand, 605, 0},
    {"", "ButtonEmailSmall", CPlugInWindow::kFeedbackMailCommand, 625, 0},
};
} // namespace

CPlugInWindow::CPlugInWindow(CPlugInGuiEnv* pGuiEnv, CPlugIn* pPlugIn)
    : CGuiWindow(pGuiEnv, "PlugInWindow", wxPoint(0, 0), wxSize(kWidth, kHeight)), m_pPlugInGuiEnv(pGuiEnv),
      m_pPlugIn(pPlugIn)
{
    Log("CPlugInWindow::CPlugInWindow()");
    SetBackgroundRenderer(kMainRendererKey);
    for (const TabButton& tab : kTabButtons)
        new CGuiParamButton(this, nullptr, wxPoint(tab.x, kTopRowY), tab.bitmap, tab.command, this, tab.label,
                            wxPoint(tab.labelX, 0));
    new CGuiHyperlink(this, CGuiHyperlinkMgr::kProductLink, "/overview",
                      wxPoint(kWidth - kLogoFromRight, kTopRowY), "VirmolNorm");
    BuildPanels();
    for (const ModulePlace& place : GetModulePlaces())
        BuildModuleControls(place);
    // The toolkit's first idle time after an open reopens the secondary windows (also where the toolkit
    // sends idle events only to windows that ask for them).
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    Bind(wxEVT_IDLE, &CPlugInWindow::OnIdleEvent, this);
    LogGeometry("CPlugInWindow::CPlugInWindow() ok");
}

void CPlugInWindow::LogGeometry(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s, x=%d, y=%d, w=%d, h=%d", what, GetPosition().x, GetPosition().y,
                  GetSize().x, GetSize().y);
    Log(text);
}

CGuiWindow* CPlugInWindow::AddPanel(EPanel panel, const char* title, const wxPoint& position,
                                    const wxSize& size)
{
    auto* window = new CGuiWindow(this, title, position, size, false, nullptr, nullptr);
    window->SetBackgroundRenderer(kPanelRendererKey);
    m_panels[static_cast<int>(panel)] = window;
    return window;
}

void CPlugInWindow::AddTextLink(CGuiWindow* panel, const char* text, const char* path,
                                const wxPoint& position, const wxSize& size)
{
    CGuiHyperlink::MakeTitle(panel, CGuiHyperlinkMgr::kProductLink, path, position, size, text);
}

void CPlugInWindow::BuildPanels()
{
    AddPanel(EPanel::Oscillators, "VcoWindow", wxPoint(10, 30), wxSize(420, 435));
    m_panels[static_cast<int>(EPanel::Program)] =
        new CProgramInfoWindow(m_pPlugIn, m_pPlugInGuiEnv->GetProgramWindowMgr(), this, wxPoint(440, 75));
    AddPanel(EPanel::Filters, "FilterWindow", wxPoint(440, 235), wxSize(295, 230));

    CGuiWindow* effects = AddPanel(EPanel::Effects, "EffectWindow", wxPoint(745, 235), wxSize(115, 230));
    const char* const effectNames[] = {"Effect 1", "Effect 2", "Effect 3"};
    for (int i = 0; i < 3; ++i)
        AddTextLink(effects, effectNames[i], "/effects/effects-bank", wxPoint(10, 7 + 75 * i), kNameLinkSize);

    CGuiWindow* adsrs = AddPanel(EPanel::Adsrs, "AdsrWindow", wxPoint(10, 475), wxSize(320, 165));
    AddTextLink(adsrs, "ADSR", "/adsrs", wxPoint(10, 4), kNameLinkSize);
    const char* const digits[] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i)
        AddTextLink(adsrs, digits[i], "/adsrs", wxPoint(80 + 50 * i, 4), kDigitLinkSize);

    CGuiWindow* lfos = AddPanel(EPanel::Lfos, "LfoWindow", wxPoint(340, 475), wxSize(275, 165));
    AddTextLink(lfos, "LFO", "/lfos", wxPoint(10, 4), kNameLinkSize);
    for (int i = 0; i < 4; ++i)
        AddTextLink(lfos, digits[i], "/lfos", wxPoint(85 + 50 * i, 4), kDigitLinkSize);

    CGuiWindow* units =
        AddPanel(EPanel::ModulationUnits, "ModUnitWindow", wxPoint(625, 475), wxSize(235, 165));
    AddTextLink(units, "Modulation", "/lfos", wxPoint(10, 4), wxSize(100, 16));
}

void CPlugInWindow::BuildModuleControls(const ModulePlace& place)
{
    // A modulation unit shows in a window of its own, whose background tells whether it is active.
    if (auto* unit = dynamic_cast<CModulationUnit*>(place.pModule))
        new CModulationUnitWindow(GetPanel(place.panel), place.origin, *unit);
    else
        place.pModule->CreateControls(GetPanel(place.panel), place.origin.x, place.origin.y);
}

std::vector<CPlugInWindow::ModulePlace> CPlugInWindow::GetModulePlaces() const
{
    std::vector<ModulePlace> places;
    const auto add = [&places](CGuiControlFactory* module, EPanel panel, int x, int y)
    {
        if (module != nullptr)
            places.push_back({module, panel, wxPoint(x, y)});
    };
    CParamContainerMgr* containers = m_pPlugIn->GetParamContainerMgr();
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
        add(m_pPlugIn->GetOscillator(i), EPanel::Oscillators, i == 0 ? 10 : 180 + 120 * (i - 1), 10);
    for (int i = 0; i + 1 < CPlugIn::kOscillatorCount; ++i)
        add(containers->FindParamContainer(CVco::kFirstBuddyContainerId + i), EPanel::Oscillators,
            162 + 120 * i, 11);
    for (int i = 0; i < CPlugIn::kFilterCount; ++i)
        add(m_pPlugIn->GetFilter(i), EPanel::Filters, i == 0 ? 10 : 175 + 120 * (i - 1), 10);
    for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
        add(m_pPlugIn->GetEffectSlot(i), EPanel::Effects, 10, 30 + 75 * i);
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
        add(m_pPlugIn->GetAdsr(i), EPanel::Adsrs, i == 0 ? 10 : 110 + 50 * (i - 1), 10);
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
        add(m_pPlugIn->GetLfo(i), EPanel::Lfos, i == 0 ? 10 : 115 + 50 * (i - 1), 10);
    for (int i = 0; i < vmModulationIds::kUnitCount; ++i)
        add(m_pPlugIn->GetModulationUnit(i), EPanel::ModulationUnits, 20, 35 + 25 * i);
    return places;
}

bool CPlugInWindow::Destroy()
{
    if (IsDestroyed())
        return true;
    Log("CPlugInWindow::Destroy() 1");
    CloseSecondaryWindows();
    Log("CPlugInWindow::Destroy() 2");
    for (const ModulePlace& place : GetModulePlaces())
        place.pModule->DestroyGui();
    Log("CPlugInWindow::Destroy() ok");
    return CGuiWindow::Destroy();
}

void CPlugInWindow::CloseSecondaryWindows()
{
    // Closed by the editor, not by the user: they come back at the next open.
    for (const CPlugInGuiEnv::SecondaryWindow& secondary : m_pPlugInGuiEnv->GetSecondaryWindows())
        secondary.pMgr->CloseWindow();
}

void CPlugInWindow::ReopenWindowsSoon()
{
    m_reopenPending = true;
}

void CPlugInWindow::OnIdleEvent(wxIdleEvent& event)
{
    event.Skip();
    ReopenWindows();
}

void CPlugInWindow::ReopenWindows()
{
    if (!m_reopenPending)
        return;
    m_reopenPending = false;
    for (int i = 0; i < CPlugIn::kEffectSlotCount; ++i)
        if (CEffectMgr* slot = m_pPlugIn->GetEffectSlot(i))
            slot->RestoreWindows();
    for (const CPlugInGuiEnv::SecondaryWindow& secondary : m_pPlugInGuiEnv->GetSecondaryWindows())
        secondary.pMgr->ReopenWindow(this);
    GetGuiEnv()->FocusFrame();
}

std::string CPlugInWindow::FeedbackSubject(const std::string& productName, int version)
{
    char subject[128];
    std::snprintf(subject, sizeof(subject), "%s %0.2f", productName.c_str(), version * 0.01);
    return subject;
}

void CPlugInWindow::SendFeedbackMail()
{
    CGuiHyperlinkMgr* links = m_pPlugIn->GetHyperlinkMgr();
    links->SetMailAddress(vmWebAddresses::kFeedbackMail);
    const std::string subject = FeedbackSubject(m_pPlugIn->GetProductName(), m_pPlugIn->GetVersion());
    GetGuiEnv()->GetLinkLauncher().Open(links->MakeMailUrl(subject));
}

int CPlugInWindow::OnEvent(int event, int value, void* sender)
{
    if (event != kLeftDownEvent)
        return CGuiWindow::OnEvent(event, value, sender);
    if (value == kShowMidiIdsCommand)
    {
        m_pPlugIn->GetParamContainerMgr()->ShowMidiIds();
        return 1;
    }
    if (value == kFeedbackMailCommand)
    {
        SendFeedbackMail();
        return 1;
    }
    for (const CPlugInGuiEnv::SecondaryWindow& secondary : m_pPlugInGuiEnv->GetSecondaryWindows())
        if (secondary.command == value && value != 0)
        {
            secondary.pMgr->ToggleWindow(this);
            return 1;
        }
    return CGuiWindow::OnEvent(event, value, sender);
}
