/* The simulated second core's thread in the ARM build of the simulator
   (lowlevel/zol_lowLevelGP2XSimThread.h), made with clone: the C library
   here has no threads. The thread runs code that calls nothing of the C
   library. */
#include <errno.h>
#include <stdlib.h>

#include "zol_lowLevelGP2XSimThread.h"

long ORV_Sys_sched_yield(void);
struct OrvKernelTimespec {
    long sec, nsec;
};
long ORV_Sys_nanosleep(const void *wanted, void *left); /* start.S */
long ORV_Sys_exit_group(long status);
int ORV_ThreadClone(unsigned flags, void *stackTop);
extern void (*ORV_OldAbiExitAll)(int status);

enum { kStackBytes = 256 * 1024 };
/* A thread in the process's memory, files and signal handlers. */
#define CLONE_THREAD_FLAGS 0x00050f00u /* VM, FS, FILES, SIGHAND, THREAD, SYSVSEM */

struct GP2XSimThread {
    unsigned char *stack;
    volatile int finished;
};

/* With a second thread, leaving the process ends every thread. */
static void ExitAll(int status) { ORV_Sys_exit_group(status); }

GP2XSimThread *GP2XSim_ThreadStart(void (*body)(void *), void *arg)
{
    GP2XSimThread *t = (GP2XSimThread *)malloc(sizeof *t);
    unsigned char *stack = (unsigned char *)malloc(kStackBytes);
    if (!t || !stack) {
        free(t);
        free(stack);
        return 0;
    }
    t->stack = stack;
    t->finished = 0;
    void **top = (void **)(stack + kStackBytes - 16);
    top[0] = (void *)body;
    top[1] = arg;
    top[2] = (void *)&t->finished;
    ORV_OldAbiExitAll = ExitAll;
    const int r = ORV_ThreadClone(CLONE_THREAD_FLAGS, top);
    if (r < 0) {
        free(stack);
        free(t);
        return 0;
    }
    return t;
}

void GP2XSim_ThreadJoin(GP2XSimThread *t)
{
    if (!t)
        return;
    while (!t->finished)
        ORV_Sys_sched_yield();
    free(t->stack);
    free(t);
}

void GP2XSim_ThreadYield(void) { ORV_Sys_sched_yield(); }

/* Without a way to block on a word, the sleeper looks again every
   millisecond (the simulator's second core between frames). */
int GP2XSim_ThreadWaitUntil(int (*ready)(void *), void *arg, int timeoutMs)
{
    const struct OrvKernelTimespec ms = {0, 1000000};
    for (int waited = 0; waited < timeoutMs; waited++) {
        if (ready(arg))
            return 1;
        ORV_Sys_nanosleep(&ms, 0);
    }
    return ready(arg) ? 1 : 0;
}

void GP2XSim_ThreadWake(void) {}
