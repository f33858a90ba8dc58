// Demo part: glowing blobs in a morphing palette.
#include "dp_iiblobs.h"

#include <math.h>
#include <string.h>

#include "zol_basictools.h"
#include "zol_lowlevel.h"
#include "zol_wordcopy.h"

short g_ssIIBlobs[128 * 128];
short g_ssIIBlobsSurf[360 * 288];
int g_nIIBlobsX[6];
int g_nIIBlobsY[6];
int g_bIIBlobsFirstPaint = 0;

// Row parity that receives the blobs this frame, and the back-buffer choice
// (1: 0x220000, 0: 0x26C000). Both run on for the whole program.
static int s_inter = 0;
static int s_RGB_FIRST_BUF = 1;
static int s_bKernelDone = 0;

static const unsigned BLOBS_FRAME_A = 0x220000u;
static const unsigned BLOBS_FRAME_B = 0x26C000u;

// Colours 240..255: not used by the blob pixels, loaded for completeness of the palette.
static const unsigned s_ulFixedColours[16] = {0x000000, 0xFFFFFF, 0x880000, 0xAAFFEE, 0xCC44CC, 0x00CC55,
                                              0x0000AA, 0xEEEE77, 0xDD8855, 0x664400, 0xFF7777, 0x333333,
                                              0x777777, 0xAAFF66, 0x0088FF, 0xBBBBBB};

void PreCalcIIBlobs(void)
{
    if (s_bKernelDone)
        return;
    // A cell depends on its whole distance from the centre alone: the 65
    // values of the disc are worked out once each.
    short ofDistance[65];
    for (int base = 0; base <= 64; base++) {
        const int f = (int)pow((double)base, base / 158.72 + 0.66);
        const int g = _intcos(720, f, 32);
        const double h = pow(f / 1.25, 1.17);
        int cell = (int)(g / (h + 1));
        if (cell > 240)
            cell = 240;
        ofDistance[base] = (short)cell;
    }
    for (int j = 0; j < 128; j++)
        for (int k = 0; k < 128; k++) {
            const int d2 = (k - 64) * (k - 64) + (j - 64) * (j - 64);
            // The whole square root, as (int)sqrt(d2) gives it for these small d2.
            int base = 0;
            while ((base + 1) * (base + 1) <= d2 && base <= 64)
                base++;
            g_ssIIBlobs[j * 128 + k] = base <= 64 ? ofDistance[base] : 0;
        }
    s_bKernelDone = 1;
}

void ComputeIIBlobsPos(unsigned t, int width, int height)
{
    const int cx = width / 2 + _intsin(40, (int)t, 7000);
    const int cy = height / 2 + _intcos(40, (int)t, 7000);
    for (int i = 0; i < 6; i++) {
        const int angle = (i & 1) ? -(int)t : (int)t;
        const int amplitude = 100 - (80 * i) / 6;
        const int period = 3500 + 600 * i;
        g_nIIBlobsX[i] = cx + _intsin(amplitude, angle, period) - 64;
        g_nIIBlobsY[i] = cy + _intcos(amplitude, angle, period) - 64;
    }
}

// The work of a frame goes row by row: the spread, the blobs and the fade
// each touch one surface row alone, so a row is read once and finished while
// it stays in the data cache.

// Along a row, cells travel as value << 16 in a 32-bit int: less one is then
// a subtraction of 1 << 16 that wraps exactly as the 16-bit cell does, and
// signed comparisons order them as the 16-bit values.
static inline int Up(short v) { return (int)((unsigned)(unsigned short)v << 16); }
static inline int Less1(int up) { return (int)((unsigned)up - 0x10000u); }
static inline int Max(int a, int b) { return a > b ? a : b; }

