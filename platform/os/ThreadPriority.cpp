#include "platform/os/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void LowerCurrentThreadPriority()
{
    // On Linux a nice value set for a thread id applies to that thread alone. A moderate value rather than
    // the idle class: on a fully loaded render server an idle-class thread might never run at all.
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, threadId, 10);
}
