// Demo part: light and shadow (66 s to 106 s).
//
// Glow phase (up to 13333 ms): six petal-shaped light images drift and are
// summed by the second core into one of two accumulation surfaces while the
// main core converts the other; the window slides in, pulses and collapses.
// Shadow phase: six point lights circle on two orbits, each glow cut off in
// the direction of every other light, drawn by the main core; the window
// reopens and slides out at the end. Pictures are built in packed light
// colour (three 10-bit channels, blue 20..29, green 10..19, red 0..9) and
// converted to 24-bit frames with saturation.
#include "dp_lightShadow.h"

#include <string.h>

#include "zol_basictools.h"
#include "zol_coproc_layout.h"
#include "zol_lowlevel.h"
#include "zol_wordcopy.h"

int g_bLightShadowFirstPaint = 0;
int g_lightObj[6][4];
int g_ObjX[6], g_ObjY[6];
unsigned g_LightRayLimit[6][256];

static const int SURF_W = 256, SURF_H = 180;
static const unsigned SURF_WORDS = 256 * 180;
static const int LIGHTS = 6;
static const unsigned GLOW_END = 13333;

static unsigned *CoprocMem(void)
{
    void *p = 0;
    return ZOL_GetDualCoreMemPtr(&p) == 0 ? (unsigned *)p : 0;
}

static unsigned char *VideoMem(void)
{
    void *p = 0;
    ZOL_GetVideoBasePtr(&p);
    return (unsigned char *)p;
}

static unsigned *Surface(unsigned char *video, unsigned select)
{
    return (unsigned *)(video + (select ? ZOL_CP_SURFACE1 : ZOL_CP_SURFACE0));
}

// ---- Background rows ---------------------------------------------------------------------
static inline int Tri(int n)
{
    const int m = n & 511;
    return m <= 255 ? m : 511 - m;
}

void LightShadowRowColours(unsigned t, unsigned d, int H, unsigned *rows)
{
    const int ti = (int)t, di = (int)d;
    if (ti < 1000 || ti > di - 1000) {
        unsigned blue, green;
        if (ti < 1000) {
            blue = ti * 127 / 1000;
            green = ti * 63 / 1000;
        } else {
            int k = di - ti;
            if (k < 0)
                k = 0;
            blue = 127 - (127 * (1000 - k)) / 1000;
            green = 63 - (63 * (1000 - k)) / 1000;
        }
        for (int i = 0; i < H; i++)
            rows[i] = blue | green << 8;
        return;
    }
    if (t % 16000 >= 8000) {
        const int u = (int)(t % 16000) - 8000;
        int v = _intcos(207, u, 8000) + 127;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        const int D = 255 - v;
        for (int i = 0; i < H; i++) {
            const unsigned red = (unsigned)(Tri(i + ti / 3) * D) >> 8;
            const unsigned green = (unsigned)(Tri(ti / 5 + 2 * i) * D + v * 63) >> 8;
            const unsigned blue = (unsigned)(v * 127 + Tri(i + ti / 4) * D) >> 8;
            rows[i] = blue | green << 8 | red << 16;
        }
        return;
    }
    for (int i = 0; i < H; i++)
        rows[i] = 0x3F7F;
}

// ---- Window schedule -----------------------------------------------------------------------
void LightShadowWindow(unsigned t, int W, int *x, int *h)
{
    const int C = (W + 10) >> 1;
    const int shift = W == 360 ? 20 : 0;
    const int ti = (int)t;
    if (t <= GLOW_END) {
        *x = (ti < 2500 ? C + _intcos(C, ti, 5000) + 20 : 20) + shift;
        if (ti < 9000)
            *h = 180;
        else if (ti <= 12332) {
            const int A = ti * 40 / 13333;
            *h = _intcos(A, ti - 9000, 1111) - A + 180;
        } else
            *h = _intcos(90, ti - 12333, 2000) + 90;
    } else {
        *x = (ti > 37500 ? _intcos(C, ti - 37500, 5000) - C + 20 : 20) + shift;
        *h = ti < 14333 ? _intcos(90, ti - 12333, 2000) + 90 : 180;
    }
}