// Each cell of the row becomes the largest of its old value and its old
// neighbours' values less one (16-bit wrap-around on the subtraction). The
// old values travel along in registers, each one's "less one" worked out
// once: left (the left neighbour less one), here and hereLess. Two cells a step.
static void SpreadRow(short *row, int width)
{
    if (width < 2)
        return;
    int here = Up(row[0]);
    int next = Up(row[1]), nextLess = Less1(next);
    row[0] = (short)(Max(here, nextLess) >> 16);
    int left = Less1(here);
    here = next;
    int hereLess = nextLess;
    int x = 1;
    for (; x + 2 < width; x += 2) {
        const short r1 = row[x + 1], r2 = row[x + 2]; // the loads first
        const int n1 = Up(r1), n1Less = Less1(n1);
        row[x] = (short)(Max(here, Max(left, n1Less)) >> 16);
        const int n2 = Up(r2), n2Less = Less1(n2);
        row[x + 1] = (short)(Max(n1, Max(hereLess, n2Less)) >> 16);
        left = n1Less;
        here = n2;
        hereLess = n2Less;
    }
    if (x < width - 1) {
        next = Up(row[x + 1]);
        nextLess = Less1(next);
        row[x] = (short)(Max(here, Max(left, nextLess)) >> 16);
        left = hereLess;
        here = next;
        x++;
    }
    row[x] = (short)(Max(here, left) >> 16);
}

// The fade of one cell: less 4, limited to 0..239.
static inline short Fade(int v)
{
    v -= 4;
    return (short)(v < 0 ? 0 : v > 239 ? 239 : v);
}

// SpreadRow and then FadeRow in one go, for the rows no blob is added to.
static void SpreadFadeRow(short *row, unsigned char *out, int width)
{
    if (width < 2) {
        for (int x = 0; x < width; x++)
            out[x] = (unsigned char)(row[x] = Fade(row[x]));
        return;
    }
    int here = Up(row[0]);
    int next = Up(row[1]), nextLess = Less1(next);
    out[0] = (unsigned char)(row[0] = Fade(Max(here, nextLess) >> 16));
    int left = Less1(here);
    here = next;
    int hereLess = nextLess;
    int x = 1;
    for (; x + 2 < width; x += 2) {
        const short r1 = row[x + 1], r2 = row[x + 2]; // the loads first
        const int n1 = Up(r1), n1Less = Less1(n1);
        out[x] = (unsigned char)(row[x] = Fade(Max(here, Max(left, n1Less)) >> 16));
        const int n2 = Up(r2), n2Less = Less1(n2);
        out[x + 1] = (unsigned char)(row[x + 1] = Fade(Max(n1, Max(hereLess, n2Less)) >> 16));
        left = n1Less;
        here = n2;
        hereLess = n2Less;
    }
    if (x < width - 1) {
        next = Up(row[x + 1]);
        nextLess = Less1(next);
        out[x] = (unsigned char)(row[x] = Fade(Max(here, Max(left, nextLess)) >> 16));
        left = hereLess;
        here = next;
        x++;
    }
    out[x] = (unsigned char)(row[x] = Fade(Max(here, left) >> 16));
}

// SpreadRow, the blobs' sum for the row (add, 16-bit wrap-around) and then
// FadeRow in one go: the same as adding the blobs into the spread row.
static void SpreadAddFadeRow(short *row, const short *add, unsigned char *out, int width)
{
    if (width < 2) {
        for (int x = 0; x < width; x++)
            out[x] = (unsigned char)(row[x] = Fade((short)(row[x] + add[x])));
        return;
    }
    int here = Up(row[0]);
    int next = Up(row[1]), nextLess = Less1(next);
    out[0] = (unsigned char)(row[0] = Fade((int)((unsigned)Max(here, nextLess) + Up(add[0])) >> 16));
    int left = Less1(here);
    here = next;
    int hereLess = nextLess;
    int x = 1;
    for (; x + 2 < width; x += 2) {
        const short r1 = row[x + 1], r2 = row[x + 2]; // the loads first
        const short a0 = add[x], a1 = add[x + 1];
        const int n1 = Up(r1), n1Less = Less1(n1);
        out[x] = (unsigned char)(row[x] = Fade((int)((unsigned)Max(here, Max(left, n1Less)) + Up(a0)) >> 16));
        const int n2 = Up(r2), n2Less = Less1(n2);
        out[x + 1] = (unsigned char)(row[x + 1] = Fade((int)((unsigned)Max(n1, Max(hereLess, n2Less)) + Up(a1)) >> 16));
        left = n1Less;
        here = n2;
        hereLess = n2Less;
    }
    if (x < width - 1) {
        next = Up(row[x + 1]);
        nextLess = Less1(next);
        out[x] = (unsigned char)(row[x] = Fade((int)((unsigned)Max(here, Max(left, nextLess)) + Up(add[x])) >> 16));
        left = hereLess;
        here = next;
        x++;
    }
    out[x] = (unsigned char)(row[x] = Fade((int)((unsigned)Max(here, left) + Up(add[x])) >> 16));
}

