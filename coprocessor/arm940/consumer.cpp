// The second core's consumer loop: polls the command queue in the uncached
// part of the coprocessor memory, runs each command through the dispatcher
// shared with the desktop's thread, and publishes its writes before the done
// flag and the processed count change. It writes no word the main core
// writes (the queue protocol in zol_coproc_layout.h).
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
    for (;;) {
        while (ZOL_CP_QueueCount(h) == 0) {
        }
        unsigned remaining;
        do {
            const volatile unsigned *array = (const volatile unsigned *)h[ZOL_CPQ_CONSUMER_ARRAY];
            unsigned command;
            if (!ZOL_CP_QueueTake(h, array, &command))
                break;
            FlushDataCache();
            // Publishing the done flag cleans the cache: the command's writes
            // are in memory before processed moves on.
            ZOL_Arm940T_Main(command, kMem, kVideo);
            remaining = ZOL_CP_QueueFinish(h);
        } while (remaining != 0);
    }
}
