#pragma once
// The floating window of a modulation editor ("Envelopes", "Sequencers", "Wave Shapers"): the copy/paste
// bar in the top right corner, whose commands act on the editor's selected page, and the page's contents,
// which the derived manager builds. Editors with pages rebuild their window at the next timer tick after
// the page changed (its menu, a program, the host), so nothing of the GUI runs on the thread that changed
// it.
//
// Owned by the plug-in's editor environment for its whole life; GUI thread.

#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/windows/CGuiWindowMgr.h"

#include <vector>

class wxWindow;

class CGuiServices;

class CModulationWindowMgr : public CGuiWindowMgr, public CGuiIdleEventListener
{
public:
    CModulationWindowMgr(CGuiServices* pGuiEnv, const wxString& title, const wxSize& size);
    ~CModulationWindowMgr() override;

    // The copy/paste bar's values (1000..1003) run the page's data operation; the rest is the window's.
    int OnEvent(int event, int value, void* sender) override;
    // A page other than the one built: the window is built anew where it stands.
    void OnIdle() override;

    // The page the window shows (0 for editors without pages).
    virtual int GetSelectedPage() const { return 0; }
    int GetBuiltPage() const { return m_builtPage; }

protected:
    // The data operation of a bar value on the selected page; false when nothing was read or written.
    virtual bool RunDataCommand(int command) = 0;
    // The page's controls, below the bar.
    virtual void BuildPage(CGuiWindow* window) = 0;

    void OnWindowCreated(CGuiWindow* window) override;
    // Destroys the module views at once; derived managers forget their pointers to them after this.
    void OnWindowClose(CGuiWindow* window, bool closedByUser) override;
    // A control that reads its module while it lives (its destructor among others): the window's close
    // destroys it at once, not with the frame at the toolkit's next idle time, when the host may have
    // deleted the plug-in and its modules already.
    template <typename TControl> TControl* AddModuleView(TControl* control)
    {
        m_moduleViews.push_back(control);
        return control;
    }

private:
    CGuiCopyPasteBar m_copyPasteBar;
    std::vector<wxWindow*> m_moduleViews;
    int m_builtPage = -1;
};

// The bar's four operations on a module with the usual ReadFile, WriteFile, Copy and Paste.
template <typename TDataOwner> bool RunModuleDataCommand(TDataOwner& owner, int command)
{
    switch (command)
    {
    case CGuiCopyPasteBar::kRead:
        return owner.ReadFile();
    case CGuiCopyPasteBar::kWrite:
        return owner.WriteFile();
    case CGuiCopyPasteBar::kCopy:
        return owner.Copy();
    case CGuiCopyPasteBar::kPaste:
        return owner.Paste();
    default:
        return false;
    }
}
