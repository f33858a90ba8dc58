// Demo part: voxel landscape and scrollers. Everything per frame runs on
// integer tables built at Init: the map with colour and height in one word,
// the ray directions in 4096ths of a cell, the fog weights, the scroller's
// wave and raster colours.
#include "dp_voxel.h"

#include <cmath>

#include "zol_lowlevel.h"

// The intro's 8x16 terminal font, which the credits share.
extern "C" const unsigned char AMIGAFONT[108 * 16];

// Set by Init from the mode; credits also uses them, with RENDERLENGTH bounding its stores.
int RENDERWIDTH = 320, RENDERHEIGHT = 240, RENDERLENGTH = 320 * 240;
int g_bVoxelFirstPaint = 0;
int playerX = 0;
// scrollPos is the character (0..218), scrollOffset the glyph column (0..15), sinePos the wave
// index (0..1023); the unsigned pair holds the last t / 10 and t / 4, so scrolling follows time,
// not frames.
int scrollPos = 0, scrollOffset = 0, sinePos = 0;
unsigned s_ulScrollOffsetAbs = 0, s_ulSinePosAbs = 0;

// RGB565 colour << 16 | height; voxel reads only the height's low byte.
unsigned comboMap[128 * 128];
// One turn in 3600 steps, sine in the high half and cosine in the low, in 4096ths.
unsigned comboTable[3600];
short sinTable[3600], cosTable[3600];
int blend565_0[256][256], blend565_1[256][256];
int ssine[1024];
int rasters[288];
// Scroller glyph columns, 16 per glyph and one bit per row, for the 46 SCROLL_CHARS characters.
int font[736];
// Character to scroller glyph and to AMIGAFONT glyph; unmapped characters get 0.
unsigned char fontLookup[256], fontLookup2[256];

static int s_RGB_FIRST_BUF = 1;
static int s_bTextsConverted = 0;

static const unsigned VOXEL_FRAME_A = 0x220000;
static const unsigned VOXEL_FRAME_B = 0x26C000;
static const int MAPSHIFT = 7;
static const int MAPWIDTH_MIN_1 = 127;
static const int playerZ = 1433600; // eye height, 350 cells
static const int FAR_STEPS = 224;
static const int FOG_FROM = 192;
static const double PI = 3.14159265358979323846;

static const char SCROLL_CHARS[] = " !'(),-.:?0123456789abcdefghijklmnopqrstuvwxyz";

