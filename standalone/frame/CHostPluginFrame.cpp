/*
 * Gives the frame its icon and menu bar and forwards the menu's commands and the tick to the
 * CHostSystemMenu. The constructor asks for a missing driver as its last step, so that dialog runs
 * inside the constructor, with icon and menu already in place. Each use of m_pMenu is preceded by
 * a null test, so a frame without one still shows its menu and runs its tick work.
 */
#include "standalone/frame/CHostPluginFrame.h"

#include "gui/resources/CGuiBitmap.h"
#include "gui/resources/CGuiBitmapMgr.h"
#include "gui/resources/GuiResourceTables.h"
#include "standalone/host/CHostSystemMenu.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/menu.h>

namespace
{
constexpr const char* kIconBitmapName = "OrvelKadeIcon";

// The icon bitmap of the editor's resources, drawn through its white mask; an empty icon when it is absent.
wxIcon ResourceIcon()
{
    CGuiBitmapMgr bitmaps;
    const BinaryResourceTable resources = GetPlugInResourceTable();
    bitmaps.RegisterBinaryResources(resources.pEntries, resources.count);
    const CGuiBitmap* bitmap = bitmaps.GetBitmap(kIconBitmapName);
    wxIcon icon;
    if (bitmap == nullptr || !bitmap->IsOk())
        return icon;
    wxBitmap image(bitmap->GetWidth(), bitmap->GetHeight());
    {
        wxMemoryDC dc(image);
        // White is also the mask colour below: pixels that Draw leaves untouched turn transparent,
        // and so does any pure white in the picture itself.
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        bitmap->Draw(dc, wxPoint(0, 0));
    }
    // The scope above has ended the memory DC by now; wxWidgets wants a bitmap deselected from its
    // DC before it is given a mask or copied.
    image.SetMask(new wxMask(image, *wxWHITE));
    icon.CopyFromBitmap(image);
    return icon;
}
} // namespace

CHostPluginFrame::CHostPluginFrame(wxWindow* parent, CGuiServices* pGuiEnv, CHostSystemMenu* pMenu)
    : CGuiPluginMainFrame(pGuiEnv, parent, "Plugin Main Frame"), m_pMenu(pMenu)
{
    SetProgramIcon();
    BuildMenu();
    if (m_pMenu != nullptr && !m_pMenu->HasDriver())
        m_pMenu->SelectDriver(this);
}

void CHostPluginFrame::SetProgramIcon()
{
    wxIcon icon = ResourceIcon();
    // An absent or unusable resource comes back as an empty icon, which is replaced by the
    // toolkit's stock one.
    if (!icon.IsOk())
        icon = wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON);
    SetIcon(icon);
}

void CHostPluginFrame::BuildMenu()
{
    // No delete is needed: the bar takes ownership of the menu, and the frame that of the bar.
    auto* system = new wxMenu;
    system->Append(kSelectDriverId, "Select &ASIO driver", "Select ASIO driver");
    system->Append(kControlPanelId, "Open ASIO &control panel", "Open ASIO control panel");
    system->AppendSeparator();
    system->Append(kSelectMidiInputsId, "Select &MIDI inputs", "Select MIDI inputs");
    auto* bar = new wxMenuBar;
    bar->Append(system, "&System");
    SetMenuBar(bar);
    Bind(wxEVT_MENU, &CHostPluginFrame::OnSelectDriver, this, kSelectDriverId);
    Bind(wxEVT_MENU, &CHostPluginFrame::OnControlPanel, this, kControlPanelId);
    Bind(wxEVT_MENU, &CHostPluginFrame::OnSelectMidiInputs, this, kSelectMidiInputsId);
}

void CHostPluginFrame::OnSelectDriver(wxCommandEvent& /*event*/)
{
    if (m_pMenu != nullptr)
        m_pMenu->SelectDriver(this);
}

void CHostPluginFrame::OnControlPanel(wxCommandEvent& /*event*/)
{
    if (m_pMenu != nullptr)
        m_pMenu->OpenControlPanel();
}

void CHostPluginFrame::OnSelectMidiInputs(wxCommandEvent& /*event*/)
{
    if (m_pMenu != nullptr)
        m_pMenu->SelectMidiInputs(this);
}

void CHostPluginFrame::OnIdle()
{
    CGuiPluginMainFrame::OnIdle();
    if (m_pMenu != nullptr)
        m_pMenu->ShowMidiReports();
    // Empty until SetTickWork is called, and calling an empty std::function throws.
    if (m_tickWork)
        m_tickWork();
}