void ReduceIIBlobsSurf(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 360 || width * height > 360 * 288)
        return;
    for (int y = 0; y < height; y++)
        SpreadRow(g_ssIIBlobsSurf + y * width, width);
}

// A blob's 128 x 128 window clipped to the frame.
struct BlobClip {
    int x0, y0; // first surface column and row covered
    int sx, sy; // first kernel column and row shown
    int w, h;   // columns and rows covered (none when either is 0)
};

static void ClipIIBlobs(BlobClip clip[6], int width, int height)
{
    for (int i = 0; i < 6; i++) {
        const int x = g_nIIBlobsX[i], y = g_nIIBlobsY[i];
        BlobClip &c = clip[i];
        c.sx = x < 0 ? -x : 0;
        c.sy = y < 0 ? -y : 0;
        c.x0 = x > 0 ? x : 0;
        c.y0 = y > 0 ? y : 0;
        c.w = 128 - c.sx;
        c.h = 128 - c.sy;
        if (c.x0 + c.w > width)
            c.w = width - c.x0;
        if (c.y0 + c.h > height)
            c.h = height - c.y0;
        if (c.w <= 0 || c.h <= 0)
            c.w = c.h = 0;
    }
}

// Adds the kernel rows of every blob that covers surface row y.
static void AddBlobsToRow(short *row, int y, const BlobClip clip[6])
{
    for (int i = 0; i < 6; i++) {
        const BlobClip &c = clip[i];
        if (y < c.y0 || y >= c.y0 + c.h)
            continue;
        unsigned short *d = (unsigned short *)row + c.x0;
        const unsigned short *s = (const unsigned short *)g_ssIIBlobs + (c.sy + y - c.y0) * 128 + c.sx;
        int k = 0;
        for (; k + 2 <= c.w; k += 2) { // two cells a step, the loads first
            const unsigned short s0 = s[k], s1 = s[k + 1], d0 = d[k], d1 = d[k + 1];
            d[k] = (unsigned short)(d0 + s0);
            d[k + 1] = (unsigned short)(d1 + s1);
        }
        if (k < c.w)
            d[k] = (unsigned short)(d[k] + s[k]);
    }
}

void RenderIIBlobs(int parity, int width, int height)
{
    if (width <= 0 || height <= 0 || width * height > 360 * 288)
        return;
    BlobClip clip[6];
    ClipIIBlobs(clip, width, height);
    for (int y = parity & 1; y < height; y += 2)
        AddBlobsToRow(g_ssIIBlobsSurf + y * width, y, clip);
}

// Fades the row by 4, limits it to 0..239 and writes it as palette indices.
static void FadeRow(short *row, unsigned char *out, int width)
{
    for (int x = 0; x < width; x++)
        out[x] = (unsigned char)(row[x] = Fade(row[x]));
}

void RenderIIBlobsToScreen(unsigned char *dst, int width, int height)
{
    if (!dst || width <= 0 || height <= 0 || width * height > 360 * 288)
        return;
    for (int y = 0; y < height; y++)
        FadeRow(g_ssIIBlobsSurf + y * width, dst + y * width, width);
}

