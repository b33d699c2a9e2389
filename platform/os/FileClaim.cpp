#include "platform/os/FileClaim.h"

#ifdef _WIN32

// Without advisory locks: every file counts as unclaimed and is taken as before.
FileClaim OpenClaimedForWriting(const std::string& path, std::FILE*& pFile)
{
    pFile = std::fopen(path.c_str(), "w+");
    return pFile != nullptr ? FileClaim::kClaimed : FileClaim::kFailed;
}

bool ClaimOpenFile(int /*fd*/)
{
    return true;
}

bool RemoveIfUnclaimed(const std::string& /*path*/)
{
    return false;
}

#else

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Whole-file locks that belong to the open file, not to the process (flock, unlike fcntl's record locks):
// a second open in the same process conflicts too, and closing another descriptor of the file does not
// drop the claim.
bool TryLock(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}
} // namespace

FileClaim OpenClaimedForWriting(const std::string& path, std::FILE*& pFile)
{
    pFile = nullptr;
    // Not truncated on opening: the file may be another's until the claim says otherwise.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return FileClaim::kFailed;
    if (!TryLock(fd))
    {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? FileClaim::kHeldByOther : FileClaim::kFailed;
    }
    if (ftruncate(fd, 0) != 0 || (pFile = fdopen(fd, "w+")) == nullptr)
    {
        close(fd);
        return FileClaim::kFailed;
    }
    return FileClaim::kClaimed;
}

bool ClaimOpenFile(int fd)
{
    struct stat status
    {
    };
    return TryLock(fd) && fstat(fd, &status) == 0 && status.st_nlink > 0;
}

bool RemoveIfUnclaimed(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // Held while the name goes, so that a writer that claims it after can tell (its file has no name).
    if (TryLock(fd) && fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        removed = unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

#endif
