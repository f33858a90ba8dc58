// The channel to the second core, desktop half. The command queue (header and
// 1000-slot array) lies in the coprocessor memory where the handheld keeps it
// (zol_coproc_layout.h); a thread plays the second core and runs the same
// dispatcher the handheld's second core runs.
//
// Ordering: the main thread is the only producer, the coprocessor thread the
// only consumer. A command word is written before count is raised (release),
// the consumer reads count with acquire before it takes the word; the consumer
// lowers count (release) only after the command and its done flag are written,
// so a main thread that sees count fall, or the done flag rise (acquire), also
// sees every write of the command. count changes only by atomic
// read-modify-writes.
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "zol_coproc_layout.h"
#include "zol_lowLevelWin.h"

ZOL_DualCoreItemHdr *g_dualCoreItemHdr = 0;
unsigned *g_ulDualCoreMsg = 0;
SDL_Thread *g_ThreadId = 0;

static_assert(sizeof(ZOL_DualCoreItemHdr) == ZOL_CPQ_WORDS * 4, "the header is eight words");
static_assert(sizeof(std::atomic<unsigned>) == 4 && alignof(std::atomic<unsigned>) == 4,
              "the header words are plain words");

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

inline unsigned NextSlot(unsigned i) { return i + 1 >= ZOL_CP_QUEUE_CAPACITY ? 0 : i + 1; }

} // namespace

// Takes the next command off the queue and carries it out.
static void RunOne(const CoprocContext &ctx, ZOL_DualCoreItemHdr *hdr, unsigned *array)
{
    unsigned r = hdr->read.load(std::memory_order_relaxed);
    if (r >= ZOL_CP_QUEUE_CAPACITY)
        r = 0;
    ZOL_Arm940T_Main(array[r], ctx.mem, ctx.video);
    hdr->read.store(NextSlot(r), std::memory_order_relaxed);
    hdr->processed.store(hdr->processed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    hdr->count.fetch_sub(1, std::memory_order_acq_rel);
}

// The thread that plays the second core: polls the queue every 2 ms, runs one
// command at a time and rests 5 ms after each (on the virtual clock: see
// above). It leaves between commands when asked to stop, so a command is
// never cut off half written.
static int Arm940Thread(void *arg)
{
    const CoprocContext ctx = *(const CoprocContext *)arg;
    ZOL_DualCoreItemHdr *hdr = (ZOL_DualCoreItemHdr *)(ctx.mem + ZOL_CP_QUEUE_HEADER);
    unsigned *array = ctx.mem + ZOL_CP_QUEUE_ARRAY;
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
            RunOne(ctx, hdr, array);
            continue;
        }
        if (hdr->count.load(std::memory_order_acquire) == 0) {
            SDL_Delay(s_ulPollMs.load(std::memory_order_relaxed));
            continue;
        }
        RunOne(ctx, hdr, array);
        if (!s_bStopThread.load(std::memory_order_acquire))
            SDL_Delay(s_ulRestMs.load(std::memory_order_relaxed));
    }
    s_nThreadsRunning.fetch_sub(1);
    return 0;
}

