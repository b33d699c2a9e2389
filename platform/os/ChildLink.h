#pragma once
// The child's side of what SpawnedProcess sets up: a program started with its link as descriptor 3 takes it
// over and ties its life to its parent's.
//
// Called from the program's main thread, before and while it serves the link.

#include <string>

namespace childlink
{
// The descriptor SpawnedProcess hands the child its link on.
constexpr int kLinkFd = 3;

// Asks the kernel to kill this process (SIGKILL) when the parent ends; false when the parent has gone
// already (this process was handed to another before it asked), or the request was refused.
bool EndWithParent();
// Checks that kLinkFd is a connected stream socket and makes it non-blocking and close-on-exec (nothing this
// process starts inherits it); false with the reason when it is not one.
bool TakeLinkDescriptor(std::string& reason);
// Waits up to timeoutMs for the socket to take bytes again; false when it does not, or when the peer is gone.
bool WaitUntilWritable(int fd, int timeoutMs);
} // namespace childlink
