// Processor time of every thread of the process but the calling one, in
// milliseconds: what helper threads (the second core) used while the test
// thread slept.
#ifndef THREAD_CPU_H
#define THREAD_CPU_H

#include <time.h>

inline double OtherThreadsCpuMs()
{
    timespec process, thread;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    return (process.tv_sec - thread.tv_sec) * 1e3 + (process.tv_nsec - thread.tv_nsec) / 1e6;
}

#endif
