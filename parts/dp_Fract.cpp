// Demo part: fractal maps drawn as ribbons into a wrapping byte map.
#include "dp_Fract.h"

#include <stdint.h>
#include <string.h>

#include "zol_basictools.h"
#include "zol_lowlevel.h"

alignas(32) unsigned char g_ucMap[65536];

// {steps per 16 ms frame, half width, value step, band base, amplitude A,
//  offset A, period A, amplitude B, offset B, period B, x, y, heading, accumulator}
int g_fract1[4][14] = {
    {5, 5, 2, 16, 933, 17304, 100, 1600, 857, 500, 0, 0, 0, 0},
    {6, 5, 2, 32, 9269, 26405, 300, 2200, 400, 1500, 15360, 20480, 0, 0},
    {7, 5, 2, 48, 25653, 10021, 700, 3200, 600, 1500, 25600, 15360, 0, 0},
    {8, 5, 2, 64, 9269, 6693, 500, 2200, 550, 900, 7680, 5120, 0, 0},
};
// {maximum steps, half width, value step, band base, bend increment, -, -,
//  bend multiplier, -, -, start x, start y, -, -}
int g_fract2[3][14] = {
    {3000, 5, 2, 16, 932729120, 8388608, 0, 77000, 0, 0, 0, 0, 0, 0},
    {3000, 5, 2, 48, 966283552, 8388608, 0, 99000, 0, 0, 12800, 23040, 0, 0},
    {3000, 5, 2, 64, 26759456, 8388608, 0, 139000, 0, 0, 25600, 15360, 0, 0},
};
int g_bFractFirstPaint = 0;

unsigned s_PrevAbsTime = 0;
int s_ClearMapMiddlePart = 0;
static int s_RGB_FIRST_BUF = 1;

static const unsigned FRACT_FRAME_A = 0x220000u;
static const unsigned FRACT_FRAME_B = 0x26C000u;

// Positions, headings and accumulators wrap like 32-bit machine words.
static inline int Add(int a, int b) { return (int)((unsigned)a + (unsigned)b); }
static inline int Mul(int a, int b) { return (int)((unsigned)a * (unsigned)b); }

// _intcos and _intsin for the curves' fixed periods (0x7FFF a full turn of the
// heading, 0xFFFF of the bend): the same table index and rounding, but a
// 32-bit division by a constant, which the compiler turns into a multiply.
// Exact for every angle, including the huge ones of the wrapping headings.
// Cosines are read from the sine table a quarter turn on (the two tables are
// built so), which keeps the curves' table reads within one 16 KB table.
template <int PERIOD> static inline int TurnIndex(int angle)
{
    const int num = (int)(((unsigned)angle << 12) + (unsigned)(PERIOD >> 1));
    return (num / PERIOD) & 4095;
}
static inline int TurnScale(int amplitude, int value)
{
    return (int)((2u * (unsigned)amplitude * (unsigned)value + 0x8000u) >> 16) - amplitude;
}
template <int PERIOD> static inline int TurnCos(int amplitude, int angle)
{
    return TurnScale(amplitude, g_ZOL_SIN[(TurnIndex<PERIOD>(angle) + 1024) & 4095]);
}
template <int PERIOD> static inline int TurnSin(int amplitude, int angle)
{
    return TurnScale(amplitude, g_ZOL_SIN[TurnIndex<PERIOD>(angle)]);
}

// One brush sample at doubled map coordinates (cx2, cy2: 9 fraction bits,
// only bits 9..16 matter): the cell becomes value unless it already holds at
// least value in the curve's own band.
static inline __attribute__((always_inline)) void Dab(unsigned char *map, unsigned cx2, unsigned cy2, int value,
                                                      int base)
{
    unsigned char *cell = map + ((cy2 & 0x1FE00u) >> 1) + ((cx2 << 15) >> 24);
    const int old = *cell;
    const bool ownBand = (old & 0xF0) == base;
    if (!ownBand || old < value)
        *cell = (unsigned char)value;
}

