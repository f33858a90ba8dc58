// Copying and filling whole 32-bit words, counted in words. Made for memory
// that is slow to reach (the handheld maps its video memory uncached, and
// every access there is a bus transfer): they are the word copy and fill of
// zol_basictools, which move eight words per load-multiple and
// store-multiple on the handheld.
#ifndef ZOL_WORDCOPY_H
#define ZOL_WORDCOPY_H

#include "zol_basictools.h"

// Copies n words from src to dst; the two blocks must not overlap.
static inline void ZOL_CopyWords(unsigned *dst, const unsigned *src, unsigned n)
{
    ZOL_MEMORY_XFER_32BIT_FUNC(src, dst, n * 4u);
}

// Sets n words from dst on to value.
static inline void ZOL_FillWords(unsigned *dst, unsigned value, unsigned n)
{
    ZOL_FAST_MEMSET(dst, value, n * 4u);
}

#endif
