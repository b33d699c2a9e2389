#pragma once
// The engine's message boxes, clipboard and file dialogs over the toolkit, for an instance whose editor
// exists. Messages are never shown where they are raised: a warning raised inside a host call (a program set
// by the host) or on another thread (the recorder's writer) is queued and shown by the editor's timer on the
// GUI thread once the host call has returned. File dialogs and the clipboard answer only on the GUI thread;
// elsewhere they answer "cancelled" and "unavailable" and log why.

#include "engine/core/env/vmUiServices.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

class CAEEnv;
class CGuiDialogSink;

class CGuiUiServices : public vmUiServices
{
public:
    // Messages waiting beyond this are dropped (and logged): a flood must not pile up dialogs.
    static constexpr size_t kMaxQueuedMessages = 16;

    explicit CGuiUiServices(CAEEnv* pEnv);
    ~CGuiUiServices() override;

    void ShowMessage(const std::string& text, const std::string& caption, int style) override;
    bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) override;
    ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) override;
    bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                    const std::string& proposedName, std::string& path,
                    const std::string& directory = std::string()) override;

    // The editor's timer: shows the queued messages, oldest first. Does nothing when called again from inside
    // a dialog's own event loop.
    void ShowQueuedMessages();
    int GetQueuedMessageCount();

    // Tests answer the dialogs; the default is the toolkit's.
    void SetDialogSink(std::unique_ptr<CGuiDialogSink> sink);

private:
    struct Message
    {
        std::string text;
        std::string caption;
        int style;
    };

    bool OnGuiThread(const char* what);

    CAEEnv* m_pEnv;
    std::unique_ptr<CGuiDialogSink> m_pSink;
    std::mutex m_lock; // the queue: any host thread may raise a message
    std::deque<Message> m_queue;
    bool m_showing = false;
};
