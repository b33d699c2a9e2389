#pragma once
// What the tests of the editor's module windows share: a dialog sink that answers file dialogs with a path
// the test chooses and records the message boxes, real clicks on the windows' bitmap buttons, and finding
// the controls a window holds, a pop-up menu answered by label, and how a value control draws itself.

#include "gui/controls/CGuiMenuSink.h"
#include "gui/controls/CGuiParamControl.h"
#include "gui/controls/CGuiParamValueControl.h"
#include "gui/controls/buttons/CGuiCopyPasteBar.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/windows/CGuiWindow.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <string>
#include <vector>

namespace guitest
{
// Answers file dialogs with path (cancelled while empty) and records messages as "caption: text", and the
// names the dialogs proposed where the test asks for them.
class ScriptedDialogSink : public CGuiDialogSink
{
public:
    ScriptedDialogSink(std::string& path, std::vector<std::string>& messages,
                       std::vector<std::string>* pProposedNames = nullptr)
        : m_path(path), m_messages(messages), m_pProposedNames(pProposedNames)
    {
    }
    void ShowMessage(const std::string& text, const std::string& caption, int /*style*/) override
    {
        m_messages.push_back(caption + ": " + text);
    }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string& proposedName,
                    const std::string&, std::string& path) override
    {
        if (m_pProposedNames != nullptr)
            m_pProposedNames->push_back(proposedName);
        path = m_path;
        return !path.empty();
    }

private:
    std::string& m_path;
    std::vector<std::string>& m_messages;
    std::vector<std::string>* m_pProposedNames;
};

// Answers a control's pop-up menu with the item labelled answer (none when there is no such item).
class LabelMenuSink : public CGuiAnsweringMenuSink
{
public:
    int ShowPopupMenu(wxWindow& /*window*/, wxMenu& menu, const wxPoint& /*position*/) override
    {
        const int id = menu.FindItem(answer);
        return id == wxNOT_FOUND ? wxID_NONE : id;
    }
    wxString answer;
};

// A value control's own drawing (into memory, as its paint handler draws it on the screen).
inline wxImage RenderedLook(CGuiParamValueControl& control)
{
    const wxSize size = control.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        control.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

// A click of the left button inside a control (a button, an editor), at a point of it.
inline void Click(wxWindow* control, const wxPoint& at = wxPoint(4, 4))
{
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetLeftDown(type == wxEVT_LEFT_DOWN);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
}

template <typename T> std::vector<T*> ChildrenOfType(wxWindow* window)
{
    std::vector<T*> found;
    for (wxWindow* child : window->GetChildren())
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    return found;
}

// The parameters the window's controls show (the bar's buttons show none).
inline std::vector<const CParameter*> ParametersShown(CGuiWindow* window)
{
    std::vector<const CParameter*> shown;
    for (const CGuiParamControl* control : window->GetParamControls())
        if (control->GetParameter() != nullptr)
            shown.push_back(control->GetParameter());
    return shown;
}

// The copy/paste bar's buttons, left to right (other buttons of the window are not the bar's).
inline std::vector<CGuiParamButton*> BarOf(CGuiWindow* window)
{
    std::vector<CGuiParamButton*> bar = ChildrenOfType<CGuiParamButton>(window);
    bar.erase(std::remove_if(bar.begin(), bar.end(),
                             [](const CGuiParamButton* button)
                             {
                                 return button->GetControlId() < CGuiCopyPasteBar::kRead ||
                                        button->GetControlId() > CGuiCopyPasteBar::kPaste;
                             }),
              bar.end());
    std::sort(bar.begin(), bar.end(),
              [](const CGuiParamButton* a, const CGuiParamButton* b)
              { return a->GetPosition().x < b->GetPosition().x; });
    return bar;
}

constexpr int kReadButton = 0;
constexpr int kWriteButton = 1;
constexpr int kCopyButton = 2;
constexpr int kPasteButton = 3;
} // namespace guitest
