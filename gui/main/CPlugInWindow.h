#pragma once
// The editor's main window (870 by 650): the tab buttons that open and close the secondary windows, the
// product logo as a link and the seven panels the modules build their controls into. Created at every
// editor open and destroyed at every close; what lasts between opens lives in the window managers (whether
// the user closed a window, and where it was). At the first idle tick after an open it brings back the
// secondary windows that were open at the last close; at its destruction it closes them without the user's
// mark, so that they come back.
//
// GUI thread.

#include "gui/windows/CGuiWindow.h"

#include <vector>

class CGuiControlFactory;
class CPlugIn;
class CPlugInGuiEnv;

class CPlugInWindow : public CGuiWindow
{
public:
    static constexpr int kWidth = 870;
    static constexpr int kHeight = 650;

    // Commands: the ids of the tab buttons, sent with event 10.
    static constexpr int kWaveLabCommand = 10000;
    static constexpr int kInfoCommand = 10002;
    static constexpr int kParametersCommand = 10003;
    static constexpr int kSequencerCommand = 10004;
    static constexpr int kEnvelopesCommand = 10005;
    static constexpr int kShapersCommand = 10006;
    static constexpr int kShowMidiIdsCommand = 10008;
    static constexpr int kFeedbackMailCommand = 10009;
    static constexpr int kKeyboardCommand = 10010;

    enum class EPanel
    {
        Oscillators,
        Program,
        Filters,
        Effects,
        Adsrs,
        Lfos,
        ModulationUnits,
        Count
    };

    CPlugInWindow(CPlugInGuiEnv* pGuiEnv, CPlugIn* pPlugIn);

    bool Destroy() override;
    // Once after construction (the first idle tick): reopens the secondary windows the user left open.
    void ReopenWindows();
    // The secondary windows close with the editor (closed by the editor, not by the user) and the next open
    // reopens them at the toolkit's first idle time (ReopenWindowsSoon, when the window is kept between).
    void CloseSecondaryWindows();
    void ReopenWindowsSoon();
    // Event 10 with a command id runs the command; everything else goes to the window.
    int OnEvent(int event, int value, void* sender) override;

    CGuiWindow* GetPanel(EPanel panel) const { return m_panels[static_cast<int>(panel)]; }
    // Where each module builds its controls: its panel and its origin there.
    struct ModulePlace
    {
        CGuiControlFactory* pModule;
        EPanel panel;
        wxPoint origin;
    };
    std::vector<ModulePlace> GetModulePlaces() const;
    // "Virmol 1.11" for version 111.
    static std::string FeedbackSubject(const std::string& productName, int version);

private:
    void BuildPanels();
    void BuildModuleControls(const ModulePlace& place);
    CGuiWindow* AddPanel(EPanel panel, const char* title, const wxPoint& position, const wxSize& size);
    void AddTextLink(CGuiWindow* panel, const char* text, const char* path, const wxPoint& position,
                     const wxSize& size);
    void SendFeedbackMail();
    void OnIdleEvent(wxIdleEvent& event);
    void LogGeometry(const char* what);

    CPlugInGuiEnv* m_pPlugInGuiEnv;
    CPlugIn* m_pPlugIn;
    bool m_reopenPending = true;
    CGuiWindow* m_panels[static_cast<int>(EPanel::Count)] = {};
};
