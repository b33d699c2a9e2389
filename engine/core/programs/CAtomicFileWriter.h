#pragma once
// Replaces a file as a whole or not at all. The bytes go to a new temporary file in the target's folder;
// only when every write, the flush to disk and the close have succeeded is it renamed over the target, so a
// full disk or a failing drive leaves the user's old file as it was. wxWidgets' own log stays silent while
// it works (inside a host its errors would pop up windows); the caller reports the result. A path that is a
// symbolic link keeps being one: the file it points to is replaced. The new file takes the old one's
// permissions, and a file the user may not write is refused like one that cannot be opened.
//
// The temporary file is claimed while it is written (see platform/os/FileClaim.h): a process killed while it
// writes leaves it behind unclaimed, and RemoveStaleTempFiles takes such files away at the next start.
//
// Any thread; file operations only, never on the audio thread.

#include <wx/string.h>

#include <cstddef>

class CAtomicFileWriter
{
public:
    enum class Result
    {
        kOk,
        kCannotOpen,  // no temporary file next to the target, or the target is a folder or not writable
        kWriteFailed, // a write, the flush, the close or the final rename failed; the target is untouched
    };

    static Result WriteFile(const wxString& path, const void* data, std::size_t size);

    // Removes the temporary files of this writer in folder that no process is writing (a writer that was
    // killed left them): unclaimed and unchanged for a minute. A file of another name, or one a live writer
    // holds, stays. Returns how many went.
    static int RemoveStaleTempFiles(const wxString& folder);
    // Whether name (without folder) is one of this writer's temporary files: "<target>.<pid>_<n>.tmp".
    static bool IsTempFileName(const wxString& name);
};
