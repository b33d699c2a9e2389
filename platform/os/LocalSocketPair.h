#pragma once
// A connected pair of local stream sockets: one end stays in this process, the other is handed to a child
// process it starts (SpawnedProcess gives it to the child as descriptor 3), and the two talk over it.
//
// Both ends are non-blocking and close-on-exec, so that neither leaks into another program the host starts.
// Sends never raise SIGPIPE: a peer that died is an answer (kClosed), never a signal that would take the
// host down. Owned by one thread at a time; the pair closes what it still holds when it goes.

#include <cstddef>
#include <string>

enum class SocketStatus
{
    kDone,       // some bytes moved (the count says how many)
    kWouldBlock, // nothing can move now: the socket's buffer is full (send) or empty (receive)
    kClosed,     // the peer closed its end or died: end of file, a broken pipe, a reset
    kFailed,     // anything else; the error's text says what
};

class LocalSocketPair
{
public:
    // Makes the pair; IsOpen() tells whether that worked and Error() why not.
    LocalSocketPair();
    ~LocalSocketPair();
    LocalSocketPair(const LocalSocketPair&) = delete;
    LocalSocketPair& operator=(const LocalSocketPair&) = delete;

    bool IsOpen() const { return m_ownFd >= 0; }
    const std::string& Error() const { return m_error; }

    // The end the child gets; -1 once closed.
    int ChildEnd() const { return m_childFd; }
    // Once the child holds its copy this process lets go of it, so that the child's death reads as the end
    // of the stream here.
    void CloseChildEnd();

    // This process's end, for poll.
    int OwnEnd() const { return m_ownFd; }

    // Moves up to size bytes from or to this process's end, retrying interrupted calls. moved holds the count
    // on kDone and 0 otherwise; on kFailed, Error() says why.
    SocketStatus SendSome(const void* data, std::size_t size, std::size_t& moved);
    SocketStatus ReceiveSome(void* data, std::size_t size, std::size_t& moved);

private:
    int m_ownFd = -1;
    int m_childFd = -1;
    std::string m_error;
};

// The same moves on any connected stream socket this process holds (a child's end, inherited as a
// descriptor): retried when interrupted, never raising SIGPIPE; error says why on kFailed.
SocketStatus SendOnSocket(int fd, const void* data, std::size_t size, std::size_t& moved, std::string& error);
SocketStatus ReceiveFromSocket(int fd, void* data, std::size_t size, std::size_t& moved, std::string& error);
