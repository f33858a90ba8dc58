// Shared set-up of the display fuzz targets: the low-level API on the
// headless platform, and input bytes laid into video memory.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <cstdlib>
#include <cstring>

#include "platform_headless.h"
#include "zol_lowLevelWin.h"

// Video memory of a low-level API started once per process.
inline unsigned char *FuzzVideoMemory()
{
    static unsigned char *s_mem = nullptr;
    if (!s_mem) {
        unsetenv("ORVALITH_CAPTURE");
        unsetenv("ORVALITH_CLOCK");
        Headless_Reset();
        if (ZOL_InitLowLevelAPI("fuzz") != 0)
            abort();
        void *base = nullptr;
        ZOL_GetVideoBasePtr(&base);
        s_mem = (unsigned char *)base;
        memset(s_mem, 0, ZOL_VIDEO_MEM_SIZE);
    }
    return s_mem;
}

// Copies of the input at a fixed place and at the very end of video memory
// (so that offsets near the end are reached), cleared again afterwards.
struct FuzzPlacement {
    static const unsigned kAt = 0x100000;
    unsigned char *mem;
    size_t size;
    FuzzPlacement(unsigned char *m, const unsigned char *data, size_t n) : mem(m), size(n > 0x100000 ? 0x100000 : n)
    {
        if (size) {
            memcpy(mem + kAt, data, size);
            memcpy(mem + ZOL_VIDEO_MEM_SIZE - size, data, size);
        }
    }
    ~FuzzPlacement()
    {
        if (size) {
            memset(mem + kAt, 0, size);
            memset(mem + ZOL_VIDEO_MEM_SIZE - size, 0, size);
        }
    }
    // An offset chosen by the input: inside the first copy, inside the
    // second, or anywhere in (and past) video memory.
    unsigned Offset(unsigned pick, unsigned value) const
    {
        unsigned span = size ? (unsigned)size : 1;
        switch (pick & 3) {
        case 0:
            return kAt + value % span;
        case 1:
            return ZOL_VIDEO_MEM_SIZE - span + value % span;
        case 2:
            return value % ZOL_VIDEO_MEM_SIZE;
        default:
            return value;
        }
    }
};

#endif
