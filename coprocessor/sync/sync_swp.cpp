// The lock of the handheld's two cores, on the ARMv4T SWP instruction: one
// indivisible read and write of a word, a locked transfer on the bus when
// the word is not cached. Both cores keep the lock word, and the counts it
// guards, outside their data caches (the main core through its uncached
// mapping of the memory device, the second core in the uncached region of
// its protection unit), so every access here reaches memory, in program
// order on these in-order cores. No atomics library, no kernel helper.
#include "zol_coproc_sync.h"

namespace {

// Stores value into word and returns what it held, in one bus transfer.
inline unsigned Swap(volatile unsigned *word, unsigned value)
{
    unsigned old;
    __asm__ volatile("swp %0, %2, [%1]" : "=&r"(old) : "r"(word), "r"(value) : "memory");
    return old;
}

} // namespace

void ZOL_CP_Lock(volatile unsigned *word)
{
    // Retry with plain reads while the other side holds it: they do not
    // lock the bus against that side.
    while (Swap(word, 1) != 0)
        while (*word != 0) {
        }
}

void ZOL_CP_Unlock(volatile unsigned *word)
{
    __asm__ volatile("" ::: "memory");
    *word = 0;
}

unsigned ZOL_CP_ChangeCount(volatile unsigned *lock, volatile unsigned *count, int delta)
{
    ZOL_CP_Lock(lock);
    const unsigned n = *count + (unsigned)delta;
    *count = n;
    ZOL_CP_Unlock(lock);
    return n;
}
