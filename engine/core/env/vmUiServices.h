#pragma once
// What the engine asks of a user interface: modal message boxes, the clipboard and file dialogs. The
// editor plugs in an implementation over the toolkit; until then, and wherever there is no display (tests,
// render servers), vmHeadlessUi answers: it logs every request, keeps the clipboard in memory and cancels
// file dialogs unless a test has queued an answer.
//
// Called on the host's GUI thread only (never from the audio thread).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CModuleEnv;

class vmUiServices
{
public:
    // Message box style bits.
    static constexpr int kButtonOk = 1;
    static constexpr int kIconError = 2;
    static constexpr int kIconExclamation = 4;
    static constexpr int kStayOnTop = 8;

    enum class ClipboardRead
    {
        kUnavailable, // the clipboard could not be opened
        kNoData,      // it holds nothing of the requested format
        kOk
    };

    virtual ~vmUiServices() = default;

    virtual void ShowMessage(const std::string& text, const std::string& caption, int style) = 0;
    // False when the clipboard could not be opened.
    virtual bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) = 0;
    virtual ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) = 0;
    // A file chosen by the user (save: may not exist yet); false when the dialog was cancelled. The dialog
    // opens in directory (empty: wherever the toolkit chooses).
    virtual bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                            const std::string& proposedName, std::string& path,
                            const std::string& directory = std::string()) = 0;
};

class vmHeadlessUi : public vmUiServices
{
public:
    explicit vmHeadlessUi(CModuleEnv* pEnv) : m_pEnv(pEnv) {}

    void ShowMessage(const std::string& text, const std::string& caption, int style) override;
    bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) override;
    ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) override;
    bool ChooseFile(bool save, const std::string& title, const std::string& wildcard,
                    const std::string& proposedName, std::string& path,
                    const std::string& directory = std::string()) override;

    // Tests: the next file dialog answers this path; a clipboard that cannot be opened.
    void SetNextFileChoice(const std::string& path) { m_nextFile = path; }
    void SetClipboardAvailable(bool available) { m_clipboardAvailable = available; }
    int GetMessageCount() const { return m_messageCount; }
    const std::string& GetLastMessage() const { return m_lastMessage; }
    const std::string& GetLastDialogDirectory() const { return m_lastDirectory; }
    const std::string& GetLastDialogTitle() const { return m_lastTitle; }

private:
    CModuleEnv* m_pEnv;
    std::map<std::string, std::vector<std::uint8_t>> m_clipboard;
    bool m_clipboardAvailable = true;
    std::string m_nextFile;
    std::string m_lastDirectory;
    std::string m_lastTitle;
    int m_messageCount = 0;
    std::string m_lastMessage;
};
