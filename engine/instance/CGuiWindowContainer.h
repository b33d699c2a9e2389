#pragma once
// The engine's half of an editor window that belongs to no module (information, keyboard, GUI properties,
// the preset bank): a
// container without parameters whose layout table tells the editor what to build, and the position tracker
// that keeps the window's place in the global settings file (child 1 of the container). The editor's window
// manager of the same name does the rest; the engine keeps this half so that the place survives without an
// editor and reaches the settings file like every module's.
//
// Created by the plug-in on the host's thread; the tracker is read and written on the GUI thread.

#include "engine/core/params/CParamContainer.h"

class CGuiPositionTracker;

class CGuiWindowContainer : public CParamContainer
{
public:
    static constexpr int kProgramsContainerId = 160;
    static constexpr int kInfoContainerId = 170;
    static constexpr int kKeyboardContainerId = 171;
    static constexpr int kPropertiesContainerId = 172;
    static constexpr int kTrackerChild = 1;

    // The single layout rows of the information and GUI properties windows.
    static constexpr int kInfoPanelRowId = 3000;
    static constexpr int kColourButtonsRowId = 1;
    static constexpr int kProgramListRowId = 3001;
    static const CLayoutRow kInfoLayout[];
    static const CLayoutRow kKeyboardLayout[];
    static const CLayoutRow kPropertiesLayout[];
    static const CLayoutRow kProgramsLayout[];

    CGuiWindowContainer(CModuleEnv* pEnv, int id, const std::string& name, const CLayoutRow* pLayout);
    ~CGuiWindowContainer() override = default;

    CGuiPositionTracker* GetTracker() const { return m_pTracker; }

private:
    CGuiPositionTracker* m_pTracker; // a registered container: the container manager deletes it
};