// Shaded ribbon across the curve point (x, y): samples half the across vector
// apart (the sample j at (x, y) + j x (dx, dy) / 2, rounded down), rising from
// base at j = -halfWidth to the brightest at j = 0 and falling again. A curve
// overwrites other bands but only raises cells of its own band.
// The samples are stepped at doubled coordinates, 2x + dx x j modulo 2^32,
// whose bits 9..16 are the cell: x + ((dx x j) >> 1) without a multiply.
static inline __attribute__((always_inline)) void Brush(int x, int y, int dx, int dy, int halfWidth, int valueStep,
                                                        int base)
{
    if (halfWidth <= 0)
        return;
    unsigned char *const map = g_ucMap;
    unsigned cx2 = 2u * (unsigned)x - (unsigned)dx * (unsigned)halfWidth;
    unsigned cy2 = 2u * (unsigned)y - (unsigned)dy * (unsigned)halfWidth;
    int value = base;
    for (int n = halfWidth; n > 0; n--) {
        Dab(map, cx2, cy2, value, base);
        cx2 += (unsigned)dx;
        cy2 += (unsigned)dy;
        value += valueStep;
    }
    for (int n = halfWidth; n > 0; n--) {
        Dab(map, cx2, cy2, value, base);
        cx2 += (unsigned)dx;
        cy2 += (unsigned)dy;
        value -= valueStep;
    }
}

// The first-half curves' sines at amplitude 512, TurnScale(512, g_ZOL_SIN[k])
// for every index k, in 8 KB: their steps read it four times each. Built
// from the sine table as it is (its peak recorded), again if that changes.
static short s_ssSin512[4096];
static int s_nSin512Peak = -1;

static const short *Sin512(void)
{
    if (s_nSin512Peak != g_ZOL_SIN[1024]) {
        for (int k = 0; k < 4096; k++)
            s_ssSin512[k] = (short)TurnScale(512, g_ZOL_SIN[k]);
        s_nSin512Peak = g_ZOL_SIN[1024];
    }
    return s_ssSin512;
}

void DrawCustomMap2(int steps, int halfWidth, int valueStep, int base, int increment, int, int, int multiplier, int,
                    int, int *px, int *py, int *, int *, unsigned t)
{
    const short *const sin512 = Sin512();
    int x = *px, y = *py;
    int H = 0, S = 0;
    const int bend = (int)(t * 64u);
    for (int i = 0; i < steps; i++) {
        S = Add(S, increment);
        const int s = Add(Add(H, Mul(S >> 16, multiplier)), bend);
        H = Add(s, s & 0x1FFFF);
        const int a = H >> 16;
        // _intcos(512, a, 0x7FFF) and _intsin, and the same a quarter turn on.
        const int k = TurnIndex<0x7FFF>(a), across = TurnIndex<0x7FFF>(a + 0x1FFF);
        x = Add(x, sin512[(k + 1024) & 4095]);
        y = Add(y, sin512[k]);
        Brush(x, y, sin512[(across + 1024) & 4095], sin512[across], halfWidth, valueStep, base);
    }
}

void DrawCustomMap(int steps, int halfWidth, int valueStep, int base, int ampA, int offA, int perA, int ampB,
                   int offB, int perB, int *px, int *py, int *heading, int *accumulator)
{
    int x = *px, y = *py, H = *heading, S = *accumulator;
    for (int i = 0; i < steps; i++) {
        const int v = _intcos(ampA, i, perA) + offA;
        const int w = _intsin(ampB, i, perB) + offB;
        x = Add(x, TurnCos<0x7FFF>(256, H));
        y = Add(y, TurnSin<0x7FFF>(256, H));
        S = Add(S, v);
        const int s = Add(TurnSin<0xFFFF>(w, S >> 6), H);
        H = Add(s, (s >> 8) & 0x7FFF);
        const int across = Add(H, 0x1FFF);
        Brush(x, y, TurnCos<0x7FFF>(256, across), TurnSin<0x7FFF>(256, across), halfWidth, valueStep, base);
    }
    *heading = H;
    *accumulator = S;
    *px = x;
    *py = y;
}

