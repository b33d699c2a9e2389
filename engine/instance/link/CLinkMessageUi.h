#pragma once
// What the plug-in's instance asks of a user interface while an editor process is linked to it. Its message
// boxes (a recording that cannot start or stopped early, a chunk that cannot be read) wait here until the
// link's next poll sends them to the editor process, which shows them as its editor would in-process; the
// log keeps them as well. Everything else is answered as in an instance without an editor (vmHeadlessUi:
// clipboard in memory, dialogs cancelled): the editor process has its own clipboard and dialogs.
//
// Owned by the plug-in's end of the link. Threads: any (the host's GUI thread and the link's thread); every
// call takes the one lock.

#include "engine/core/env/vmUiServices.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class CLinkMessageUi : public vmUiServices
{
public:
    // Messages kept for the next poll; beyond, they are only logged (a recorder cannot fail that often).
    static constexpr std::size_t kMaxWaiting = 16;

    struct Message
    {
        std::string text;
        std::string caption;
        int style = 0;
    };

    explicit CLinkMessageUi(CModuleEnv* pEnv) : m_headless(pEnv) {}

    void ShowMessage(const std::string& text, const std::string& caption, int style) override;
    bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) override;
    ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) override;
    bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                    const std::string& proposedName, std::string& path,
                    const std::string& directory = std::string()) override;

    // The messages since the last call, oldest first.
    std::vector<Message> TakeMessages();

private:
    std::mutex m_lock;
    vmHeadlessUi m_headless;
    std::vector<Message> m_waiting;
};
