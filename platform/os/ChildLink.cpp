/*
 * Prepares a child process to serve the socket it inherited, through system calls whose failures
 * come back as false.
 */
#include "platform/os/ChildLink.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace childlink
{
bool EndWithParent()
{
    // Read before the request: read after it, a parent that died in between would go unnoticed,
    // since both readings would name the new one.
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // A parent that ended before the request was made sent no signal: the process was handed to init or a
    // subreaper meanwhile, which shows as another parent.
    return parent != 1 && getppid() == parent;
}

bool TakeLinkDescriptor(std::string& reason)
{
    struct stat status = {};
    if (fstat(kLinkFd, &status) != 0)
    {
        reason = std::string("descriptor 3: ") + std::strerror(errno);
        return false;
    }
    int type = 0;
    socklen_t length = sizeof(type);
    if (!S_ISSOCK(status.st_mode) || getsockopt(kLinkFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_STREAM)
    {
        reason = "descriptor 3 is no stream socket";
        return false;
    }
    // The status flags are read first so that O_NONBLOCK is added to those already set.
    const int flags = fcntl(kLinkFd, F_GETFL);
    if (flags < 0 || fcntl(kLinkFd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        fcntl(kLinkFd, F_SETFD, FD_CLOEXEC) != 0)
    {
        reason = std::string("descriptor 3: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WaitUntilWritable(int fd, int timeoutMs)
{
    pollfd watched{fd, POLLOUT, 0};
    int ready = 0;
    do
        ready = poll(&watched, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // poll reports POLLHUP and POLLERR unasked, possibly together with POLLOUT, so a writable
    // socket whose peer hung up still gives false. A timeout leaves ready at 0.
    return ready == 1 && (watched.revents & POLLOUT) != 0 && (watched.revents & (POLLHUP | POLLERR)) == 0;
}
} // namespace childlink