// Virtual clock: lets the thread carry out everything queued and waits until
// it has. 2 when commands are pending but no thread runs to take them.
static int RunQueued(ZOL_DualCoreItemHdr *hdr)
{
    if (hdr->count.load(std::memory_order_acquire) == 0)
        return ZOL_OK;
    if (!g_ThreadId)
        return ZOL_ERR_NOT_AVAILABLE;
    {
        std::lock_guard<std::mutex> lock(s_wakeLock);
        s_bRunQueued = true;
    }
    s_wake.notify_all();
    while (hdr->count.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    std::lock_guard<std::mutex> lock(s_wakeLock);
    s_bRunQueued = false;
    return ZOL_OK;
}

void ZOL_DualCoreResetChannel(void)
{
    ZOL_DualCoreStop();
    g_dualCoreItemHdr = 0;
    g_ulDualCoreMsg = 0;
    if (!g_pGP2X_DUALCORE_MEM)
        return;
    unsigned *mem = (unsigned *)g_pGP2X_DUALCORE_MEM;
    g_ulDualCoreMsg = mem + ZOL_CP_QUEUE_ARRAY;
    for (unsigned i = 0; i < ZOL_CP_QUEUE_CAPACITY; i++)
        g_ulDualCoreMsg[i] = 0;
    ZOL_DualCoreItemHdr *hdr = new (mem + ZOL_CP_QUEUE_HEADER) ZOL_DualCoreItemHdr;
    hdr->write.store(0);
    hdr->read.store(0);
    hdr->count.store(0);
    hdr->capacity.store(ZOL_CP_QUEUE_CAPACITY);
    hdr->sent.store(0);
    hdr->processed.store(0);
    // Both sides see the block at the same place here: the array's byte offset in it.
    hdr->producerArray.store(ZOL_CP_QUEUE_ARRAY * 4);
    hdr->consumerArray.store(ZOL_CP_QUEUE_ARRAY * 4);
    g_dualCoreItemHdr = hdr;
}

int ZOL_DualCoreStart(const void *, unsigned)
{
    if (!g_dualCoreItemHdr || !g_GP2X_VIDEO_BASE_PTR)
        return ZOL_ERR_INIT;
    ZOL_DualCoreStop();
    s_context.mem = (unsigned *)g_pGP2X_DUALCORE_MEM;
    s_context.video = g_GP2X_VIDEO_BASE_PTR;
    s_bStopThread.store(0, std::memory_order_release);
    g_ThreadId = SDL_CreateThread(Arm940Thread, &s_context);
    return g_ThreadId ? ZOL_OK : ZOL_ERR_INIT;
}

int ZOL_DualCoreStop(void)
{
    if (g_ThreadId) {
        {
            std::lock_guard<std::mutex> lock(s_wakeLock);
            s_bStopThread.store(1, std::memory_order_release);
        }
        s_wake.notify_all();
        SDL_WaitThread(g_ThreadId, 0);
        g_ThreadId = 0;
    }
    return ZOL_OK;
}

int ZOL_DualCorePause(int) { return ZOL_ERR_NOT_AVAILABLE; }

// Waits while the queue is full. Without a coprocessor thread nothing would
// ever empty it: then the command is refused (2) instead of waiting forever.
int ZOL_DualCoreSendCmd(unsigned command)
{
    ZOL_DualCoreItemHdr *hdr = g_dualCoreItemHdr;
    if (!hdr)
        return ZOL_ERR_INIT;
    while (hdr->count.load(std::memory_order_acquire) >= ZOL_CP_QUEUE_CAPACITY) {
        if (!g_ThreadId)
            return ZOL_ERR_NOT_AVAILABLE;
        if (s_bVirtualClock.load(std::memory_order_relaxed))
            RunQueued(hdr);
        else
            std::this_thread::yield();
    }
    unsigned w = hdr->write.load(std::memory_order_relaxed);
    if (w >= ZOL_CP_QUEUE_CAPACITY)
        w = 0;
    g_ulDualCoreMsg[w] = command;
    hdr->write.store(NextSlot(w), std::memory_order_relaxed);
    hdr->sent.store(hdr->sent.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    hdr->count.fetch_add(1, std::memory_order_acq_rel);
    return ZOL_OK;
}

// Waits until every command sent has finished; returns 2 at once when
// commands are pending but no coprocessor thread runs to finish them.
int ZOL_WaitArm940T(void)
{
    ZOL_DualCoreItemHdr *hdr = g_dualCoreItemHdr;
    if (!hdr)
        return ZOL_OK;
    if (s_bVirtualClock.load(std::memory_order_relaxed))
        return RunQueued(hdr);
    while (hdr->count.load(std::memory_order_acquire) != 0) {
        if (!g_ThreadId)
            return ZOL_ERR_NOT_AVAILABLE;
        std::this_thread::yield();
    }
    return ZOL_OK;
}

int ZOL_DualCoreGetSendCmdCount(unsigned *count)
{
    if (!count)
        return ZOL_ERR_BAD_ARGUMENT;
    *count = g_dualCoreItemHdr ? g_dualCoreItemHdr->sent.load(std::memory_order_relaxed) : 0;
    return ZOL_OK;
}

int ZOL_DualCoreGetCmdProcessedCount(unsigned *count)
{
    if (!count)
        return ZOL_ERR_BAD_ARGUMENT;
    *count = g_dualCoreItemHdr ? g_dualCoreItemHdr->processed.load(std::memory_order_acquire) : 0;
    return ZOL_OK;
}

int ZOL_GetDualCoreMemPtr(void **mem)
{
    if (!mem)
        return ZOL_ERR_BAD_ARGUMENT;
    *mem = g_pGP2X_DUALCORE_MEM;
    return g_pGP2X_DUALCORE_MEM ? ZOL_OK : ZOL_ERR_INIT;
}

int ZOL_DualCoreThreadsRunning(void) { return s_nThreadsRunning.load(); }

void ZOL_DualCoreSetPacing(unsigned pollMs, unsigned restMs)
{
    s_ulPollMs.store(pollMs);
    s_ulRestMs.store(restMs);
}

void ZOL_DualCoreSetVirtualClock(int on) { s_bVirtualClock.store(on ? 1 : 0); }
