// The thread that plays the simulated handheld's second core: std::thread
// in the native build (zol_lowLevelGP2XSimThread.cpp), a clone of the
// process in the ARM build (lowlevel/handheld/oldabi/thread.c).
#ifndef ZOL_LOWLEVELGP2XSIMTHREAD_H
#define ZOL_LOWLEVELGP2XSIMTHREAD_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GP2XSimThread GP2XSimThread;

// Runs body(arg) on a new thread; 0 when no thread can start.
GP2XSimThread *GP2XSim_ThreadStart(void (*body)(void *), void *arg);
// Waits until body has returned and releases the thread.
void GP2XSim_ThreadJoin(GP2XSimThread *thread);
// Lets the other thread run.
void GP2XSim_ThreadYield(void);
// Sleeps until ready(arg) holds (1) or about timeoutMs milliseconds have
// passed (0). Whatever ready reads is changed before GP2XSim_ThreadWake.
int GP2XSim_ThreadWaitUntil(int (*ready)(void *), void *arg, int timeoutMs);
// Wakes the threads sleeping in GP2XSim_ThreadWaitUntil to look again.
void GP2XSim_ThreadWake(void);

#ifdef __cplusplus
}
#endif

#endif