// One frame's spread, blobs of the given row parity and, when dst is given,
// fade and output, row by row. The finished rows are written to dst in
// whole words (the frames lie in uncached video memory).
static void PaintIIBlobsRows(unsigned char *dst, int parity, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 360 || width * height > 360 * 288)
        return;
    BlobClip clip[6];
    ClipIIBlobs(clip, width, height);
    unsigned line[360 / 4];
    short sum[360]; // the blobs' sum for one row
    const int aligned = ((size_t)dst & 3) == 0 && (width & 3) == 0;
    for (int y = 0; y < height; y++) {
        short *row = g_ssIIBlobsSurf + y * width;
        int blobs = 0;
        if ((y & 1) == (parity & 1))
            for (int i = 0; i < 6; i++)
                blobs |= y >= clip[i].y0 && y < clip[i].y0 + clip[i].h;
        if (!dst) {
            SpreadRow(row, width);
            if (blobs)
                AddBlobsToRow(row, y, clip);
            continue;
        }
        unsigned char *out = aligned ? (unsigned char *)line : dst + y * width;
        if (blobs) {
            memset(sum, 0, (size_t)width * sizeof(short));
            AddBlobsToRow(sum, y, clip);
            SpreadAddFadeRow(row, sum, out, width);
        } else
            SpreadFadeRow(row, out, width);
        if (aligned)
            ZOL_CopyWords((unsigned *)(dst + y * width), line, (unsigned)width / 4);
    }
}

void ClearIIBlobsSurf(void) { memset(g_ssIIBlobsSurf, 0, sizeof g_ssIIBlobsSurf); }

// Colour of a gradient at position e (0..255), interpolated between the keys around it.
static unsigned GradientColour(const unsigned *keys, int count, unsigned e)
{
    int lo = 0;
    for (int k = 0; k < count; k++)
        if ((keys[k] >> 24) < e)
            lo = k;
    const int hi = lo + 1 < count ? lo + 1 : lo;
    const unsigned pl = keys[lo] >> 24, ph = keys[hi] >> 24;
    const unsigned div = ph != pl ? ph - pl : 1u;
    const unsigned r = ((ph - e) * 256u) / div;
    unsigned out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const unsigned a = (keys[lo] >> shift) & 0xFF, b = (keys[hi] >> shift) & 0xFF;
        out |= (((a * r + b * (256u - r)) >> 8) & 0xFF) << shift;
    }
    return out;
}

int SetAndMixColorPalette(const unsigned *keysA, int countA, const unsigned *keysB, int countB, int mix,
                          int firstIndex, int count)
{
    if (!keysA || !keysB || countA <= 0 || countB <= 0 || count <= 0 || count > 256)
        return 1;
    unsigned entries[256];
    const unsigned step = 65535u / (unsigned)count;
    unsigned pos = 0;
    for (int i = 0; i < count; i++) {
        const unsigned e = pos >> 8;
        const unsigned a = GradientColour(keysA, countA, e), b = GradientColour(keysB, countB, e);
        unsigned c = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int ca = (int)((a >> shift) & 0xFF), cb = (int)((b >> shift) & 0xFF);
            c |= (unsigned)(((ca * (256 - mix) + cb * mix) >> 8) & 0xFF) << shift;
        }
        entries[i] = c;
        pos += step;
    }
    return ZOL_SetPalette((unsigned short)firstIndex, entries, (unsigned short)count);
}

int SetPaletteIIBlobs(void)
{
    unsigned ramp[240];
    for (int i = 0; i < 240; i++) {
        int r = 765 * i / 240, g = 510 * i / 240, b = 207 * i / 240;
        r = r > 255 ? 255 : r;
        g = g > 255 ? 255 : g;
        b = b > 255 ? 255 : b;
        ramp[i] = (unsigned)(r << 16 | g << 8 | b);
    }
    ZOL_SetPalette(0, ramp, 240);
    return ZOL_SetPalette(240, s_ulFixedColours, 16);
}

int ZOL_DP_IIBlobs_Reset(void)
{
    g_bIIBlobsFirstPaint = 0;
    return 1;
}