unsigned short color(int r, int g, int b)
{
    // Keeps the top bits of each channel: color(55, 143, 167) = 6 << 11 | 35 << 5 | 20 = 0x3474.
    return (unsigned short)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// About (a * k + b * (32 - k)) / 32 per channel for k in 0..32: the tables leave red and blue in
// the sum's high half and green in its low, and folding the halves repacks RGB565.
unsigned short blend1(unsigned short a, unsigned short b, int k)
{
    const int k1 = k & 0xFF, k2 = (32 - k) & 0xFF;
    unsigned s = (unsigned)blend565_0[k1][a & 0xFF] + (unsigned)blend565_0[k2][b & 0xFF] +
                 (unsigned)blend565_1[k1][a >> 8] + (unsigned)blend565_1[k2][b >> 8];
    s &= 0xF81F07E0u;
    return (unsigned short)((s + (s >> 16)) & 0xFFFF);
}

int toFP(double x)
{
    const double a = std::fabs(x);
    // Rounding can leave a negative fraction: 0.7 gives b = 1, c = -3000, r = 4096 - 1228 = 2868.
    const int b = (int)std::lround(a);
    const int c = (int)std::lround((a - b) * 10000.0);
    const int r = b * 4096 + (c * 4096) / 10000;
    return x < 0 ? -r : r;
}

// One line of credit text from character pos over columns 0..239: set glyph bits become white with
// a black shadow two rows down and one right; lines wholly off the frame are skipped.
void credits(unsigned short *dst, int y, int pos)
{
    const int W = RENDERWIDTH, H = RENDERHEIGHT;
    if (y + 16 < 0 || y > H)
        return;
    for (int x = 0; x < 240; x++) {
        int ch = pos + (x + 1) / 8;
        while (ch > 2479)
            ch -= 2480;
        if (ch < 0)
            ch = 0;
        // Bit 0 is a cell's leftmost pixel; with x + 1, character pos + 1 starts at x = 7.
        const int bit = (x + 1) & 7;
        const unsigned char *glyph = AMIGAFONT + creditText[ch] * 16;
        for (int r = 0; r < 16; r++) {
            if (!((glyph[r] >> bit) & 1))
                continue;
            const int n = W * (y + r) + x;
            if (n < 0 || n >= RENDERLENGTH)
                continue;
            dst[n] = 0xFFFF;
            if (y + r + 2 < H && x + 1 < W)
                dst[W * (y + r + 2) + x + 1] = 0;
        }
    }
}

// One ray per pair of columns, each pixel stored as a 32-bit word of two equal pixels, so a row is
// half the width in words. Where the terrain rises above the ray's height z, rows fill upward from
// the bottom and no row is drawn twice.
void voxel(unsigned short *dst)
{
    unsigned *frame = (unsigned *)dst;
    const int half = RENDERWIDTH / 2;
    const int bottom = RENDERHEIGHT - 1;
    for (int c = 0; c < half; c++) {
        // Column c looks along (260 + 2c) / 10 degrees: 26 to 57.8 across the 160 columns of a
        // 320-wide frame.
        const unsigned dir = comboTable[260 + 2 * c];
        const unsigned dirY = dir >> 16, dirX = dir & 0xFFFF;
        // Both coordinates start at playerX, so the eye moves along the map's diagonal; the map
        // repeats every 128 cells.
        unsigned x = (unsigned)playerX, y = (unsigned)playerX;
        int z = playerZ, dz = 8192, d = 0;
        int row = bottom;
        unsigned *out = frame + row * half + c;
        for (int step = 0; step < FAR_STEPS; step++) {
            d += 23;
            y += dirY;
            x += dirX;
            z -= dz;
            const unsigned e =
                comboMap[(((y >> 12) & MAPWIDTH_MIN_1) << MAPSHIFT) + ((x >> 12) & MAPWIDTH_MIN_1)];
            const int h = (int)(e & 0xFF) << 12;
            if (h <= z)
                continue;
            unsigned short colour = (unsigned short)(e >> 16);
            // Step 193 keeps 31/32 of the colour, step 223 only 1/32.
            if (step > FOG_FROM)
                colour = blend1(colour, 0, 32 - (step - FOG_FROM));
            const unsigned pair = (unsigned)colour * 0x10001u;
            // A column cannot grow past the top row: heights above the
            // landscape's 127 would otherwise climb out of the frame.
            do {
                // Each row filled steepens the ray and lifts z by d, which grows 23 a step, so a
                // far hit climbs fewer rows.
                dz -= 23;
                *out = pair;
                out -= half;
                row--;
                z += d;
            } while (h > z && row >= 0);
            if (row < 0)
                break;
        }
    }
}

void scroller(unsigned short *dst, unsigned t)
{
    const int W = RENDERWIDTH, H = RENDERHEIGHT;
    // The frame is drawn from the state before the advance below.
    int p = scrollPos, o = scrollOffset, s = sinePos;

    // One glyph column per 10 ms and a character per 16 columns, wrapping after 219.
    scrollOffset += (int)(t / 10 - s_ulScrollOffsetAbs);
    s_ulScrollOffsetAbs = t / 10;
    while (scrollOffset > 15) {
        scrollOffset -= 16;
        scrollPos = scrollPos + 1 > 218 ? 0 : scrollPos + 1;
    }
    const int sineStep = (int)(t / 4 - s_ulSinePosAbs);
    s_ulSinePosAbs = t / 4;
    // A jump forward (a late start) wraps round the table as many times as
    // the frames in between would have; a clock that went backwards leaves
    // the state at the table's start instead of sending it below the tables.
    if (sineStep >= 0)
        sinePos = (sinePos + sineStep) % 1024;
    else if ((sinePos += sineStep) < 0)
        sinePos = 0;
    if (scrollOffset < 0)
        scrollOffset = 0;

    for (int x = 0; x < W; x++) {
        const int yoff = ssine[s];
        s = s == 1023 ? 0 : s + 1;
        const unsigned bits = (unsigned)font[scrollText[p] * 16 + o];
        if (++o > 15) {
            o = 0;
            p = p == 218 ? 0 : p + 1;
        }
        if (!bits)
            continue;
        for (int b = 0; b < 16; b++) {
            if (!((bits >> b) & 1))
                continue;
            const int row = yoff + b;
            // Colour follows the screen row, so the raster bands stay put while the text moves
            // through them.
            dst[row * W + x] = (unsigned short)rasters[row];
            if (row + 2 < H && x + 2 < W)
                dst[(row + 2) * W + x + 2] = 0;
        }
    }
}

static void BuildRasters(int H)
{
    // Six ramps of H / 6 rows starting from red; 240 rows give 40 each, and each ramp's first
    // entry is already one step on.
    const int n = H / 6;
    static const unsigned targets[6] = {0xFFFF00, 0x00FF00, 0x00FFFF, 0xFF00FF, 0x00FFFF, 0x0000FF};
    int pr = 255, pg = 0, pb = 0, k = 0;
    for (int seg = 0; seg < 6; seg++) {
        const int tr = (targets[seg] >> 16) & 0xFF, tg = (targets[seg] >> 8) & 0xFF, tb = targets[seg] & 0xFF;
        for (int j = 1; j <= n && k < 288; j++) {
            const int r = pr + (tr - pr) * j / n, g = pg + (tg - pg) * j / n, b = pb + (tb - pb) * j / n;
            rasters[k++] = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
        }
        pr = tr;
        pg = tg;
        pb = tb;
    }
}

int OSTREL_DP_Voxel_Reset(void)
{
    g_bVoxelFirstPaint = 0;
    return 1;
}

int OSTREL_DP_Voxel_Init(unsigned mode)
{
    RENDERWIDTH = mode == 0 ? 320 : 360;
    RENDERHEIGHT = mode == 26 ? 288 : 240;
    RENDERLENGTH = RENDERWIDTH * RENDERHEIGHT;
    g_bVoxelFirstPaint = 0;

    for (unsigned k = 0; k < 256; k++) {
        for (unsigned i = 0; i < 256; i++) {
            blend565_0[k][i] = (int)((((i & 0xE0) * k) >> 5) + (i & 0x1F) * k * 2048u);
            blend565_1[k][i] = (int)((((i & 0xF8) * k) << 19) + (i & 7) * k * 8u + 0x2004008u);
        }
    }

    for (int k = 0; k < 128 * 128; k++) {
        const unsigned char *hp = heightmap_128 + 4 * k, *tp = texelmap_128 + 4 * k;
        const unsigned c = color(tp[1], tp[2], tp[3]);
        // Height is bytes 2 and 3 of the 4-byte pixel, big-endian, halved; the colour is the
        // texel's bytes 1 to 3.
        const unsigned height = (unsigned)(hp[2] * 256 + hp[3]) >> 1;
        comboMap[k] = c << 16 | height;
    }

    for (int i = 0; i < 3600; i++) {
        const double a = 2.0 * PI * i / 3600.0;
        sinTable[i] = (short)toFP((float)std::sin(a));
        cosTable[i] = (short)toFP((float)std::cos(a));
        comboTable[i] = (unsigned)(unsigned short)sinTable[i] << 16 | ((unsigned)cosTable[i] & 0xFFFF);
    }

    for (int c = 0; c < 256; c++)
        fontLookup[c] = fontLookup2[c] = 0;
    for (int i = 0; SCROLL_CHARS[i]; i++)
        fontLookup[(unsigned char)SCROLL_CHARS[i]] = (unsigned char)i;
    // Capitals reuse lower-case glyphs: 'A' maps to 65 - 45 = 20, the place of 'a'.
    for (int c = 'A'; c <= 'Z'; c++)
        fontLookup[c] = (unsigned char)(c - 45);
    static const unsigned char tail[12] = {0xA2, 0xA3, 0xB1, 0xE2, 0xB6, 0xA7, 0xB5, 0xC9, 0xE7, 0xE2, 0xEA, 0xE9};
    for (int i = 0; i < 64; i++)
        fontLookup2[0x20 + i] = (unsigned char)i;
    fontLookup2[0xB0] = 64;
    for (int i = 0; i < 26; i++)
        fontLookup2['a' + i] = (unsigned char)(65 + i);
    fontLookup2[(unsigned char)'{'] = 91;
    fontLookup2[0xA6] = 92;
    fontLookup2[(unsigned char)'}'] = 93;
    fontLookup2[(unsigned char)'~'] = 94;
    for (int i = 0; i < 12; i++)
        fontLookup2[tail[i]] = (unsigned char)(95 + i);
    fontLookup2[0] = 107;
    for (int n = 0; n < 736; n++)
        font[n] = FONTSHORT[2 * n] * 256 + FONTSHORT[2 * n + 1];
    // The texts live in writable data and are converted exactly once, however
    // often Init runs.
    if (!s_bTextsConverted) {
        // 219 and 2480 are the lengths the scroller and credits wrap at.
        for (int i = 0; i < 219; i++)
            scrollText[i] = fontLookup[scrollText[i]];
        for (int i = 0; i < 2480; i++)
            creditText[i] = fontLookup2[creditText[i]];
        s_bTextsConverted = 1;
    }

    BuildRasters(RENDERHEIGHT);

    // For 240 rows A = 37, so ssine runs 19..93 and glyph rows reach 108; the table holds two
    // periods.
    const int A = (RENDERHEIGHT - 18) / 6;
    for (int i = 0; i < 1024; i++)
        ssine[i] = (int)(std::sin(i * 2.0 * PI / 512.0) * A + A) + 19;

    scrollOffset = scrollPos = sinePos = 0;
    return 1;
}

int OSTREL_DP_Voxel_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration;
    (void)mode;
    if (!g_bVoxelFirstPaint) {
        ZOL_ModifyRGBbpp(16);
        g_bVoxelFirstPaint = 1;
    }
    // Draws into the frame not shown, then shows it and swaps.
    const unsigned offset = s_RGB_FIRST_BUF ? VOXEL_FRAME_A : VOXEL_FRAME_B;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    // Without video memory nothing is drawn and the buffers do not swap.
    if (!base)
        return 0;
    unsigned short *p = (unsigned short *)((unsigned char *)base + offset);

    // In 4096ths of a cell: one cell per 32 ms, so 1000 ms gives 31.25 cells.
    playerX = (int)(elapsed << 7);
    unsigned *words = (unsigned *)p;
    // Rows above the terrain are never written by voxel, so they stay this black.
    for (int i = 0; i < RENDERLENGTH / 2; i++)
        words[i] = 0;
    voxel(p);
    scroller(p, elapsed);

    ZOL_SetRGBStartAddress(offset);
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
