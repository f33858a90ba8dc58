// The program of the second core: the command dispatcher and the
// light-surface command. Freestanding: no library, no operating system, no
// state of its own; everything comes through the coprocessor memory and the
// video memory handed in. The desktop's coprocessor thread calls it, and the
// handheld's bare-metal second-core program is built from this same file.
#include "zol_coproc_layout.h"

// Light positions further out than this are off any surface (at most 4096 a
// side); skipping them keeps the sums below from overflowing.
#define LIGHT_POS_LIMIT 0x10000

// One light's image square clipped to the surface.
struct LightClip {
    const unsigned *image;
    int left, top;          // first surface column and row covered
    int cols, rows;         // columns and rows covered
    int skipCols, skipRows; // image columns and rows left of and above the surface
};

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

    // Clip every light's image square to the surface.
    LightClip lights[ZOL_CP_MAX_LIGHTS];
    int count = 0, firstRow = h, endRow = 0;
    for (unsigned i = 0; i < cpMem[ZOL_CP_LIGHT_COUNT] && i < ZOL_CP_MAX_LIGHTS; i++) {
        const int x = (int)cpMem[ZOL_CP_SLOTS_X(e) + i];
        const int y = (int)cpMem[ZOL_CP_SLOTS_Y(e) + i];
        const unsigned type = cpMem[ZOL_CP_SLOTS_TYPE(e) + i];
        if (x < -LIGHT_POS_LIMIT || x > LIGHT_POS_LIMIT || y < -LIGHT_POS_LIMIT || y > LIGHT_POS_LIMIT)
            continue;
        LightClip &l = lights[count];
        l.image = (const unsigned *)(video + (type ? ZOL_CP_IMAGE1 : ZOL_CP_IMAGE0));
        int left = x - (size >> 1), top = y - (size >> 1);
        l.skipCols = left < 0 ? -left : 0;
        l.skipRows = top < 0 ? -top : 0;
        l.cols = size - l.skipCols;
        if (left < 0)
            left = 0;
        if (left + l.cols > w)
            l.cols = w - left;
        if (top < 0)
            top = 0;
        l.rows = top + size - l.skipRows > h ? h - top : size - l.skipRows;
        l.left = left;
        l.top = top;
        if (l.cols <= 0 || l.rows <= 0)
            continue;
        if (top < firstRow)
            firstRow = top;
        if (top + l.rows > endRow)
            endRow = top + l.rows;
        count++;
    }

    // Surface row by surface row, every light adds its image row's run of
    // non-transparent pixels: the row stays in the data cache meanwhile.
    for (int row = firstRow; row < endRow; row++) {
        unsigned *line = surface + row * w;
        for (int i = 0; i < count; i++) {
            const LightClip &l = lights[i];
            const int j = row - l.top;
            if (j < 0 || j >= l.rows)
                continue;
            const int r = j + l.skipRows;
            unsigned st = runStart[r], len = runLength[r];
            if (st > c)
                st = c;
            if (len > c - st)
                len = c - st;
            int s = (int)st - l.skipCols;
            const int end = s + (int)len;
            if (s < 0)
                s = 0;
            const int k = (l.cols < end ? l.cols : end) - s;
            if (k <= 0)
                continue;
            // Four words a step: the loads come as load-multiples and
            // their results are used a few instructions later.
            unsigned *d = line + l.left + s;
            const unsigned *p = l.image + r * size + l.skipCols + s;
            for (int n = k >> 2; n > 0; n--, d += 4, p += 4) {
                const unsigned s0 = p[0], s1 = p[1], s2 = p[2], s3 = p[3];
                const unsigned d0 = d[0], d1 = d[1], d2 = d[2], d3 = d[3];
                d[0] = d0 + s0;
                d[1] = d1 + s1;
                d[2] = d2 + s2;
                d[3] = d3 + s3;
            }
            for (int n = k & 3; n > 0; n--)
                *d++ += *p++;
        }
    }
}

void ZOL_Arm940T_Main(unsigned command, unsigned *cpMem, unsigned char *video)
{
    if (command == ZOL_CP_CMD_LIGHT_SURFACE)
        DrawLightSurface940(cpMem, video);
    ZOL_CP_SetDone(cpMem, 1);
}
