#pragma once
// The editor's builder of the standard control kinds of layout rows (1..22): a table of makers keyed by kind.
// Each family of controls registers the kinds it builds (RegisterKind) from its own registration function,
// which Install calls; a kind without maker builds nothing. Installed into CGuiControlFactory when an editor
// environment starts, so every module's CreateControl falls back to it.
//
// GUI thread.

#include "engine/core/params/CGuiControlBuilder.h"

class CGuiWindow;
class CModulationUnit;
class CParamContainer;
class CParameter;

// What a maker gets of a layout row: the row (position already offset), the container the row's parameter
// belongs to (null for a bare factory) and the parameter (null when the container has no such id).
struct CGuiControlRow
{
    CGuiControlFactory* pFactory;
    CParamContainer* pContainer;
    CGuiWindow* pWindow;
    CParameter* pParameter;
    int id;
    int x;
    int y;
    int kind;
};

using GuiControlMaker = void (*)(const CGuiControlRow& row);
// Builds a modulation unit's window at x, y in the panel.
using GuiUnitWindowMaker = void (*)(CModulationUnit& unit, CGuiWindow* pPanel, int x, int y);

class CGuiStandardControls : public CGuiControlBuilder
{
public:
    static constexpr int kKindCount = 23; // kinds 0..22; 0 and the gaps build nothing

    // Registers every family's kinds (once) and installs the builder into CGuiControlFactory.
    static void Install();
    // A maker for kind (null: the kind builds nothing); kinds outside 0..22 are refused.
    static bool RegisterKind(int kind, GuiControlMaker maker);
    static GuiControlMaker FindMaker(int kind);
    // The modulation editors register the maker of the units' windows (null: units build nothing).
    static void RegisterUnitWindowMaker(GuiUnitWindowMaker maker);

    void CreateControl(CGuiControlFactory& factory, CGuiWindow* pWindow, int id, int x, int y,
                       int kind) override;
    void CreateGauge(CGuiWindow* pWindow, CParameter* pParameter, int x, int y, int kind, int width,
                     int height) override;
    void CreateModulationUnitWindow(CModulationUnit& unit, CGuiWindow* pPanel, int x, int y) override;
    void CreateBuddyButton(CGuiWindow* pWindow, CParameter* pButton, int x, int y, int width,
                           int height) override;
};

// The value controls' kinds: 1 option menu, 4, 5, 22 gauges, 6, 7 curve displays.
void RegisterValueControlKinds();
// The help links' kinds: 13, 14, 15.
void RegisterLinkKinds();
// Buttons, labels and text editors: 3 on/off switch, 9 text editor, 10 to 12 name labels, 16 to 20 digits.
void RegisterButtonAndTextKinds();
// The modulation units' windows, which modules' rows of modulated parameters show.
void RegisterModulationUnitWindow();
