#include "gui/controls/CGuiStandardControls.h"

#include "engine/core/params/CGuiControlFactory.h"
#include "engine/core/params/CParamContainer.h"

#include <array>

namespace
{
std::array<GuiControlMaker, CGuiStandardControls::kKindCount> g_makers{};

CGuiStandardControls& Builder()
{
    static CGuiStandardControls builder;
    return builder;
}
} // namespace

void CGuiStandardControls::Install()
{
    static const bool registered = []
    {
        RegisterValueControlKinds();
        RegisterLinkKinds();
        RegisterButtonAndTextKinds();
        return true;
    }();
    (void)registered;
    CGuiControlFactory::SetStandardControlBuilder(&Builder());
}

bool CGuiStandardControls::RegisterKind(int kind, GuiControlMaker maker)
{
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

void CGuiStandardControls::CreateControl(CGuiControlFactory& factory, CGuiWindow* pWindow, int id, int x,
                                         int y, int kind)
{
    const GuiControlMaker maker = FindMaker(kind);
    if (maker == nullptr || pWindow == nullptr)
        return;
    CParamContainer* container = factory.GetControlContainer();
    CParameter* parameter = container != nullptr ? container->FindParameter(id) : nullptr;
    maker(CGuiControlRow{&factory, container, pWindow, parameter, id, x, y, kind});
}
