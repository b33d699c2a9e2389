#pragma once
// The editor's builder of the standard control kinds of layout rows. The engine links no GUI code, so the
// editor installs its builder into CGuiControlFactory when its environment starts; a factory without one (a
// plug-in loaded without its editor) builds nothing.
//
// GUI thread.

class CGuiControlFactory;
class CGuiWindow;
class CModulationUnit;
class CParameter;

class CGuiControlBuilder
{
public:
    virtual ~CGuiControlBuilder() = default;

    // Builds the control of one layout row (position already offset) for factory into window.
    virtual void CreateControl(CGuiControlFactory& factory, CGuiWindow* pWindow, int id, int x, int y,
                               int kind) = 0;
    // A value gauge of a layout kind (4 text only 35 by 10, 5 with bar 46 by 11 one pixel in) or, for any
    // other kind, of the given size with bar.
    virtual void CreateGauge(CGuiWindow* pWindow, CParameter* pParameter, int x, int y, int kind, int width,
                             int height) = 0;
    // The small window of a modulation unit (its source, mode and amount controls and its target's gauge) at
    // x, y in pPanel. The unit belongs to the engine's modulation code; the builder only hands it on.
    virtual void CreateModulationUnitWindow(CModulationUnit& unit, CGuiWindow* pPanel, int x, int y) = 0;
    // A buddy link button of the given size switching pButton (a link's on/off parameter).
    virtual void CreateBuddyButton(CGuiWindow* pWindow, CParameter* pButton, int x, int y, int width,
                                   int height) = 0;
};
