// Publishing and observing shared words on the handheld's main core. It
// reaches the coprocessor memory and video memory through mappings of the
// memory device that the kernel makes uncached and unbuffered (they lie
// beyond the memory it manages), so its loads and stores reach memory in
// program order; only the compiler has to keep that order. User mode has no
// cache or write-buffer operations to add.
#include "zol_coproc_sync.h"

void ZOL_CP_Publish(volatile unsigned *word, unsigned value)
{
    __asm__ volatile("" ::: "memory");
    *word = value;
}

unsigned ZOL_CP_Observe(volatile unsigned *word)
{
    const unsigned value = *word;
    __asm__ volatile("" ::: "memory");
    return value;
}
