// The channel to the second core, desktop half. The command queue (header and
// 1000-slot array) lies in the coprocessor memory where the handheld keeps it
// (zol_coproc_layout.h); a runner plays the second core (zol_dualcoreRunner.h)
// and runs the same dispatcher the handheld's second core runs.
//
// Ordering: the main thread is the only producer, the coprocessor thread the
// only consumer. A command word is written before count is raised (release),
// the consumer reads count with acquire before it takes the word; the consumer
// lowers count (release) only after the command and its done flag are written,
// so a main thread that sees count fall, or the done flag rise (acquire), also
// sees every write of the command. count changes only by atomic
// read-modify-writes.
#include <new>
#include <thread>

#include "zol_coproc_layout.h"
#include "zol_dualcoreRunner.h"

ZOL_DualCoreItemHdr *g_dualCoreItemHdr = 0;
unsigned *g_ulDualCoreMsg = 0;

static_assert(sizeof(ZOL_DualCoreItemHdr) == ZOL_CPQ_WORDS * 4, "the header is eight words");
static_assert(sizeof(std::atomic<unsigned>) == 4 && alignof(std::atomic<unsigned>) == 4,
              "the header words are plain words");

static inline unsigned NextSlot(unsigned i) { return i + 1 >= ZOL_CP_QUEUE_CAPACITY ? 0 : i + 1; }

void ZOL_DualCoreRunOne(unsigned *mem, unsigned char *video)
{
    ZOL_DualCoreItemHdr *hdr = (ZOL_DualCoreItemHdr *)(mem + ZOL_CP_QUEUE_HEADER);
    unsigned *array = mem + ZOL_CP_QUEUE_ARRAY;
    unsigned r = hdr->read.load(std::memory_order_relaxed);
    if (r >= ZOL_CP_QUEUE_CAPACITY)
        r = 0;
    ZOL_Arm940T_Main(array[r], mem, video);
    hdr->read.store(NextSlot(r), std::memory_order_relaxed);
    hdr->processed.store(hdr->processed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    hdr->count.fetch_sub(1, std::memory_order_acq_rel);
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
    return ZOL_CoreRunnerStart((unsigned *)g_pGP2X_DUALCORE_MEM, g_GP2X_VIDEO_BASE_PTR);
}

int ZOL_DualCoreStop(void)
{
    ZOL_CoreRunnerStop();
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
        if (!ZOL_CoreRunnerPresent())
            return ZOL_ERR_NOT_AVAILABLE;
        if (ZOL_CoreRunnerWaitsForMain())
            ZOL_CoreRunnerRunQueued(hdr);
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
    while (hdr->count.load(std::memory_order_acquire) != 0) {
        if (!ZOL_CoreRunnerPresent())
            return ZOL_ERR_NOT_AVAILABLE;
        if (ZOL_CoreRunnerWaitsForMain())
            ZOL_CoreRunnerRunQueued(hdr);
        else
            std::this_thread::yield();
    }
    return ZOL_OK;
}

int ZOL_DualCoreFrameEnd(void) { return ZOL_CoreRunnerWaitsForMain() ? ZOL_WaitArm940T() : ZOL_OK; }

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
