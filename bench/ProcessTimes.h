#pragma once

#include <sys/types.h>

// CPU time (user and system) in seconds, to tell the sender's share of an upload
// from the receiver's and to measure what an idle program burns.
class ProcessTimes
{
public:
    // All threads of this process, children left out.
    static double self();
    // All threads of another process, from /proc (kernel clock ticks, usually 10 ms);
    // -1 when unreadable.
    static double of(pid_t pid);
};
