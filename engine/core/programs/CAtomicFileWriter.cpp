#include "engine/core/programs/CAtomicFileWriter.h"

#include "platform/os/FileClaim.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <atomic>
#include <vector>

namespace
{
std::atomic<unsigned> g_tempCounter{0};

constexpr long kStaleAfterSeconds = 60;

// The file a path finally names. Renaming over a symbolic link would replace the link with a plain file and
// leave the file it pointed to stale, so the link's target is what gets replaced.
wxString FollowLinks(const wxString& path)
{
    constexpr int kMaxHops = 8;
    wxFileName name(path);
    for (int hop = 0; hop < kMaxHops; ++hop)
    {
        const wxFileName target = name.ResolveLink();
        if (!target.IsOk() || target.GetFullPath() == name.GetFullPath())
            break;
        name = target;
    }
    return name.GetFullPath();
}

// Creates a file that did not exist before, named after the target, in the target's folder, and claims it
// for as long as it is open (a cleaner at another start leaves it alone).
bool CreateTempFile(const wxString& path, wxFile& file, wxString& tempPath)
{
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        tempPath = wxString::Format("%s.%lu_%u.tmp", path, wxGetProcessId(), g_tempCounter++);
        if (wxFileExists(tempPath) || !file.Create(tempPath, false, wxS_DEFAULT))
            continue;
        if (ClaimOpenFile(file.fd()))
            return true;
        file.Close(); // a cleaner took it between its creation and the claim
    }
    return false;
}

// The new file takes the permissions of the one it replaces (a file shared with others stays readable).
void CopyPermissions(const wxString& from, const wxString& to)
{
    wxStructStat status;
    if (wxStat(from, &status) == 0)
        wxFileName(to).SetPermissions(static_cast<int>(status.st_mode & 0777));
}

bool WriteAndClose(wxFile& file, const void* data, std::size_t size)
{
    const bool written = size == 0 || file.Write(data, size) == size;
    const bool flushed = written && file.Flush();
    const bool closed = file.Close();
    return written && flushed && closed;
}
} // namespace

CAtomicFileWriter::Result CAtomicFileWriter::WriteFile(const wxString& givenPath, const void* data,
                                                       std::size_t size)
{
    wxLogNull quiet;
    if (givenPath.empty())
        return Result::kCannotOpen;
    const wxString path = FollowLinks(givenPath);
    // A file the user may not write (one made read-only to protect it) is not replaced either.
    if (wxDirExists(path) || (wxFileExists(path) && !wxFile::Access(path, wxFile::write)))
        return Result::kCannotOpen;
    wxFile file;
    wxString tempPath;
    if (!CreateTempFile(path, file, tempPath))
        return Result::kCannotOpen;
    const bool written = WriteAndClose(file, data, size);
    if (written && wxFileExists(path))
        CopyPermissions(path, tempPath);
    if (!written || !wxRenameFile(tempPath, path, true))
    {
        wxRemoveFile(tempPath);
        return Result::kWriteFailed;
    }
    return Result::kOk;
}

bool CAtomicFileWriter::IsTempFileName(const wxString& name)
{
    // "<target>.<pid>_<counter>.tmp": two runs of digits around the underscore.
    wxString rest;
    if (!name.EndsWith(".tmp", &rest))
        return false;
    const size_t dot = rest.find_last_of('.');
    if (dot == wxString::npos || dot == 0)
        return false;
    const wxString numbers = rest.substr(dot + 1);
    const size_t underscore = numbers.find('_');
    if (underscore == wxString::npos || underscore == 0 || underscore + 1 == numbers.length())
        return false;
    for (size_t i = 0; i < numbers.length(); ++i)
        if (i != underscore && !wxIsdigit(numbers[i]))
            return false;
    return true;
}

int CAtomicFileWriter::RemoveStaleTempFiles(const wxString& folder)
{
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return 0;
    // Collected first: removing while the folder is read may skip entries.
    std::vector<wxString> names;
    wxString name;
    for (bool more = dir.GetFirst(&name, "*.tmp", wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        if (IsTempFileName(name))
            names.push_back(name);
    // A writer's file is unclaimed for a moment after its close, before the rename: a file written within the
    // last minute is never stale.
    const wxDateTime staleBefore = wxDateTime::Now() - wxTimeSpan::Seconds(kStaleAfterSeconds);
    int removed = 0;
    for (const wxString& stale : names)
    {
        const wxString path = folder + "/" + stale;
        const wxDateTime modified = wxFileName(path).GetModificationTime();
        if (modified.IsValid() && modified < staleBefore && RemoveIfUnclaimed(path.utf8_string()))
            ++removed;
    }
    return removed;
}