// Clears the map a cache's worth at a time, each part read into the data
// cache before it is written (the handheld's cache takes lines in on reads
// only; a line not in it would send each word to memory).
static void ClearMap(void)
{
    const unsigned CHUNK = 4096;
    for (unsigned at = 0; at < sizeof g_ucMap; at += CHUNK) {
        ZOL_TouchLines(g_ucMap + at, g_ucMap + at + CHUNK);
        ZOL_FAST_MEMSET(g_ucMap + at, 0, CHUNK);
    }
}

// Pixels of one frame row are looked up into this row in ordinary (cached)
// memory, then go to the frame as whole words in bursts: the handheld's video
// memory is uncached, and a 16-bit store there costs a whole bus access.
static const int ROW_CHUNK = 512;
// The map palette in whole words: a lookup loads an entry without a 16-bit access.
static unsigned s_Palette[256];
alignas(32) static unsigned short s_Row[ROW_CHUNK];
typedef unsigned __attribute__((may_alias)) RowWord; // two pixels of s_Row (little-endian: left in the low half)

// n pixels of s_Row to d: whole words when d is word-aligned, an odd last pixel alone.
static void PutRow(unsigned short *d, int n)
{
    if (((uintptr_t)d & 3u) == 0) {
        ZOL_MEMORY_XFER_32BIT_FUNC(s_Row, d, (unsigned)n * 2u);
        if (n & 1)
            d[n - 1] = s_Row[n - 1];
    } else {
        for (int i = 0; i < n; i++)
            d[i] = s_Row[i];
    }
}

void RenderMapOpt(unsigned t, unsigned short *dst, int width, int height, unsigned flat, int e)
{
    if (!dst || width <= 0 || height <= 0)
        return;
    e = e < 0 ? 0 : e > 255 ? 255 : e;
    const int inv = 255 - e;
    const int R0 = (int)(flat >> 16) & 0xFF, G0 = (int)(flat >> 8) & 0xFF, B0 = (int)flat & 0xFF;
    unsigned *const pal = s_Palette;
    const unsigned flat565 = (unsigned)((R0 >> 3) << 11 | (G0 >> 2) << 5 | (B0 >> 3));
    // Cells outside the bands (never written by the curves) show the flat colour.
    for (int v = 0; v < 256; v++)
        pal[v] = flat565;
    for (int v = 16; v < 80; v++) {
        const int k = v <= 31 ? 1 : v <= 47 ? 2 : v <= 63 ? 3 : 4;
        const int L = ((v - 16 * k) * 5461) >> 8;
        int r, g, b;
        switch (k) {
        case 1: r = L, g = L, b = 2; break;
        case 2: r = L, g = 0, b = 0; break;
        case 3: r = 0, g = ((v - 48) * 5461) >> 9, b = L; break;
        default: r = 0, g = L, b = 0; break;
        }
        const int R = (inv * r + e * R0) >> 11, G = (inv * g + e * G0) >> 10, B = (inv * b + e * B0) >> 11;
        pal[v] = (unsigned)((R & 31) << 11 | (G & 63) << 5 | (B & 31));
    }

    const int ox = _intsin(200, (int)t, 12000) + 200;
    const unsigned oy = t <= 16999 ? t >> 4 : t >> 5;
    for (int y = 0; y < height; y++) {
        const unsigned char *src = g_ucMap + (((unsigned)y + oy) & 255u) * 256u;
        unsigned short *d = dst + (size_t)y * (size_t)width;
        for (int x0 = 0; x0 < width; x0 += ROW_CHUNK) {
            const int chunk = width - x0 < ROW_CHUNK ? width - x0 : ROW_CHUNK;
            int x = 0;
            // Runs up to the map's right edge, then on from its left edge.
            while (x < chunk) {
                const int c = (x0 + x + ox) & 255;
                int n = 256 - c;
                if (n > chunk - x)
                    n = chunk - x;
                const unsigned char *s = src + c;
                unsigned short *out = s_Row + x;
                int i = 0;
                if (x & 1) // from an even pixel on, whole words
                    out[i] = (unsigned short)pal[s[i]], i++;
                // Four at a time: all loads first, each used a few instructions later.
                RowWord *words = (RowWord *)(out + i);
                for (; i + 4 <= n; i += 4, words += 2) {
                    const unsigned a0 = s[i], a1 = s[i + 1], a2 = s[i + 2], a3 = s[i + 3];
                    const unsigned p0 = pal[a0], p1 = pal[a1], p2 = pal[a2], p3 = pal[a3];
                    words[0] = p0 | p1 << 16;
                    words[1] = p2 | p3 << 16;
                }
                for (; i < n; i++)
                    out[i] = (unsigned short)pal[s[i]];
                x += n;
            }
            PutRow(d + x0, chunk);
        }
    }
}

