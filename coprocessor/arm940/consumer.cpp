// The second core's consumer loop: polls the command queue in the uncached
// part of the coprocessor memory, runs each command through the dispatcher
// shared with the desktop's thread, and publishes its writes before the done
// flag and the queue counters change. count changes only under the lock the
// main core takes too (zol_coproc_sync.h).
#include "zol_coproc_layout.h"

namespace {

unsigned *const kMem = (unsigned *)0x100000;           // coprocessor memory, as this core sees it
unsigned char *const kVideo = (unsigned char *)0x800000; // video memory

// Cleans and invalidates the whole data cache (4 segments of 64 lines) and
// drains the write buffer: what this core wrote reaches memory, and the next
// command reads its inputs afresh.
void FlushDataCache()
{
    for (unsigned seg = 0; seg < 4; seg++)
        for (unsigned line = 0; line < 64; line++)
            __asm__ volatile("mcr p15, 0, %0, c7, c14, 2" ::"r"(line << 26 | seg << 4) : "memory");
    __asm__ volatile("mcr p15, 0, %0, c7, c10, 4" ::"r"(0) : "memory");
}

} // namespace

// Publishing on this core: the surfaces lie in cached, write-buffered memory,
// the published words in the uncached region.
extern "C" void ZOL_CP_Publish(volatile unsigned *word, unsigned value)
{
    FlushDataCache();
    *word = value;
}

extern "C" unsigned ZOL_CP_Observe(volatile unsigned *word)
{
    const unsigned value = *word;
    __asm__ volatile("" ::: "memory");
    return value;
}

extern "C" void ZOL_Arm940T_Consumer(void)
{
    volatile unsigned *h = kMem + ZOL_CP_QUEUE_HEADER;
    volatile unsigned *lock = kMem + ZOL_CP_QUEUE_LOCK;
    for (;;) {
        while (ZOL_CP_Observe(&h[ZOL_CPQ_COUNT]) == 0) {
        }
        unsigned remaining;
        do {
            unsigned r = h[ZOL_CPQ_READ];
            const unsigned capacity = h[ZOL_CPQ_CAPACITY];
            if (capacity == 0 || capacity > ZOL_CP_QUEUE_CAPACITY)
                break;
            if (r >= capacity)
                r = 0;
            const volatile unsigned *array = (const volatile unsigned *)h[ZOL_CPQ_CONSUMER_ARRAY];
            const unsigned command = array[r];
            h[ZOL_CPQ_READ] = r + 1 >= capacity ? 0 : r + 1;
            FlushDataCache();
            // Publishing the done flag cleans the cache: the command's writes
            // are in memory before the counters move.
            ZOL_Arm940T_Main(command, kMem, kVideo);
            h[ZOL_CPQ_PROCESSED] = h[ZOL_CPQ_PROCESSED] + 1;
            remaining = ZOL_CP_ChangeCount(lock, &h[ZOL_CPQ_COUNT], -1);
        } while (remaining != 0);
    }
}
