#pragma once
// The program's boxes, choice dialogs and the driver's control panel: modal dialogs, without a parent.

#include "standalone/host/CHostUi.h"

#include <memory>

class wxSingleChoiceDialog;

class CHostWxDialogSink : public CHostDialogSink
{
public:
    // The single-choice dialog ChooseOne shows, its list tall enough for every entry (up to a screenful)
    // without scrolling.
    static std::unique_ptr<wxSingleChoiceDialog> MakeChoiceDialog(const std::string& caption,
                                                                  const std::string& message,
                                                                  const std::vector<std::string>& names,
                                                                  int preselected);

    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool ChooseOne(const std::string& caption, const std::string& message,
                   const std::vector<std::string>& names, int preselected, int& choice) override;
    bool ChooseMany(const std::string& caption, const std::string& message,
                    const std::vector<std::string>& names, std::vector<int>& selected) override;
    bool EditDriverPanel(const std::string& caption, DriverPanel& panel) override;
};