// ---- Glow phase ------------------------------------------------------------------------------
void ComputeGlowLights(int t)
{
    for (int l = 0; l < LIGHTS; l++) {
        const int p = t + 800 * l;
        g_lightObj[l][0] = _intcos(80, p, 7000) + 128;
        g_lightObj[l][1] = _intsin(40, p, 3500) + 90;
        g_lightObj[l][2] = l >= 4 ? 1 : 0;
        g_lightObj[l][3] = 0;
    }
}

static void StoreGlowSlots(unsigned *cp, unsigned select)
{
    for (int l = 0; l < LIGHTS; l++) {
        cp[ZOL_CP_SLOTS_X(select) + l] = (unsigned)g_lightObj[l][0];
        cp[ZOL_CP_SLOTS_Y(select) + l] = (unsigned)g_lightObj[l][1];
        cp[ZOL_CP_SLOTS_TYPE(select) + l] = (unsigned)g_lightObj[l][2];
    }
}

// ---- Shadow phase ------------------------------------------------------------------------------
void ComputeObjXY(int t)
{
    const int c = _intcos(50, t, 15000), e = _intsin(20, t, 15000);
    for (int i = 0; i < 2; i++) {
        const int g = 950 * i - t;
        g_ObjX[i] = _intsin(_intcos(4, t, 3800) + 12, g, 1900) - c;
        g_ObjY[i] = _intcos(_intcos(4, t, 4000) + 12, g, 1900) - e;
    }
    const int r = _intcos(8, t, 12000) + 38;
    const int spread = _intsin(2400, t, 8000) + 2900;
    for (int i = 2; i < LIGHTS; i++) {
        const int q = t + ((i - 2) * spread) / 4;
        g_ObjX[i] = _intsin(r, q, 4500) - c;
        g_ObjY[i] = _intcos(r, q, 4500) - e;
    }
}

static inline int PatSize(int k) { return k < 2 ? LS_BIG_PAT : LS_SMALL_PAT; }

static void LimitWindow(unsigned *limits, int start, int width, unsigned limit)
{
    for (int k = 0; k < width; k++) {
        unsigned &e = limits[(start + k) & 255];
        if (limit < e)
            e = limit;
    }
}

void ComputeRayLimitOld(void)
{
    for (int i = 0; i < LIGHTS; i++)
        for (int a = 0; a < 256; a++)
            g_LightRayLimit[i][a] = 255;
    for (int i = 1; i < LIGHTS; i++)
        for (int j = 0; j < i; j++) {
            const int dx = g_ObjX[i] - g_ObjX[j], dy = g_ObjY[i] - g_ObjY[j];
            const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            if (ax == 0 && ay == 0)
                continue; // two lights in one place: no direction to cut
            const unsigned m = ay < ax ? (unsigned)ax * g_ulSqrTbl[ay * 255 / ax]
                                       : (unsigned)ay * g_ulSqrTbl[ax * 255 / ay];
            const int dist = m > 0xFFFF ? (int)(m >> 16) : 1;
            int r;
            if (ax < ay) {
                r = g_ucACos[(dx * 127 / dist + 127) & 255] & 255;
                if (dy < 0)
                    r = 255 - r;
            } else {
                r = g_ucASin[(dy * 127 / dist + 127) & 255] & 255;
                if (dx > 0)
                    r = (127 - r) & 255;
            }
            const int ni = PatSize(i), nj = PatSize(j);
            const unsigned Li = dist < ni ? (unsigned)(dist * 255 / (ni / 2)) : 255;
            const unsigned Lj = dist < nj ? (unsigned)(dist * 255 / (nj / 2)) : 255;
            if (j < 2)
                LimitWindow(g_LightRayLimit[i], r - 7, 14, Li);
            else
                LimitWindow(g_LightRayLimit[i], r - 5, 10, Li);
            if (i < 2)
                LimitWindow(g_LightRayLimit[j], r + 128 - 7, 14, Lj);
            else
                LimitWindow(g_LightRayLimit[j], r + 128 - 5, 10, Lj);
        }
}

