#include "engine/voice/recorder/CAudioRecorder.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"

#include <cstdio>
#include <cstring>

namespace
{
// Far below the 255 bytes most file systems allow, with room for the extension and a numbered copy.
constexpr std::size_t kMaxNameBytes = 200;

bool IsRefusedInFileName(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// The length of the longest prefix of at most `limit` bytes that ends between two UTF-8 characters.
std::size_t CutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
} // namespace

CAudioRecorder::CAudioRecorder(CModuleEnv* pEnv) : vmWavOutputStream(pEnv) {}

std::string CAudioRecorder::SanitiseFileName(const std::string& name)
{
    std::string safe;
    for (const char c : name)
        safe += IsRefusedInFileName(static_cast<unsigned char>(c)) ? '_' : c;
    const std::size_t first = safe.find_first_not_of(" .");
    if (first == std::string::npos)
        return std::string();
    safe.erase(0, first);
    safe.erase(safe.find_last_not_of(' ') + 1);
    safe.resize(CutAtCharacter(safe, kMaxNameBytes));
    return safe;
}

std::string CAudioRecorder::GetProposedFileName() const
{
    std::string name = SanitiseFileName(m_proposedName);
    if (name.empty())
        name = SanitiseFileName(GetEnv()->GetProductName());
    return name + kExtension;
}

bool CAudioRecorder::Start(const std::string& fileName)
{
    // A recording that ended by itself is collected (and reported) first; one that runs is left alone; one
    // whose file the writer still finishes is waited for (the new one may want the same file).
    Idle();
    if (IsOpen() && IsStopRequested())
        Report(vmWavOutputStream::Stop());
    if (IsRecording())
        return false;
    std::string path = fileName;
    const bool fromDialog = path.empty();
    if (fromDialog && !GetEnv()->GetUi().ChooseFile(true, kDialogTitle, "*.*", GetProposedFileName(), path))
        return false;
    return StartFile(path, fromDialog);
}

bool CAudioRecorder::StartFile(const std::string& path, bool waitForSound)
{
    Idle();
    if (IsOpen() && IsStopRequested())
        Report(vmWavOutputStream::Stop());
    if (IsRecording() || path.empty())
        return false;
    if (vmWavOutputStream::Start(path, waitForSound))
        return true;
    TellUser("The recording cannot start: '" + path + "' cannot be written (" + GetError() + ").", true);
    return false;
}

bool CAudioRecorder::Stop()
{
    if (!IsRecording())
        return false;
    // Ended by itself: collected at once (the writer is done), and the user told why.
    if (HasFinished())
        return Report(vmWavOutputStream::Stop());
    // The writer may need seconds for what it still holds on a slow disk: the GUI thread does not wait.
    RequestStop();
    return true;
}

void CAudioRecorder::ToggleRecording(const std::string& programName)
{
    if (IsRecording())
    {
        Stop();
        return;
    }
    SetProposedName(programName);
    Start(std::string());
}

void CAudioRecorder::Idle()
{
    if (IsOpen() && HasFinished())
        Report(vmWavOutputStream::Stop());
}

bool CAudioRecorder::Report(EOutcome outcome)
{
    char kept[64];
    std::snprintf(kept, sizeof kept, "%.1f", static_cast<double>(GetFramesWritten()) / GetFileRate());
    const std::string holds = " '" + GetFileName() + "' holds the first " + kept + " seconds.";
    switch (outcome)
    {
    case EOutcome::kNone:
    case EOutcome::kComplete:
        return true;
    case EOutcome::kSampleRateChanged:
        TellUser("The recording stopped because the sample rate changed." + holds, false);
        break;
    case EOutcome::kOverrun:
        TellUser("The recording stopped because the disk did not keep up." + holds, true);
        break;
    case EOutcome::kSizeLimit:
        TellUser("The recording stopped at the largest size a WAV file can have (4 GiB)." + holds, false);
        break;
    case EOutcome::kWriteFailed:
        TellUser("The recording stopped: " + GetError() + "." + holds, true);
        break;
    }
    return false;
}

void CAudioRecorder::TellUser(const std::string& text, bool isError)
{
    GetEnv()->LogF(true, "CAudioRecorder: %s", text.c_str());
    const int icon = isError ? vmUiServices::kIconError : vmUiServices::kIconExclamation;
    GetEnv()->GetUi().ShowMessage(text, GetEnv()->GetProductName() + (isError ? " Error" : ""),
                                  vmUiServices::kButtonOk | icon);
}
