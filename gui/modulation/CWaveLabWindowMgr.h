#pragma once
// The "Custom Waves" window of the wave lab: in the strip at the top the page menu (one page per custom
// wave), the Random button and the copy/paste bar; below it the selected wave's generator: its parameters
// as its layout places them and the wave display, a curve display of the wave's table set that is also the
// "Wave" menu. The display repaints at the next timer tick after the rebuild service rendered the wave anew
// (whatever changed the parameters: the window, Random, a file, a program, the host). Random, the files and
// the clipboard act on the selected wave.
//
// Owned by the plug-in's editor environment; GUI thread.

#include "engine/modulation/wavelab/CWaveLab.h"
#include "gui/modulation/CPagedModulationWindowMgr.h"

class CGuiCurveDisplayWithMenu;
class CGuiParamButton;

class CWaveLabWindowMgr : public CPagedModulationWindowMgr<CWaveLab>
{
public:
    // A generator's page of 525 by 200 below the 21-pixel strip.
    static constexpr int kWidth = 525;
    static constexpr int kHeight = 221;
    static constexpr int kStripHeight = 21;
    // Where a generator's layout starts: its controls stand 10 right and 9 down of the page's corner.
    static constexpr int kPageX = 10;
    static constexpr int kPageY = kStripHeight + 9;
    // Where the generator's layout puts the wave display (its row of id 100), and the display's size.
    static constexpr int kDisplayX = 110;
    static constexpr int kDisplayY = 0;
    static constexpr int kDisplayWidth = 290;
    static constexpr int kDisplayHeight = 179;
    // The Random button: its event value, and its place in the strip beside the page menu.
    static constexpr int kRandomButtonId = 1010;
    static constexpr int kRandomX = 58;
    static constexpr int kRandomY = 2;

    CWaveLabWindowMgr(CGuiServices* pGuiEnv, CWaveLab* pLab);

    // The Random button's click invents a wave for the selected page; the rest as for every editor.
    int OnEvent(int event, int value, void* sender) override;

    // The open window's wave display and Random button; null while closed.
    CGuiCurveDisplayWithMenu* GetWaveDisplay() const { return m_pDisplay; }
    CGuiParamButton* GetRandomButton() const { return m_pRandom; }

protected:
    void BuildSelectedPage(CGuiWindow* window) override;
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;

private:
    CGuiCurveDisplayWithMenu* m_pDisplay = nullptr; // children of the window
    CGuiParamButton* m_pRandom = nullptr;
};