// Per light-pattern row, the first column and the end of its ring (words
// outside hold 0 and add nothing): worked out from the patterns on first use.
static short s_nBigRun[LS_BIG_PAT][2], s_nSmallRun[LS_SMALL_PAT][2];
static int s_bPatternRuns = 0;

static void FindRuns(const unsigned *pat, int n, short (*run)[2])
{
    for (int r = 0; r < n; r++) {
        int first = 0, end = n;
        while (first < n && pat[r * n + first] == 0)
            first++;
        while (end > first && pat[r * n + end - 1] == 0)
            end--;
        run[r][0] = (short)first;
        run[r][1] = (short)end;
    }
}

static void MakePatternRuns(void)
{
    if (s_bPatternRuns)
        return;
    FindRuns(g_BigLightPat, LS_BIG_PAT, s_nBigRun);
    FindRuns(g_SmallLightPat, LS_SMALL_PAT, s_nSmallRun);
    s_bPatternRuns = 1;
}

// Adds the glow of the six lights to surface row y (width words at line).
// Pictures are worked out row by row: a row stays in the data cache while
// every light adds to it.
static void AddLightsToRow(unsigned *line, int y, int width, int height)
{
    if (y < 0 || y >= height)
        return;
    for (int i = 0; i < LIGHTS; i++) {
        const int n = PatSize(i);
        const int x0 = g_ObjX[i] - n / 2 + width / 2, y0 = g_ObjY[i] - n / 2 + height / 2;
        if (!(-n < x0 && x0 < width && -n < y0 && y0 < height))
            continue;
        const int r = y - y0;
        if (r < 0 || r >= n)
            continue;
        const short *run = i < 2 ? s_nBigRun[r] : s_nSmallRun[r];
        int c0 = x0 < 0 ? -x0 : 0, c1 = x0 + n > width ? width - x0 : n;
        if (c0 < run[0])
            c0 = run[0];
        if (c1 > run[1])
            c1 = run[1];
        if (c1 <= c0)
            continue;
        const unsigned *src = (i < 2 ? g_BigLightPat : g_SmallLightPat) + r * n + c0;
        const unsigned *cast = i < 2 ? g_dwBigLightCast : g_dwSmallLightCast;
        const unsigned *limit = g_LightRayLimit[i];
        unsigned *dst = line + x0 + c0;
        for (int k = 0; k < c1 - c0; k++) {
            const unsigned w = src[k];
            const unsigned q = w >> 8;
            if (q != 0 && q < limit[w & 255])
                dst[k] += cast[q];
        }
    }
}

void RenderLightObjects(unsigned *surface, int width, int height)
{
    MakePatternRuns();
    for (int y = 0; y < height; y++)
        AddLightsToRow(surface + y * width, y, width, height);
}

// Row r of a size x size marker with its top-left at (x0, y0), onto the surface row holding it.
static void DrawMarkerRow(unsigned *line, int width, const unsigned char *bmp, int size, int x0, int r)
{
    for (int c = 0; c < size; c++) {
        const int x = x0 + c;
        const unsigned char *p = bmp + (r * size + c) * 3;
        if (x < 0 || x >= width || (p[0] == 255 && p[1] == 0 && p[2] == 255))
            continue;
        line[x] = (unsigned)p[0] << 21 | (unsigned)p[1] << 11 | (unsigned)p[2] << 1;
    }
}

// The markers' pixels on surface row y, light 0 first.
static void DrawMarkersOnRow(unsigned *line, int y, int width, int height)
{
    if (y < 0 || y >= height)
        return;
    for (int i = 0; i < LIGHTS; i++) {
        const int size = i < 2 ? 17 : 11;
        const int x0 = g_ObjX[i] + (i < 2 ? 120 : 123), y0 = g_ObjY[i] + (i < 2 ? 82 : 85);
        if (y >= y0 && y < y0 + size)
            DrawMarkerRow(line, width, i < 2 ? BMP_LIGHTCAP2 : BMP_LIGHTCAP1, size, x0, y - y0);
    }
}

