/*
 * Builds the control for a layout row by looking up its kind in a table of function pointers.
 * Install fills the table through the families' registration functions and hands the single
 * builder to the factory; CreateControl then finds the maker, resolves the parameter by id and
 * passes both on as one row. The table and the unit window maker are shared without a lock, so
 * registration and building belong on one thread.
 */
#include "gui/controls/CGuiStandardControls.h"

#include "engine/core/params/CGuiControlFactory.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "gui/controls/buttons/CGuiParamButtonBuddy.h"

#include <array>

namespace
{
std::array<GuiControlMaker, CGuiStandardControls::kKindCount> g_makers{};
GuiUnitWindowMaker g_unitWindowMaker = nullptr;

CGuiStandardControls& Builder()
{
    static CGuiStandardControls builder;
    return builder;
}
} // namespace

void CGuiStandardControls::Install()
{
    // The static's initialiser runs the registrations on the first call only, while the builder is
    // set on each call.
    static const bool registered = []
    {
        RegisterValueControlKinds();
        RegisterLinkKinds();
        RegisterButtonAndTextKinds();
        RegisterModulationUnitWindow();
        return true;
    }();
    (void)registered;
    CGuiControlFactory::SetStandardControlBuilder(&Builder());
}

bool CGuiStandardControls::RegisterKind(int kind, GuiControlMaker maker)
{
    // Checked before the cast, since a negative kind would turn into a huge index.
    if (kind < 0 || kind >= kKindCount)
        return false;
    g_makers[static_cast<std::size_t>(kind)] = maker;
    return true;
}

GuiControlMaker CGuiStandardControls::FindMaker(int kind)
{
    if (kind < 0 || kind >= kKindCount)
        return nullptr;
    return g_makers[static_cast<std::size_t>(kind)];
}

void CGuiStandardControls::RegisterUnitWindowMaker(GuiUnitWindowMaker maker)
{
    g_unitWindowMaker = maker;
}

void CGuiStandardControls::CreateModulationUnitWindow(CModulationUnit& unit, CGuiWindow* pPanel, int x, int y)
{
    if (g_unitWindowMaker != nullptr && pPanel != nullptr)
        g_unitWindowMaker(unit, pPanel, x, y);
}

void CGuiStandardControls::CreateBuddyButton(CGuiWindow* pWindow, CParameter* pButton, int x, int y,
                                             int width, int height)
{
    if (pWindow != nullptr && pButton != nullptr)
        new CGuiParamButtonBuddy(pWindow, pButton, wxPoint(x, y), wxSize(width, height), pButton->GetId(),
                                 nullptr);
}

void CGuiStandardControls::CreateControl(CGuiControlFactory& factory, CGuiWindow* pWindow, int id, int x,
                                         int y, int kind)
{
    const GuiControlMaker maker = FindMaker(kind);
    if (maker == nullptr || pWindow == nullptr)
        return;
    CParamContainer* container = factory.GetControlContainer();
    CParameter* parameter = container != nullptr ? container->FindParameter(id) : nullptr;
    // The row is a temporary that ends with this call, so a maker copies what it needs from it;
    // the parameter may be null.
    maker(CGuiControlRow{&factory, container, pWindow, parameter, id, x, y, kind});
}
