/*
 * Serves the user interface calls of an instance that has no window of its own: one lock guards
 * both a headless implementation, which answers them, and a short queue of message boxes, which
 * TakeMessages empties for the link.
 */
#include "engine/instance/link/CLinkMessageUi.h"

void CLinkMessageUi::ShowMessage(const std::string& text, const std::string& caption, int style)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // Logged before the queue's limit is tested, so a seventeenth waiting message still reaches
    // the log.
    m_headless.ShowMessage(text, caption, style); // the log line
    if (m_waiting.size() < kMaxWaiting)
        m_waiting.push_back({text, caption, style});
}

bool CLinkMessageUi::SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_headless.SetClipboardData(format, data);
}

vmUiServices::ClipboardRead CLinkMessageUi::GetClipboardData(const std::string& format,
                                                             std::vector<std::uint8_t>& data)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_headless.GetClipboardData(format, data);
}

bool CLinkMessageUi::ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                                const std::string& proposedName, std::string& path,
                                const std::string& directory)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_headless.ChooseFile(save, title, wildcard, proposedName, path, directory);
}

std::vector<CLinkMessageUi::Message> CLinkMessageUi::TakeMessages()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Message> messages;
    // The swap leaves the queue empty under the same lock, so a message shown from another thread
    // lands either in this batch or in the next, never in both.
    messages.swap(m_waiting);
    return messages;
}
