// The value controls' layout kinds: option menus, gauges and curve displays.
#include "gui/controls/CGuiStandardControls.h"

#include "engine/core/params/CCurveProvider.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CStreamable.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiParamGauge.h"

namespace
{
// Layout kinds of gauges: 4 text only, 5 with bar one pixel in from the row, 22 a narrow one with bar.
constexpr int kGaugeTextOnly = 4;
constexpr int kGaugeWithBar = 5;
constexpr int kGaugeNarrow = 22;
constexpr int kOptionMenu = 1;
constexpr int kCurveDisplaySmall = 6;

void MakeOptionMenu(const CGuiControlRow& row)
{
    new CGuiParamOptionMenu(row.pWindow, row.pParameter, wxPoint(row.x, row.y), wxSize(48, 13));
}

// What draws the curve a parameter chooses: the object it stores (a wave set), else its module (an
// oscillator, a shaper); none for other parameters.
CCurveProvider* FindCurveProvider(const CGuiControlRow& row)
{
    if (row.pParameter == nullptr)
        return nullptr;
    if (auto* provider = dynamic_cast<CCurveProvider*>(row.pParameter->GetStreamablePtr()))
        return provider;
    return dynamic_cast<CCurveProvider*>(row.pContainer);
}

void MakeCurveDisplay(const CGuiControlRow& row)
{
    CCurveProvider* provider = FindCurveProvider(row);
    if (provider == nullptr)
        return;
    const wxSize size = row.kind == kCurveDisplaySmall ? wxSize(48, 29) : wxSize(110, 65);
    new CGuiCurveDisplayWithMenu(row.pWindow, row.pParameter, wxPoint(row.x, row.y), size, provider);
}

void MakeGauge(const CGuiControlRow& row)
{
    const bool narrow = row.kind == kGaugeNarrow;
    row.pFactory->CreateGauge(row.pWindow, row.pParameter, row.x, row.y, row.kind, narrow ? 20 : 0,
                              narrow ? 10 : 0);
}
} // namespace

void CGuiStandardControls::CreateGauge(CGuiWindow* pWindow, CParameter* pParameter, int x, int y, int kind,
                                       int width, int height)
{
    wxPoint position(x, y);
    wxSize size(width, height);
    if (kind == kGaugeTextOnly)
        size = wxSize(35, 10);
    else if (kind == kGaugeWithBar)
    {
        position += wxPoint(1, 1);
        size = wxSize(46, 11);
    }
    auto* gauge = new CGuiParamGauge(pWindow, pParameter, position, size);
    if (kind == kGaugeTextOnly)
        gauge->SetTextOnly(true);
}

void RegisterValueControlKinds()
{
    for (const int kind : {kGaugeTextOnly, kGaugeWithBar, kGaugeNarrow})
        CGuiStandardControls::RegisterKind(kind, &MakeGauge);
    CGuiStandardControls::RegisterKind(kOptionMenu, &MakeOptionMenu);
    for (const int kind : {kCurveDisplaySmall, kCurveDisplaySmall + 1})
        CGuiStandardControls::RegisterKind(kind, &MakeCurveDisplay);
}
