/*
 * Turns the outcomes of socketpair, send and recv into a SocketStatus and a byte count. The member
 * calls pass this process's end and m_error to the free functions, which hold the retry loops. A
 * move may be partial, so a caller repeats with the rest and polls after kWouldBlock.
 */
#include "platform/os/LocalSocketPair.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
bool PeerIsGone(int error)
{
    return error == EPIPE || error == ECONNRESET;
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}
} // namespace

LocalSocketPair::LocalSocketPair()
{
    int fds[2] = {-1, -1};
    // On failure both descriptors stay -1, so IsOpen() is false and the destructor closes nothing.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
    {
        m_error = std::string("socketpair: ") + std::strerror(errno);
        return;
    }
    m_ownFd = fds[0];
    m_childFd = fds[1];
}

LocalSocketPair::~LocalSocketPair()
{
    CloseChildEnd();
    if (m_ownFd >= 0)
        close(m_ownFd);
}

void LocalSocketPair::CloseChildEnd()
{
    if (m_childFd >= 0)
        close(m_childFd);
    // Makes a later call, such as the destructor's, a no-op; otherwise it could close an unrelated
    // descriptor that reused the number.
    m_childFd = -1;
}

SocketStatus LocalSocketPair::SendSome(const void* data, std::size_t size, std::size_t& moved)
{
    return SendOnSocket(m_ownFd, data, size, moved, m_error);
}

SocketStatus LocalSocketPair::ReceiveSome(void* data, std::size_t size, std::size_t& moved)
{
    return ReceiveFromSocket(m_ownFd, data, size, moved, m_error);
}

SocketStatus SendOnSocket(int fd, const void* data, std::size_t size, std::size_t& moved, std::string& error)
{
    moved = 0;
    for (;;)
    {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent >= 0)
        {
            // Can be less than size: if the kernel takes 10 of 100 bytes, moved is 10 and 90
            // remain.
            moved = static_cast<std::size_t>(sent);
            return SocketStatus::kDone;
        }
        if (errno == EINTR)
            continue;
        if (WouldBlock(errno))
            return SocketStatus::kWouldBlock;
        if (PeerIsGone(errno))
            return SocketStatus::kClosed;
        error = std::string("send: ") + std::strerror(errno);
        return SocketStatus::kFailed;
    }
}

SocketStatus ReceiveFromSocket(int fd, void* data, std::size_t size, std::size_t& moved, std::string& error)
{
    moved = 0;
    for (;;)
    {
        const ssize_t received = recv(fd, data, size, 0);
        if (received > 0)
        {
            moved = static_cast<std::size_t>(received);
            return SocketStatus::kDone;
        }
        // A zero-length request also returns 0 and says nothing about the peer; only with size
        // above 0 does it mean end of file.
        if (received == 0)
            return size == 0 ? SocketStatus::kDone : SocketStatus::kClosed;
        if (errno == EINTR)
            continue;
        if (WouldBlock(errno))
            return SocketStatus::kWouldBlock;
        if (PeerIsGone(errno))
            return SocketStatus::kClosed;
        error = std::string("recv: ") + std::strerror(errno);
        return SocketStatus::kFailed;
    }
}
