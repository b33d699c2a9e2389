#pragma once
// The floating information window (440 by 150): the product and maker logos as links, the version ("1.11"
// for version 111) and build date, the maker's web address and the VST credit line. Placed from the
// information container's position tracker; its controls are built anew at every open. Owned by the
// plug-in's editor environment; GUI thread.

#include "gui/windows/CGuiWindowMgr.h"

#include <string>

class CGuiWindowContainer;

class CInfoWindowMgr : public CGuiWindowMgr
{
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 150;

    CInfoWindowMgr(CGuiWindowContainer* pContainer, int version);
    ~CInfoWindowMgr() override;

    // "%0.2f" of version / 100: 111 shows "1.11".
    static std::string FormatVersion(int version);
    // "(Build  Dec 13 2026)": the compiler's date of this build.
    static std::string BuildDateText();

protected:
    void OnWindowCreated(CGuiWindow* window) override;

private:
    void BuildPanel(CGuiWindow* window, const wxPoint& position);

    CGuiWindowContainer* m_pContainer;
    int m_version;
};
