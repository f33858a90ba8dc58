// The simulated second core's thread on this machine.
#include <chrono>
#include <condition_variable>
#include <mutex>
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

namespace {
std::mutex s_wakeLock;
std::condition_variable s_wake;
} // namespace

int GP2XSim_ThreadWaitUntil(int (*ready)(void *), void *arg, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(s_wakeLock);
    return s_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ready(arg) != 0; }) ? 1 : 0;
}

void GP2XSim_ThreadWake(void)
{
    // Taking the lock orders the change the sleeper looks for before its
    // next look: a wake between its look and its sleep is not lost.
    { std::lock_guard<std::mutex> lock(s_wakeLock); }
    s_wake.notify_all();
}
