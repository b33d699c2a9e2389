/*
 * Queues messages from whichever thread raises them, and ShowQueuedMessages later drains them one
 * at a time into the dialog sink. File and clipboard requests are not queued: they check the
 * thread first and fail at once on the wrong one. m_lock guards only the queue; m_showing is a
 * plain flag, so the draining must stay on one thread.
 */
#include "gui/env/CGuiUiServices.h"

#include "engine/instance/CAEEnv.h"
#include "gui/env/CGuiDialogSink.h"
#include "gui/env/GuiToolkit.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

CGuiUiServices::CGuiUiServices(CAEEnv* pEnv) : m_pEnv(pEnv), m_pSink(std::make_unique<CGuiWxDialogSink>()) {}

CGuiUiServices::~CGuiUiServices() = default;

void CGuiUiServices::SetDialogSink(std::unique_ptr<CGuiDialogSink> sink)
{
    m_pSink = std::move(sink);
}

bool CGuiUiServices::OnGuiThread(const char* what)
{
    if (guitoolkit::IsToolkitThread())
        return true;
    m_pEnv->LogF(true, "CGuiUiServices::%s() refused off the GUI thread", what);
    return false;
}

void CGuiUiServices::ShowMessage(const std::string& text, const std::string& caption, int style)
{
    // Logged before the size test, so a dropped message still leaves its text in the log. With 16
    // waiting, the 17th is dropped.
    m_pEnv->LogF(true, "CGuiUiServices::ShowMessage('%s', '%s', %d)", caption.c_str(), text.c_str(), style);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.size() >= kMaxQueuedMessages)
        return;
    m_queue.push_back({text, caption, style});
}

int CGuiUiServices::GetQueuedMessageCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_queue.size());
}

void CGuiUiServices::ShowQueuedMessages()
{
    // A modal dialog runs its own event loop, in which the timer can fire again; without this flag
    // a second dialog would open over the first.
    if (m_showing)
        return;
    m_showing = true;
    for (;;)
    {
        Message message;
        {
            // The lock covers only taking the front message. Held during the dialog, it would
            // block every thread calling ShowMessage until the user answered. Messages arriving
            // meanwhile are picked up by this same loop.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_queue.empty())
                break;
            message = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_pSink->ShowMessage(message.text, message.caption, message.style);
    }
    m_showing = false;
}

bool CGuiUiServices::ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                                const std::string& proposedName, std::string& path,
                                const std::string& directory)
{
    m_pEnv->LogF(false, "CGuiUiServices::ChooseFile(%s, '%s')", save ? "save" : "open", title.c_str());
    // Off the GUI thread the && stops before the sink, so no dialog opens and path is unchanged.
    return OnGuiThread("ChooseFile") &&
           m_pSink->ChooseFile(save, title, wildcard, proposedName, directory, path);
}

bool CGuiUiServices::SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data)
{
    if (!OnGuiThread("SetClipboardData"))
        return false;
    // The locker closes the clipboard again on every return path.
    wxClipboardLocker locker;
    if (!locker)
        return false;
    auto* object = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(format)));
    object->SetData(data.size(), data.data());
    return wxTheClipboard->SetData(object); // the clipboard owns it
}

vmUiServices::ClipboardRead CGuiUiServices::GetClipboardData(const std::string& format,
                                                             std::vector<std::uint8_t>& data)
{
    if (!OnGuiThread("GetClipboardData"))
        return ClipboardRead::kUnavailable;
    wxClipboardLocker locker;
    if (!locker)
        return ClipboardRead::kUnavailable;
    const wxDataFormat dataFormat(wxString::FromUTF8(format));
    wxCustomDataObject object(dataFormat);
    // An open clipboard without this format gives kNoData, which callers can tell from one that
    // could not be opened.
    if (!wxTheClipboard->IsSupported(dataFormat) || !wxTheClipboard->GetData(object))
        return ClipboardRead::kNoData;
    const auto* bytes = static_cast<const std::uint8_t*>(object.GetData());
    // Replaces the caller's earlier contents; the failing returns above leave them as they were.
    data.assign(bytes, bytes + object.GetSize());
    return ClipboardRead::kOk;
}
