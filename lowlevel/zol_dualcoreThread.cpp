// The desktop program's second core: a thread that takes the commands off the
// queue and runs the same dispatcher the handheld's second core runs.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "zol_coproc_layout.h"
#include "zol_dualcoreRunner.h"

SDL_Thread *g_ThreadId = 0;

namespace {

// What the coprocessor thread works on, fixed when it starts.
struct CoprocContext {
    unsigned *mem;
    unsigned char *video;
};
CoprocContext s_context = {0, 0};
std::atomic<int> s_bStopThread(0);
std::atomic<int> s_nThreadsRunning(0);
// Poll interval and rest after a command, in milliseconds.
std::atomic<unsigned> s_ulPollMs(2), s_ulRestMs(5);
// On the virtual clock the thread does not poll: it sleeps until the main
// thread waits for the queue (at the end of every frame, in ZOL_WaitArm940T
// or on a full queue), then carries out everything queued at once. So the
// commands of a frame are done by the frame's end, never earlier or later,
// however fast the thread happens to run.
std::atomic<int> s_bVirtualClock(0);
std::mutex s_wakeLock;
std::condition_variable s_wake;
bool s_bRunQueued = false; // under s_wakeLock: the main thread waits for the queue to empty

} // namespace

// The thread that plays the second core: polls the queue every 2 ms, runs one
// command at a time and rests 5 ms after each (on the virtual clock: see
// above). It leaves between commands when asked to stop, so a command is
// never cut off half written.
static int Arm940Thread(void *arg)
{
    const CoprocContext ctx = *(const CoprocContext *)arg;
    ZOL_DualCoreItemHdr *hdr = (ZOL_DualCoreItemHdr *)(ctx.mem + ZOL_CP_QUEUE_HEADER);
    s_nThreadsRunning.fetch_add(1);
    while (!s_bStopThread.load(std::memory_order_acquire)) {
        if (s_bVirtualClock.load(std::memory_order_relaxed)) {
            std::unique_lock<std::mutex> lock(s_wakeLock);
            s_wake.wait(lock, [hdr] {
                return s_bStopThread.load(std::memory_order_acquire) ||
                       (s_bRunQueued && hdr->count.load(std::memory_order_acquire) != 0);
            });
            if (s_bStopThread.load(std::memory_order_acquire))
                break;
            lock.unlock();
            ZOL_DualCoreRunOne(ctx.mem, ctx.video);
            continue;
        }
        if (hdr->count.load(std::memory_order_acquire) == 0) {
            SDL_Delay(s_ulPollMs.load(std::memory_order_relaxed));
            continue;
        }
        ZOL_DualCoreRunOne(ctx.mem, ctx.video);
        if (!s_bStopThread.load(std::memory_order_acquire))
            SDL_Delay(s_ulRestMs.load(std::memory_order_relaxed));
    }
    s_nThreadsRunning.fetch_sub(1);
    return 0;
}

// Lets the thread carry out everything queued and waits until it has.
void ZOL_CoreRunnerRunQueued(ZOL_DualCoreItemHdr *hdr)
{
    if (hdr->count.load(std::memory_order_acquire) == 0 || !g_ThreadId)
        return;
    {
        std::lock_guard<std::mutex> lock(s_wakeLock);
        s_bRunQueued = true;
    }
    s_wake.notify_all();
    while (hdr->count.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    std::lock_guard<std::mutex> lock(s_wakeLock);
    s_bRunQueued = false;
}

int ZOL_CoreRunnerStart(unsigned *mem, unsigned char *video)
{
    ZOL_CoreRunnerStop();
    s_context.mem = mem;
    s_context.video = video;
    s_bStopThread.store(0, std::memory_order_release);
    g_ThreadId = SDL_CreateThread(Arm940Thread, &s_context);
    return g_ThreadId ? ZOL_OK : ZOL_ERR_INIT;
}

void ZOL_CoreRunnerStop(void)
{
    if (!g_ThreadId)
        return;
    {
        std::lock_guard<std::mutex> lock(s_wakeLock);
        s_bStopThread.store(1, std::memory_order_release);
    }
    s_wake.notify_all();
    SDL_WaitThread(g_ThreadId, 0);
    g_ThreadId = 0;
}

bool ZOL_CoreRunnerPresent(void) { return g_ThreadId != 0; }
bool ZOL_CoreRunnerWaitsForMain(void) { return s_bVirtualClock.load(std::memory_order_relaxed) != 0; }

int ZOL_DualCoreThreadsRunning(void) { return s_nThreadsRunning.load(); }

void ZOL_DualCoreSetPacing(unsigned pollMs, unsigned restMs)
{
    s_ulPollMs.store(pollMs);
    s_ulRestMs.store(restMs);
}

void ZOL_DualCoreSetVirtualClock(int on) { s_bVirtualClock.store(on ? 1 : 0); }
