/*
 * Answers whether the caller is on the GUI thread and, while counting is enabled, records calls
 * from other threads in atomics. The answer itself does not depend on the switch.
 */
#include "gui/controls/CGuiThreadCheck.h"

#include <wx/thread.h>

#include <atomic>

namespace
{
std::atomic<bool> g_enabled{false};
std::atomic<int> g_violations{0};
// Keeps the pointer, not the text, so the name passed to Check must stay valid, as a string
// literal does.
std::atomic<const char*> g_firstViolation{""};
} // namespace

void CGuiThreadCheck::Enable(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool CGuiThreadCheck::IsEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

bool CGuiThreadCheck::IsGuiThread()
{
    return wxThread::IsMain();
}

bool CGuiThreadCheck::Check(const char* where)
{
    if (IsGuiThread())
        return true;
    // fetch_add answers the count before the addition, so of several threads only the one that
    // gets 0 stores its name.
    if (g_enabled.load(std::memory_order_relaxed) &&
        g_violations.fetch_add(1, std::memory_order_relaxed) == 0)
        g_firstViolation.store(where, std::memory_order_relaxed);
    return false;
}

int CGuiThreadCheck::GetViolationCount()
{
    return g_violations.load(std::memory_order_relaxed);
}

const char* CGuiThreadCheck::GetFirstViolation()
{
    return g_firstViolation.load(std::memory_order_relaxed);
}

void CGuiThreadCheck::Reset()
{
    g_violations.store(0, std::memory_order_relaxed);
    g_firstViolation.store("", std::memory_order_relaxed);
}
