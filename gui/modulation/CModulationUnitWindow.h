#pragma once
// The small window of one modulation unit ("ModUnit", 170 x 23 for the five matrix units of the main
// window, 110 x 23 for a module's own units, which lack the matrix units' target menus): the source menus,
// invert, combination and mode buttons, the amount gauge and a gauge of the target parameter itself, placed
// from the unit's layout table. A module's unit sits where the module's table puts its target's gauge (an
// oscillator or filter panel, the formant effect's window), so the user edits the parameter's own value and
// its modulation in one place. Its background tells whether the unit drives anything: the lighter lines
// while active, the panel's own while inactive.
//
// The unit's activity changes on whatever thread changed one of its parameters (a program load, the host,
// a MIDI controller): the engine only flips an atomic flag, and the editor's next timer tick repaints the
// background and moves the target gauge to the unit's current target. The unit's own controls follow its
// parameters' enabled flags through CGuiParamControl.
//
// A child of a main-window panel or an effect's window, destroyed with it; GUI thread.

#include "gui/env/CGuiIdleEventListener.h"
#include "gui/windows/CGuiWindow.h"

class CGuiParamGauge;
class CModulationUnit;
class CParameter;

class CModulationUnitWindow : public CGuiWindow, public CGuiIdleEventListener
{
public:
    static constexpr int kActiveRendererKey = 2;
    static constexpr int kInactiveRendererKey = 1;
    static constexpr int kMatrixWidth = 170;
    static constexpr int kFixedWidth = 110;
    static constexpr int kHeight = 23;

    CModulationUnitWindow(CGuiWindow* pParent, const wxPoint& position, CModulationUnit& unit);
    ~CModulationUnitWindow() override;

    // Leaves the editor's timer as well: the toolkit deletes the window with its parent's frame, maybe after
    // the editor environment is gone.
    bool Destroy() override;
    // The editor's timer: the background and the target gauge follow the unit.
    void OnIdle() override;

    // What the window shows as of the last tick (or its construction).
    bool IsShownActive() const { return m_shownActive; }
    CGuiParamGauge* GetTargetGauge() const { return m_pTargetGauge; }
    CModulationUnit& GetUnit() const { return m_unit; }

private:
    void BuildControls();
    void BuildControl(int id, const wxPoint& position, int kind);
    void ShowActivity(bool active);
    void FollowTarget();

    CModulationUnit& m_unit;
    CGuiParamGauge* m_pTargetGauge = nullptr; // child of the window
    bool m_shownActive = false;
};
