// The simulated second core's thread on this machine.
#include <new>
#include <thread>

#include "zol_lowLevelGP2XSimThread.h"

struct GP2XSimThread {
    std::thread thread;
};

GP2XSimThread *GP2XSim_ThreadStart(void (*body)(void *), void *arg)
{
    GP2XSimThread *t = new (std::nothrow) GP2XSimThread;
    if (!t)
        return nullptr;
    try {
        t->thread = std::thread(body, arg);
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

void GP2XSim_ThreadJoin(GP2XSimThread *t)
{
    if (!t)
        return;
    t->thread.join();
    delete t;
}

void GP2XSim_ThreadYield(void) { std::this_thread::yield(); }
