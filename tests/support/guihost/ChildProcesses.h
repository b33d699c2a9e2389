#pragma once
// The processes a test or benchmark process started, read from /proc: what an editor process left behind.

#include <vector>

namespace guihost
{
// The processes this one started that are still there (zombies included: they are not reaped yet).
std::vector<int> ChildProcesses();
} // namespace guihost
