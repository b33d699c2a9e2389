#pragma once
// Where the editor shows message boxes and file dialogs. The editor answers with the toolkit's modal dialogs
// (CGuiWxDialogSink); tests answer with a scripted sink, so that no test can hang on a modal window.
//
// GUI thread only, and never from inside a host call (CGuiUiServices sees to both).

#include <string>

class CGuiDialogSink
{
public:
    virtual ~CGuiDialogSink() = default;
    // style: vmUiServices' message box bits.
    virtual void ShowMessage(const std::string& text, const std::string& caption, int style) = 0;
    // False when the user cancelled; else path holds the chosen file.
    virtual bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                            const std::string& proposedName, const std::string& directory,
                            std::string& path) = 0;
};

class CGuiWxDialogSink : public CGuiDialogSink
{
public:
    void ShowMessage(const std::string& text, const std::string& caption, int style) override;
    bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                    const std::string& proposedName, const std::string& directory,
                    std::string& path) override;
};