void RenderLightMarkers(unsigned *surface, int width, int height)
{
    for (int y = 0; y < height; y++)
        DrawMarkersOnRow(surface + y * width, y, width, height);
}

// ---- Conversion to the frame ------------------------------------------------------------------
// Frame rows are put together in cached memory and written to the frame once,
// in whole words: the frames lie in video memory, which the handheld reaches
// uncached.
static const int MAX_FRAME_W = 720;
static unsigned s_ulFrameLine[MAX_FRAME_W * 3 / 4];
static unsigned s_ulSurfaceLine[256];

// n pixels of one colour (blue bits 0..7, green 8..15, red 16..23); four
// pixels at a time as three words once the line position is word aligned.
static inline unsigned char *PutColour(unsigned char *p, unsigned colour, int n)
{
    const unsigned char b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
    for (; n > 0 && ((size_t)p & 3) != 0; n--, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    if (n >= 4) {
        // Little-endian words of the byte run b g r b | g r b g | r b g r.
        const unsigned w0 = b | g << 8 | r << 16 | (unsigned)b << 24;
        const unsigned w1 = g | r << 8 | b << 16 | (unsigned)g << 24;
        const unsigned w2 = r | b << 8 | g << 16 | (unsigned)r << 24;
        unsigned *q = (unsigned *)p;
        for (; n >= 4; n -= 4, q += 3) {
            q[0] = w0;
            q[1] = w1;
            q[2] = w2;
        }
        p = (unsigned char *)q;
    }
    for (; n > 0; n--, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    return p;
}

// Output byte of each 10-bit channel value: 255 from bit 9 on (full
// brightness at half the range), else bits 1..8.
static unsigned char s_ucLevel[1024];

static void MakeLevels(void)
{
    if (s_ucLevel[1023] == 255)
        return;
    for (int v = 0; v < 1024; v++)
        s_ucLevel[v] = v & 0x200 ? 255 : (unsigned char)(v >> 1);
}

// n packed light colours to 24-bit pixels, two a step.
static inline unsigned char *PutLight(unsigned char *p, const unsigned *src, int n)
{
    const unsigned char *level = s_ucLevel;
#if defined(__arm__)
    // The table's address in one register: one load per channel, with no
    // address arithmetic around it.
    __asm__("" : "+r"(level));
#endif
    for (; n >= 2; n -= 2, src += 2, p += 6) {
        const unsigned w0 = src[0], w1 = src[1];
        const unsigned char b0 = level[w0 >> 20 & 1023], g0 = level[w0 >> 10 & 1023], r0 = level[w0 & 1023];
        const unsigned char b1 = level[w1 >> 20 & 1023], g1 = level[w1 >> 10 & 1023], r1 = level[w1 & 1023];
        p[0] = b0;
        p[1] = g0;
        p[2] = r0;
        p[3] = b1;
        p[4] = g1;
        p[5] = r1;
    }
    if (n > 0) {
        const unsigned w = src[0];
        p[0] = level[w >> 20 & 1023];
        p[1] = level[w >> 10 & 1023];
        p[2] = level[w & 1023];
        p += 3;
    }
    return p;
}

// One finished line into the frame: whole words (eight per burst) when the
// row starts on a word boundary.
static void WriteFrameRow(unsigned char *dst, const unsigned char *line, int bytes)
{
    if (((size_t)dst & 3) != 0) {
        memcpy(dst, line, (size_t)bytes);
        return;
    }
    const int words = bytes >> 2;
    ZOL_CopyWords((unsigned *)dst, (const unsigned *)line, (unsigned)words);
    for (int k = words * 4; k < bytes; k++)
        dst[k] = line[k];
}

static inline int Clip(int n, int room) { return n < 0 ? 0 : n > room ? room : n; }

// Where the caption lies in the frame at time t.
struct CaptionPlace {
    const unsigned char *bmp;
    int bw;     // bitmap width
    int left;   // frame column of the bitmap's left edge
    int top;    // frame row of its first row
    int rows;   // bitmap rows inside the frame
    int c0, c1; // bitmap columns inside the frame
};

static CaptionPlace PlaceCaption(unsigned t, int W, int H)
{
    const int s = (int)(t % 8000);
    int o = 120;
    if (s < 2500)
        o = _intcos(120, s, 5000) + 240;
    else if (s > 5500)
        o = _intcos(200, s - 5500, 5000) - 80;
    CaptionPlace c;
    int bh;
    if (t % 16000 >= 8000) {
        c.bmp = BMP_LIGHT24BC;
        c.bw = 144;
        bh = 24;
        c.left = o + 20;
    } else {
        c.bmp = BMP_LIGHT30BP;
        c.bw = 177;
        bh = 31;
        c.left = o;
    }
    c.top = 190;
    c.rows = bh < H - c.top ? bh : H - c.top;
    c.c0 = c.left < 0 ? -c.left : 0;
    c.c1 = c.left + c.bw > W ? W - c.left : c.bw;
    return c;
}

// Bitmap row r of the caption onto the frame row (or line) it falls on.
static void DrawCaptionRow(unsigned char *row, const CaptionPlace &c, int r)
{
    const unsigned char *src = c.bmp + r * c.bw * 3;
    for (int k = c.c0; k < c.c1; k++) {
        const unsigned char *p = src + k * 3;
        if (p[0] == 255 && p[1] == 0 && p[2] == 255)
            continue;
        unsigned char *d = row + (c.left + k) * 3;
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
    }
}

// Supplies n packed light colours of picture row `row` from column col on.
typedef const unsigned *(*LightRowSource)(const unsigned *surface, int sw, int row, int col, int n);

// The row read where it lies.
static const unsigned *SurfaceRowInPlace(const unsigned *surface, int sw, int row, int col, int)
{
    return surface + row * sw + col;
}

// The row copied into cached memory first, in bursts of eight words (the
// accumulation surfaces lie in video memory).
static const unsigned *SurfaceRowCopied(const unsigned *surface, int sw, int row, int col, int n)
{
    ZOL_CopyWords(s_ulSurfaceLine, surface + row * sw + col, (unsigned)n);
    return s_ulSurfaceLine;
}

// A shadow-phase row worked out from the lights and their markers; surface,
// when given, holds a glow summed into the same surface to add to.
static const unsigned *ShadowRow(const unsigned *surface, int, int row, int col, int)
{
    if (surface)
        ZOL_CopyWords(s_ulSurfaceLine, surface + row * SURF_W, SURF_W);
    else
        ZOL_FillWords(s_ulSurfaceLine, 0, SURF_W);
    AddLightsToRow(s_ulSurfaceLine, row, SURF_W, SURF_H);
    DrawMarkersOnRow(s_ulSurfaceLine, row, SURF_W, SURF_H);
    return s_ulSurfaceLine + col;
}

// The whole screen, row by row: background rows, the bordered window with
// the picture rows from source, and the caption when one is given.
static void ComposeLightScreen(unsigned char *frame, int W, int H, const unsigned *rows, unsigned border,
                               LightRowSource source, const unsigned *surface, int x, int yc, int sw, int sh, int dh,
                               const CaptionPlace *caption)
{
    if (dh < 0)
        dh = 0;
    if (sh <= 0 || sw < 0 || W <= 0 || W > MAX_FRAME_W || H <= 0)
        return;
    const unsigned step = dh ? ((unsigned)sh << 16) / (unsigned)dh : (unsigned)sh << 16;
    const int bt = ((dh * 4) / sh + 6) >> 1;

    int lb = x > W ? W - x + 5 : 5;
    if (x - lb < 0)
        lb = x;
    int rb = x + sw + 5 > W ? W - (x + sw) : 5;
    if (x + sw < 0)
        rb += x + sw;
    if (lb < 0)
        lb = 0;
    if (rb < 0)
        rb = 0;

    const int top = yc - (dh >> 1);
    int bandEnd = yc + (dh >> 1) + bt;
    if (bandEnd > H)
        bandEnd = H;
    int bandStart, u;
    if (top - bt < 0) {
        bandStart = 0;
        u = top > 0 ? top : 0;
    } else {
        bandStart = top - bt;
        u = bt;
    }

    int vw = x >= 0 ? sw : x + sw;
    if (x + vw > W)
        vw = W - x;
    if (vw < 0)
        vw = 0;
    const int srcCol = x <= 0 ? -x : 0;

    MakeLevels();
    unsigned char *const line = (unsigned char *)s_ulFrameLine;
    int lineIsColour = 0; // the line holds nothing but lineColour
    unsigned lineColour = 0;
    for (int row = 0; row < H; row++) {
        const unsigned bg = rows[row];
        if (row < bandStart || row >= bandEnd) {
            if (!lineIsColour || lineColour != bg)
                PutColour(line, bg, W);
            lineIsColour = 1;
            lineColour = bg;
        } else {
            const int j = row - bandStart;
            unsigned char *p = line;
            int room = W;
            int n = Clip(x - 5, room);
            p = PutColour(p, bg, n);
            room -= n;
            n = Clip(lb, room);
            p = PutColour(p, border, n);
            room -= n;
            n = Clip(vw, room);
            if (j >= u && j < u + dh && n > 0)
                p = PutLight(p, source(surface, sw, (int)(((unsigned)(j - u) * step) >> 16), srcCol, n), n);
            else
                p = PutColour(p, border, n);
            room -= n;
            n = Clip(rb, room);
            p = PutColour(p, border, n);
            room -= n;
            PutColour(p, bg, room);
            lineIsColour = 0;
        }
        if (caption && row >= caption->top && row < caption->top + caption->rows) {
            DrawCaptionRow(line, *caption, row - caption->top);
            lineIsColour = 0;
        }
        WriteFrameRow(frame + row * W * 3, line, W * 3);
    }
}

void RenderLightShadowScreen(unsigned char *frame, int W, int H, const unsigned *rows, unsigned border,
                             const unsigned *surface, int x, int yc, int sw, int sh, int dh)
{
    ComposeLightScreen(frame, W, H, rows, border, SurfaceRowInPlace, surface, x, yc, sw, sh, dh, 0);
}

// ---- Caption ------------------------------------------------------------------------------------
void RenderLightCaption(unsigned char *frame, int W, int H, unsigned t)
{
    const CaptionPlace c = PlaceCaption(t, W, H);
    for (int r = 0; r < c.rows; r++)
        DrawCaptionRow(frame + (c.top + r) * W * 3, c, r);
}

// ---- Part entry points -------------------------------------------------------------------------------
// Whether an accumulation surface may hold a glow the second core summed and
// no frame has shown yet; every other time both surfaces are all zero.
static int s_bSurfaceHasGlow[2];

int ZOL_DP_LightShadow_Reset(void)
{
    g_bLightShadowFirstPaint = 0;
    return 1;
}

int ZOL_DP_LightShadow_Init(unsigned)
{
    g_bLightShadowFirstPaint = 0;
    unsigned *cp = CoprocMem();
    unsigned char *video = VideoMem();
    if (!cp || !video)
        return 1;
    ZOL_WaitArm940T(); // nothing of an earlier run may still draw
    cp[ZOL_CP_SURF_WIDTH] = SURF_W;
    cp[ZOL_CP_SURF_HEIGHT] = SURF_H;
    cp[ZOL_CP_SURF_SELECT] = 0;
    cp[ZOL_CP_LIGHT_COUNT] = LIGHTS;
    cp[ZOL_CP_IMAGE_SIZE] = LS_IMAGE_SIZE;
    for (int r = 0; r < LS_IMAGE_SIZE; r++) {
        cp[ZOL_CP_RUN_START + r] = (unsigned)g_nLightStart[r];
        cp[ZOL_CP_RUN_LENGTH + r] = (unsigned)g_nLightLen[r];
    }
    memcpy(video + ZOL_CP_IMAGE0, g_ulLight1, sizeof g_ulLight1);
    memcpy(video + ZOL_CP_IMAGE1, g_ulLight2, sizeof g_ulLight2);
    ZOL_FillWords(Surface(video, 0), 0, SURF_WORDS);
    ZOL_FillWords(Surface(video, 1), 0, SURF_WORDS);
    s_bSurfaceHasGlow[0] = s_bSurfaceHasGlow[1] = 0;
    return 1;
}

int ZOL_DP_LightShadow_Paint(unsigned t, unsigned d, unsigned mode)
{
    const int W = mode == 0 ? 320 : 360;
    const int H = mode == 26 ? 288 : 240;
    unsigned *cp = CoprocMem();
    unsigned char *video = VideoMem();
    if (!cp || !video)
        return 0;

    if (!g_bLightShadowFirstPaint) {
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        ZOL_WaitArm940T();
        ZOL_FillWords((unsigned *)(video + ZOL_RGB_FRAME0), 0, (unsigned)(W * H * 3 / 4));
        ZOL_FillWords((unsigned *)(video + ZOL_RGB_FRAME1), 0, (unsigned)(W * H * 3 / 4));
        const unsigned select = cp[ZOL_CP_SURF_SELECT] ? 1 : 0;
        cp[ZOL_CP_SURF_SELECT] = select;
        ZOL_FillWords(Surface(video, select), 0, SURF_WORDS);
        s_bSurfaceHasGlow[select] = 0;
        ZOL_ModifyRGBbpp(24);
        // The glow pipeline starts only in the glow phase: a first frame in
        // the shadow phase (a run that starts late) draws its lights alone.
        if (t <= GLOW_END) {
            ComputeGlowLights((int)t);
            StoreGlowSlots(cp, select);
            ZOL_CP_SetDone(cp, 0);
            ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
            s_bSurfaceHasGlow[select] = 1;
        }
        g_bLightShadowFirstPaint = 1;
    }

    unsigned rows[288];
    LightShadowRowColours(t, d, H, rows);

    const unsigned e = cp[ZOL_CP_SURF_SELECT] ? 1 : 0;
    const unsigned frameOffset = e ? ZOL_RGB_FRAME1 : ZOL_RGB_FRAME0;
    unsigned *S = Surface(video, e);
    LightRowSource source;
    const unsigned *picture;
    if (t <= GLOW_END) {
        if (ZOL_CP_GetDone(cp) == 0)
            return 0; // the second core is still summing: the shown frame stays
        ZOL_CP_SetDone(cp, 0);
        cp[ZOL_CP_SURF_SELECT] = 1 - e;
        ComputeGlowLights((int)t);
        StoreGlowSlots(cp, 1 - e);
        ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
        s_bSurfaceHasGlow[1 - e] = 1;
        source = SurfaceRowCopied;
        picture = S;
    } else {
        // The last glow command may still be adding into this surface; the
        // lights add to what it summed.
        ZOL_WaitArm940T();
        ComputeObjXY((int)t);
        ComputeRayLimitOld();
        MakePatternRuns();
        source = ShadowRow;
        picture = s_bSurfaceHasGlow[e] ? S : 0;
        cp[ZOL_CP_SURF_SELECT] = 1 - e;
    }
    int x, h;
    LightShadowWindow(t, W, &x, &h);

    const CaptionPlace caption = PlaceCaption(t, W, H);
    ComposeLightScreen(video + frameOffset, W, H, rows, 0xFFFFFFFFu, source, picture, x, 100, SURF_W, SURF_H, h,
                       &caption);
    // A surface the second core summed into is cleared for its next command.
    if (t <= GLOW_END || s_bSurfaceHasGlow[e]) {
        ZOL_FillWords(S, 0, SURF_WORDS);
        s_bSurfaceHasGlow[e] = 0;
    }
    ZOL_SetRGBStartAddress(frameOffset);
    return 0;
}
