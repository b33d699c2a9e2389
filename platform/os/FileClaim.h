#pragma once
// Files a process claims while it writes them: an advisory lock on the whole file, which the system drops
// when the holder closes the file or ends (killed included). A file a dead process left behind may so be
// taken again, one a live process holds never is. Claims hold between processes and between two opens of
// one file in the same process alike.

#include <cstdio>
#include <string>

enum class FileClaim
{
    kClaimed,
    kHeldByOther, // another open of the file, in this process or another, holds it
    kFailed,      // the file cannot be created or opened (the folder is not writable, ...)
};

// Opens path for writing (created when missing), claims it without waiting and only then empties it; the
// claim lasts until the stream is closed. pFile is null unless the answer is kClaimed.
FileClaim OpenClaimedForWriting(const std::string& path, std::FILE*& pFile);

// Claims a file the caller has just created and holds open as descriptor fd; false when another open holds
// it or it lost its name meanwhile (RemoveIfUnclaimed took it away): the caller then makes another. On a
// file system without such locks the file stays unclaimed (true).
bool ClaimOpenFile(int fd);

// Removes the file at path unless someone holds a claim on it (or claims cannot be told); true when it was
// removed. A symbolic link is left alone.
bool RemoveIfUnclaimed(const std::string& path);
