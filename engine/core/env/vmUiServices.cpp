/*
 * Answers user-interface calls at once from the object's own state, with no user to wait for. Each
 * call is logged whether it succeeds or not. What one call stores, a later one reads: clipboard
 * data by its format name, and a file path that serves a single dialog.
 */
#include "engine/core/env/vmUiServices.h"

#include "engine/core/env/CModuleEnv.h"

void vmHeadlessUi::ShowMessage(const std::string& text, const std::string& caption, int style)
{
    ++m_messageCount;
    // Caption "Error" and text "Disk full" are kept as "Error: Disk full"; an earlier message is
    // overwritten.
    m_lastMessage = caption + ": " + text;
    m_pEnv->LogF(true, "vmHeadlessUi::ShowMessage('%s', '%s', %d)", caption.c_str(), text.c_str(), style);
}

bool vmHeadlessUi::SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data)
{
    m_pEnv->LogF(false, "vmHeadlessUi::SetClipboardData('%s', %zu bytes)", format.c_str(), data.size());
    if (!m_clipboardAvailable)
        return false;
    // A clipboard holds one item: new data replaces whatever was there, of any format.
    m_clipboard.clear();
    m_clipboard[format] = data;
    return true;
}

vmUiServices::ClipboardRead vmHeadlessUi::GetClipboardData(const std::string& format,
                                                           std::vector<std::uint8_t>& data)
{
    m_pEnv->LogF(false, "vmHeadlessUi::GetClipboardData('%s')", format.c_str());
    if (!m_clipboardAvailable)
        return ClipboardRead::kUnavailable;
    // A lookup with find adds no empty entry for an unknown format, and data stays untouched
    // unless the answer is kOk.
    const auto found = m_clipboard.find(format);
    if (found == m_clipboard.end())
        return ClipboardRead::kNoData;
    data = found->second;
    return ClipboardRead::kOk;
}

bool vmHeadlessUi::ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                              const std::string& proposedName, std::string& path,
                              const std::string& directory)
{
    m_pEnv->LogF(false, "vmHeadlessUi::ChooseFile(%s, '%s', '%s', '%s', '%s')", save ? "save" : "open",
                 title.c_str(), wildcard.c_str(), proposedName.c_str(), directory.c_str());
    // Stored before the cancel check, so a cancelled dialog can be inspected too.
    m_lastDirectory = directory;
    m_lastTitle = title;
    if (m_nextFile.empty())
        return false;
    path = m_nextFile;
    // Used up here: the next dialog cancels unless another path is queued.
    m_nextFile.clear();
    return true;
}
