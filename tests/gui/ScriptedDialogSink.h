#pragma once
// A dialog sink that a test answers: file dialogs get a fixed path (empty: cancelled), messages are recorded
// as "caption: text", and the names the dialogs proposed are kept.

#include "gui/env/CGuiDialogSink.h"

#include <string>
#include <vector>

namespace guitest
{
class ScriptedDialogSink : public CGuiDialogSink
{
public:
    struct Record
    {
        std::string path;
        std::vector<std::string> messages;
        std::vector<std::string> proposedNames;
    };

    explicit ScriptedDialogSink(Record& record) : m_record(record) {}
    void ShowMessage(const std::string& text, const std::string& caption, int /*style*/) override
    {
        m_record.messages.push_back(caption + ": " + text);
    }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string& proposedName,
                    const std::string&, std::string& path) override
    {
        m_record.proposedNames.push_back(proposedName);
        path = m_record.path;
        return !path.empty();
    }

private:
    Record& m_record;
};
} // namespace guitest
