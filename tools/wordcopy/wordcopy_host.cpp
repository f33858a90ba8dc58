// Word copies and fills in portable C++ (desktop, tests, browser).
#include "zol_basictools.h"

// Three loops move whole 32-bit words only (bytes >> 2, so a 7-byte request touches one word). The
// may_alias word type lets them access buffers of any declared type.
typedef unsigned __attribute__((may_alias)) ZOL_Word;

void ZOL_MEMORY_XFER_32BIT_FUNC(const void *source, void *destination, unsigned bytes)
{
    const ZOL_Word *s = (const ZOL_Word *)source;
    ZOL_Word *d = (ZOL_Word *)destination;
    for (unsigned n = bytes >> 2; n; n--)
        *d++ = *s++;
}

void ZOL_FAST_MEMSET(void *destination, unsigned value, unsigned bytes)
{
    ZOL_Word *d = (ZOL_Word *)destination;
    for (unsigned n = bytes >> 2; n; n--)
        *d++ = value;
}

void ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(void *source, void *destination, unsigned bytes, unsigned value)
{
    ZOL_Word *s = (ZOL_Word *)source;
    ZOL_Word *d = (ZOL_Word *)destination;
    // Each word is copied out before its source slot is overwritten with value.
    for (unsigned n = bytes >> 2; n; n--) {
        *d++ = *s;
        *s++ = value;
    }
}
