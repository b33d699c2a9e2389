#include "platform/os/DescriptorWait.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

CDescriptorWake::CDescriptorWake() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CDescriptorWake::~CDescriptorWake()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CDescriptorWake::Send()
{
    const std::uint64_t one = 1;
    // A full counter (2^64 - 2 wakes nobody took) fails with EAGAIN and is still readable: nothing is lost.
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void CDescriptorWake::Clear()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = read(m_fd, &count, sizeof count);
}

bool WaitForDescriptors(DescriptorWatch* watches, std::size_t count, int timeoutMs)
{
    std::vector<pollfd> polled(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        polled[i].fd = watches[i].fd;
        polled[i].events = static_cast<short>(POLLIN | (watches[i].wantWrite ? POLLOUT : 0));
        polled[i].revents = 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int ready = 0;
    for (;;)
    {
        int left = timeoutMs;
        if (timeoutMs >= 0)
        {
            // Rounded up: a wait cut to the millisecond below ends before the deadline, and a caller waiting
            // for that deadline would come back with zero-length waits until it passes.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            left = remaining.count() > 0 ? static_cast<int>(remaining.count()) : 0;
        }
        ready = poll(polled.data(), polled.size(), left);
        if (ready >= 0 || errno != EINTR)
            break;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const short events = polled[i].revents;
        watches[i].readable = (events & (POLLIN | POLLHUP)) != 0;
        watches[i].writable = (events & POLLOUT) != 0;
        watches[i].failed = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return ready > 0;
}
