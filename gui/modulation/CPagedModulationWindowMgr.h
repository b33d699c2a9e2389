#pragma once
// The window of a modulation editor with one page per module of a page owner (the step sequencers, the wave
// shapers, the wave lab's custom waves): the owner's own controls (its page menu) in the strip at the top,
// the owner's selected page and its data operations (files and clipboard on that page's module), and the
// page's module, which the derived manager builds with its own view.
//
// TPages offers GetSelectedPage, CreateControls (a CGuiControlFactory) and the ReadFile, WriteFile, Copy and
// Paste of RunModuleDataCommand; the derived manager's header includes it whole.
//
// Owned by the plug-in's editor environment for its whole life; GUI thread.

#include "gui/modulation/CModulationWindowMgr.h"

template <typename TPages> class CPagedModulationWindowMgr : public CModulationWindowMgr
{
public:
    CPagedModulationWindowMgr(CGuiServices* pGuiEnv, const wxString& title, const wxSize& size,
                              TPages* pPages)
        : CModulationWindowMgr(pGuiEnv, title, size), m_pPages(pPages)
    {
    }

    int GetSelectedPage() const override { return m_pPages->GetSelectedPage(); }

protected:
    bool RunDataCommand(int command) override { return RunModuleDataCommand(*m_pPages, command); }
    void BuildPage(CGuiWindow* window) override
    {
        m_pPages->CreateControls(window, 0, 0);
        BuildSelectedPage(window);
    }
    // The selected page's module, below the owner's strip.
    virtual void BuildSelectedPage(CGuiWindow* window) = 0;

    TPages& GetPages() const { return *m_pPages; }

private:
    TPages* m_pPages;
};
