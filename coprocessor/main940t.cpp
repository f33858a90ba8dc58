// The program of the second core: the command dispatcher and the
// light-surface command. Freestanding: no library, no operating system, no
// state of its own; everything comes through the coprocessor memory and the
// video memory handed in. The desktop's coprocessor thread calls it, and the
// handheld's bare-metal second-core program is built from this same file.
#include "zol_coproc_layout.h"

// Light positions further out than this are off any surface (at most 4096 a
// side); skipping them keeps the sums below from overflowing.
#define LIGHT_POS_LIMIT 0x10000

void DrawLightSurface940(unsigned *cpMem, unsigned char *video)
{
    const unsigned a = cpMem[ZOL_CP_SURF_WIDTH];
    const unsigned b = cpMem[ZOL_CP_SURF_HEIGHT];
    unsigned c = cpMem[ZOL_CP_IMAGE_SIZE];
    const unsigned e = cpMem[ZOL_CP_SURF_SELECT] != 0;
    if (c > ZOL_CP_MAX_IMAGE_SIZE)
        c = ZOL_CP_MAX_IMAGE_SIZE;
    // The surface must fit in its room of video memory (no division: the
    // second core has no divide instruction).
    if (a == 0 || b == 0 || c == 0 || a > 4096 || b > 4096 || a * b > ZOL_CP_SURFACE_BYTES / 4)
        return;
    const int w = (int)a, h = (int)b, size = (int)c;

    unsigned *surface = (unsigned *)(video + (e ? ZOL_CP_SURFACE1 : ZOL_CP_SURFACE0));
    const unsigned *runStart = cpMem + ZOL_CP_RUN_START;
    const unsigned *runLength = cpMem + ZOL_CP_RUN_LENGTH;

    for (unsigned i = 0; i < cpMem[ZOL_CP_LIGHT_COUNT] && i < ZOL_CP_MAX_LIGHTS; i++) {
        const int x = (int)cpMem[ZOL_CP_SLOTS_X(e) + i];
        const int y = (int)cpMem[ZOL_CP_SLOTS_Y(e) + i];
        const unsigned type = cpMem[ZOL_CP_SLOTS_TYPE(e) + i];
        if (x < -LIGHT_POS_LIMIT || x > LIGHT_POS_LIMIT || y < -LIGHT_POS_LIMIT || y > LIGHT_POS_LIMIT)
            continue;
        const unsigned *image = (const unsigned *)(video + (type ? ZOL_CP_IMAGE1 : ZOL_CP_IMAGE0));

        // Clip the image square to the surface.
        int left = x - (size >> 1), top = y - (size >> 1);
        const int skipCols = left < 0 ? -left : 0;
        const int skipRows = top < 0 ? -top : 0;
        int cols = size - skipCols;
        if (left < 0)
            left = 0;
        if (left + cols > w)
            cols = w - left;
        if (top < 0)
            top = 0;
        const int rows = top + size - skipRows > h ? h - top : size - skipRows;
        if (cols <= 0 || rows <= 0)
            continue;

        // Add each image row's run of non-transparent pixels.
        for (int j = 0; j < rows; j++) {
            const int r = j + skipRows;
            unsigned st = runStart[r], len = runLength[r];
            if (st > c)
                st = c;
            if (len > c - st)
                len = c - st;
            int s = (int)st - skipCols;
            const int l = s + (int)len;
            if (s < 0)
                s = 0;
            const int k = (cols < l ? cols : l) - s;
            if (k <= 0)
                continue;
            unsigned *dst = surface + (top + j) * w + left + s;
            const unsigned *src = image + r * size + skipCols + s;
            for (int m = 0; m < k; m++)
                dst[m] += src[m];
        }
    }
}

void ZOL_Arm940T_Main(unsigned command, unsigned *cpMem, unsigned char *video)
{
    if (command == ZOL_CP_CMD_LIGHT_SURFACE)
        DrawLightSurface940(cpMem, video);
    ZOL_CP_SetDone(cpMem, 1);
}