int ZOL_DP_IIBlobs_Init(unsigned)
{
    g_bIIBlobsFirstPaint = 0;
    PreCalcIIBlobs();
    return 1;
}

int ZOL_DP_IIBlobs_Paint(unsigned t, unsigned duration, unsigned mode)
{
    const int width = mode == 0 ? 320 : 360;
    const int height = mode == 26 ? 288 : 240;

    if (!g_bIIBlobsFirstPaint) {
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        g_bIIBlobsFirstPaint = 1;
        PreCalcIIBlobs();
        // Raster operation 0 over width x height 16-bit pixels: each 8-bit
        // frame and the bytes after it, all inside the gap between the buffers.
        ZOL_HwBitBlt(BLOBS_FRAME_A, width, (unsigned short)width, (unsigned short)height, 0, 0, 0, 0, 0, 0);
        ZOL_HwBitBlt(BLOBS_FRAME_B, width, (unsigned short)width, (unsigned short)height, 0, 0, 0, 0, 0, 0);
        ClearIIBlobsSurf();
        ZOL_WaitHwBlitter(0);
        ZOL_ModifyRGBbpp(8);
        SetPaletteIIBlobs();
    }

    const unsigned back = s_RGB_FIRST_BUF == 1 ? BLOBS_FRAME_A : BLOBS_FRAME_B;

    // Spread, blobs on the rows of parity s_inter, then fade and output: the
    // same as ReduceIIBlobsSurf, RenderIIBlobs and RenderIIBlobsToScreen one
    // after the other, in one pass over the surface.
    ComputeIIBlobsPos(t, width, height);
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    const int shown = base && t > 49 && t <= duration - 50;
    PaintIIBlobsRows(shown ? (unsigned char *)base + back : 0, s_inter, width, height);
    s_inter = (s_inter + 1) & 1;
    if (!shown)
        ZOL_HwBitBlt(back, width, (unsigned short)width, (unsigned short)height, 0, 0, 0, 0, 0, 0);

    // The five gradients, key = position << 24 | colour.
    const unsigned black[2] = {0x00000000u, 0xFF000000u};
    const unsigned fire[4] = {0x00000000u, 0x305F0000u, 0xD0FFFF00u, 0xFFFFFFCCu};
    const unsigned ice[5] = {0x00000000u, 0x1000004Fu, 0xD00080EFu, 0xE000C0FFu, 0xFFCFEFFFu};
    const unsigned green[5] = {0x00000000u, 0x20006000u, 0x70008000u, 0xC000FF00u, 0xFFFFFFFFu};
    const unsigned spectrum[7] = {0x00000000u, 0x18333333u, 0x400000AAu, 0x700088FFu,
                                  0xA0AAFFEEu, 0xC0EEEE77u, 0xFFFFFFFFu};

    const unsigned q1 = (duration - 2000) >> 2;
    const unsigned q2 = (2 * duration - 4000) >> 2;
    const unsigned q3 = (3 * duration - 6000) >> 2;
    if (t < 500)
        SetAndMixColorPalette(black, 2, ice, 5, 127 - _intcos(127, (int)t, 1000), 0, 240);
    else if (t < q1)
        SetAndMixColorPalette(spectrum, 7, ice, 5, _intcos(127, (int)(t - 500), (int)(2 * q1)) + 128, 0, 240);
    else if (t < q2)
        SetAndMixColorPalette(green, 5, spectrum, 7, _intcos(127, (int)(t - q1 - 500), (int)(2 * q1)) + 128, 0,
                              240);
    else if (t < q3)
        SetAndMixColorPalette(fire, 4, green, 5, _intcos(127, (int)(t - q2 - 500), (int)(2 * q1)) + 128, 0, 240);
    else if (t <= duration - 1500)
        SetAndMixColorPalette(black, 2, fire, 4, 255, 0, 240);
    else
        SetAndMixColorPalette(black, 2, fire, 4, _intcos(127, (int)(t - duration + 1500), 3000) + 128, 0, 240);

    ZOL_SetRGBStartAddress(back);
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
