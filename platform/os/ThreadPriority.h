#pragma once
// Puts the calling thread below the process's normal threads, for background work (table rebuilds) that
// must never take time from audio or GUI threads. Best effort: a system that refuses leaves the priority.

void LowerCurrentThreadPriority();