int ZOL_DP_Fract_Reset(void)
{
    g_bFractFirstPaint = 0;
    return 1;
}

int ZOL_DP_Fract_Init(unsigned)
{
    g_bFractFirstPaint = 0;
    return 1;
}

int ZOL_DP_Fract_Paint(unsigned t, unsigned duration, unsigned mode)
{
    // Trail growth follows the time since the last frame (16 ms counts as 256).
    // A clock that went back draws nothing rather than billions of steps.
    int speed;
    if (t == s_PrevAbsTime)
        speed = 256;
    else if (t < s_PrevAbsTime)
        speed = 0;
    else
        speed = (int)((t - s_PrevAbsTime) * 16u);
    const int width = mode == 0 ? 320 : 360;
    const int height = mode == 26 ? 288 : 240;

    if (!g_bFractFirstPaint) {
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        g_bFractFirstPaint = 1;
        ZOL_ModifyRGBbpp(16);
        ClearMap();
    }

    const unsigned back = s_RGB_FIRST_BUF == 1 ? FRACT_FRAME_A : FRACT_FRAME_B;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    ZOL_WaitHwBlitter(0);

    const unsigned half = duration >> 1;
    if (!s_ClearMapMiddlePart && t >= half) {
        ClearMap();
        s_ClearMapMiddlePart = 1;
    }

    if (t < half) {
        ClearMap();
        for (int i = 0; i < 3; i++) {
            int *R = g_fract2[i];
            int steps = R[0] - _intcos(R[0], (int)t, (int)half) + 1;
            if (steps > R[0])
                steps = R[0];
            DrawCustomMap2(steps, R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8], R[9], &R[10], &R[11], &R[12],
                           &R[13], t);
        }
    } else {
        for (int i = 0; i < 4; i++) {
            int *R = g_fract1[i];
            const int steps = (int)(((long long)speed * R[0]) >> 8);
            DrawCustomMap(steps, R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8], R[9], &R[10], &R[11], &R[12],
                          &R[13]);
        }
    }

    // Fade weight e and the flat grey behind the bands: in from black, to grey
    // at the half, back from grey, out to light grey.
    int e, f;
    if (t < half) {
        if (t <= 999)
            e = 127 + _intcos(127, (int)t, 2000);
        else if (t > half - 1000)
            e = 128 - _intcos(127, (int)(t - half + 1000), 2000);
        else
            e = 0;
        f = t > half - 1000 ? e * 104 / 255 + 56 : (255 - e) * 56 / 255;
    } else {
        if (t - half <= 999)
            e = 127 + _intcos(127, (int)(t - half), 2000);
        else if (t > duration - 1000)
            e = 128 - _intcos(127, (int)(t - duration + 1000), 2000);
        else
            e = 0;
        f = t > duration - 1000 ? e * 184 / 255 + 56 : e * 104 / 255 + 56;
    }

    if (base)
        RenderMapOpt(t, (unsigned short *)((unsigned char *)base + back), width, height, (unsigned)f * 0x010101u, e);
    ZOL_SetRGBStartAddress(back);
    s_PrevAbsTime = t;
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
