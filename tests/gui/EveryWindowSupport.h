#pragma once
// The editor with every window it can show: the main window, each tab's window (each page of the paged ones),
// each effect's window, the "Preset Bank" window and the GUI properties window, handed one at a time to a
// visitor while it is open. Effect slot 1 is fed by the oscillators, so that its effects' windows open.

#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "engine/voice/osc/CVco.h"
#include "gui/EditorTestFixture.h"
#include "gui/effects/CGuiEffectSlotWindows.h"
#include "gui/effects/CGuiEffectWindowMgr.h"
#include "gui/main/CGuiPropertyWindowMgr.h"
#include "gui/modulation/CModulationWindowMgr.h"
#include "gui/program/CProgramInfoWindow.h"
#include "gui/program/CProgramWindowMgr.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <functional>

namespace guitest
{
class EveryWindowTest : public EditorTestFixture
{
protected:
    using Visitor = std::function<void(wxWindow* window)>;

    EveryWindowTest()
    {
        for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
            m_plugIn->GetOscillator(i)->SetParameterValue(CVco::kOutputId, kToEffect1);
        Open();
    }

    // The editor's 100 ms tick.
    void Tick()
    {
        m_env.Notify();
        wxTheApp->ProcessPendingEvents();
    }

    void VisitEveryWindow(const Visitor& visit)
    {
        visit(Main());
        for (int command : {CPlugInWindow::kParametersCommand, CPlugInWindow::kEnvelopesCommand,
                            CPlugInWindow::kKeyboardCommand, CPlugInWindow::kInfoCommand})
            Command(command);
        Tick();
        for (const CPlugInGuiEnv::SecondaryWindow& secondary : m_env.GetSecondaryWindows())
            if (secondary.pMgr->GetWindow() != nullptr)
                visit(secondary.pMgr->GetWindow());
        VisitPages(CPlugInWindow::kSequencerCommand, m_plugIn->GetSequencerMgr(), vmMonoSequencerMgr::kPageId,
                   m_plugIn->GetSequencerMgr()->GetSequencerCount(), visit);
        VisitPages(CPlugInWindow::kShapersCommand, m_plugIn->GetWaveShaperMgr(), vmWaveShaperMgr::kPageId,
                   vmWaveShaperMgr::kShaperCount, visit);
        VisitPages(CPlugInWindow::kWaveLabCommand, m_plugIn->GetWaveLab(), CWaveLab::kPageId,
                   CWaveLab::kWaveCount, visit);
        VisitEffectWindows(visit);
        static_cast<CProgramInfoWindow*>(Main()->GetPanel(CPlugInWindow::EPanel::Program))
            ->OnEvent(CGuiWindow::kLeftDownEvent, CProgramInfoWindow::kBankCommand, nullptr);
        VisitWindowOf(*m_env.GetProgramWindowMgr(), visit);
        m_env.GetPropertyWindowMgr()->OpenWindow(Main(), wxPoint(0, 0));
        VisitWindowOf(*m_env.GetPropertyWindowMgr(), visit);
    }

private:
    // The oscillators' "Output" value of effect slot 1.
    static constexpr float kToEffect1 = 2.0f;

    static void VisitWindowOf(CGuiWindowMgr& manager, const Visitor& visit)
    {
        ASSERT_NE(manager.GetWindow(), nullptr);
        visit(manager.GetWindow());
    }

    // Each page of a paged window: its page parameter chosen, the window rebuilt at the next tick.
    void VisitPages(int command, CParamContainer* pages, int pageParameter, int pageCount,
                    const Visitor& visit)
    {
        Command(command);
        Tick();
        CParameter* page = pages->FindParameter(pageParameter);
        for (int i = 0; i < pageCount; ++i)
        {
            page->SetValue(static_cast<float>(i));
            Tick();
            VisitWindowOf(*m_env.GetModulationWindowMgr(command), visit);
        }
    }

    void VisitEffectWindows(const Visitor& visit)
    {
        CEffectMgr& slot = *m_plugIn->GetEffectSlot(0);
        slot.GetWindowParameter()->SetValue(1.0f);
        for (CEffect* effect : slot.GetEffects())
        {
            slot.GetTypeParameter()->SetValue(static_cast<float>(effect->GetTypeId()));
            Tick();
            VisitWindowOf(*m_env.GetEffectSlotWindows(0)->FindWindowMgr(effect), visit);
        }
    }
};

// Every descendant of window, depth first.
inline void ForEachDescendant(wxWindow* window, const std::function<void(wxWindow*)>& visit)
{
    for (wxWindow* child : window->GetChildren())
    {
        visit(child);
        ForEachDescendant(child, visit);
    }
}
} // namespace guitest
