// Colour conversions shared by both backends. Every conversion is integer
// arithmetic so that both builds and the software compositor produce the
// same bytes. (Each backend keeps palettes, gamma and picture controls in
// its own way: the desktop in memory, the handheld in the controller.)
#include "zol_lowLevelCommon.h"

#include <algorithm>

#include "zol_lowlevel.h"

const signed char g_scHUETable[256] = {
    0,    3,    6,    9,    12,   15,   18,   21,   24,   27,   30,   33,   36,   39,   42,   45,
    48,   51,   54,   57,   59,   62,   65,   67,   70,   73,   75,   78,   80,   82,   85,   87,
    89,   91,   94,   96,   98,   100,  102,  103,  105,  107,  108,  110,  112,  113,  114,  116,
    117,  118,  119,  120,  121,  122,  123,  123,  124,  125,  125,  126,  126,  126,  126,  126,
    127,  126,  126,  126,  126,  126,  125,  125,  124,  123,  123,  122,  121,  120,  119,  118,
    117,  116,  114,  113,  112,  110,  108,  107,  105,  103,  102,  100,  98,   96,   94,   91,
    89,   87,   85,   82,   80,   78,   75,   73,   70,   67,   65,   62,   59,   57,   54,   51,
    48,   45,   42,   39,   36,   33,   30,   27,   24,   21,   18,   15,   12,   9,    6,    3,
    0,    -3,   -6,   -9,   -12,  -15,  -18,  -21,  -24,  -27,  -30,  -33,  -36,  -39,  -42,  -45,
    -48,  -51,  -54,  -57,  -59,  -62,  -65,  -67,  -70,  -73,  -75,  -78,  -80,  -82,  -85,  -87,
    -89,  -91,  -94,  -96,  -98,  -100, -102, -103, -105, -107, -108, -110, -112, -113, -114, -116,
    -117, -118, -119, -120, -121, -122, -123, -123, -124, -125, -125, -126, -126, -126, -126, -126,
    -127, -126, -126, -126, -126, -126, -125, -125, -124, -123, -123, -122, -121, -120, -119, -118,
    -117, -116, -114, -113, -112, -110, -108, -107, -105, -103, -102, -100, -98,  -96,  -94,  -91,
    -89,  -87,  -85,  -82,  -80,  -78,  -75,  -73,  -70,  -67,  -65,  -62,  -59,  -57,  -54,  -51,
    -48,  -45,  -42,  -39,  -36,  -33,  -30,  -27,  -24,  -21,  -18,  -15,  -12,  -9,   -6,   -3};

// ---- Conversions ----------------------------------------------------------------------

unsigned ZOL_RGBtoYUY2Color(int red, int green, int blue)
{
    // Y is worked out once and used for both luma bytes, so the two pixels of the pair come out
    // the same colour.
    unsigned y = ZOL_RGBtoY(red, green, blue);
    // Bytes from low to high are Y, U, Y, V. For example, Y=0x50, U=0x80 and V=0x90 give
    // 0x90508050.
    return y | ZOL_RGBtoU(red, green, blue) << 8 | y << 16 | ZOL_RGBtoV(red, green, blue) << 24;
}

int ZOL_YUY2toRGBColor(unsigned yuy2, int *red, int *green, int *blue)
{
    // Only the first luma (bits 0–7) is converted. The second luma in bits 16–23 plays no part,
    // and the result is always 0.
    ZOL_YUVtoRGB((int)(yuy2 & 0xFF), (int)((yuy2 >> 8) & 0xFF), (int)(yuy2 >> 24), red, green, blue);
    return 0;
}

// RGB565 widened to 8 bits per channel without replicating the low bits.
static void Widen565(unsigned p, int *r, int *g, int *b)
{
    *r = (int)((p >> 11) & 0x1F) << 3;
    *g = (int)((p >> 5) & 0x3F) << 2;
    *b = (int)(p & 0x1F) << 3;
}

// Keeps the top 5, 6 and 5 bits of each channel, which expects every channel in 0..255. For
// example, r=255, g=128, b=8 gives 0xF800 | 0x0400 | 0x01 = 0xFC01.
static unsigned Pack565(int r, int g, int b) { return (unsigned)((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); }

// The low 16 bits hold the first pixel and the high 16 bits the second.
unsigned ZOL_Dual16bitRGBtoYUY2Color(unsigned dualRGB565)
{
    int r0, g0, b0, r1, g1, b1;
    Widen565(dualRGB565 & 0xFFFF, &r0, &g0, &b0);
    Widen565(dualRGB565 >> 16, &r1, &g1, &b1);
    // Chroma is not averaged: U comes from the first pixel, V from the second.
    return ZOL_RGBtoY(r0, g0, b0) | ZOL_RGBtoU(r0, g0, b0) << 8 | ZOL_RGBtoY(r1, g1, b1) << 16 |
           ZOL_RGBtoV(r1, g1, b1) << 24;
}

// Both pixels share the pair's U and V, so only their luma tells them apart.
int ZOL_YUY2ColortoDual16bitRGB(unsigned yuy2, unsigned *dualRGB565)
{
    int u = (int)((yuy2 >> 8) & 0xFF), v = (int)(yuy2 >> 24);
    int r, g, b;
    ZOL_YUVtoRGB((int)(yuy2 & 0xFF), u, v, &r, &g, &b);
    unsigned first = Pack565(r, g, b);
    ZOL_YUVtoRGB((int)((yuy2 >> 16) & 0xFF), u, v, &r, &g, &b);
    *dualRGB565 = first | Pack565(r, g, b) << 16;
    return 0;
}

// Same byte order as the palette entries built below: Y, then U, then V, then alpha in the top
// byte.
unsigned ZOL_RGBAtoYUVAColor(int red, int green, int blue, unsigned char alpha)
{
    return ZOL_RGBtoY(red, green, blue) | ZOL_RGBtoU(red, green, blue) << 8 | ZOL_RGBtoV(red, green, blue) << 16 |
           (unsigned)alpha << 24;
}

int ZOL_YUVAtoRGBAColor(unsigned yuva, int *red, int *green, int *blue, int *alpha)
{
    ZOL_YUVtoRGB((int)(yuva & 0xFF), (int)((yuva >> 8) & 0xFF), (int)((yuva >> 16) & 0xFF), red, green, blue);
    *alpha = (int)(yuva >> 24);
    return 0;
}

// Colours are words with red in bits 16–23 and blue in bits 0–7. The top byte passes through
// unchanged as alpha. A count above 256 is clamped to the local list's size.
int ZOL_SetOSDPaletteUsingRGB(unsigned short first, const unsigned *rgbaColours, unsigned short count)
{
    unsigned list[256];
    unsigned n = count > 256 ? 256 : count;
    for (unsigned i = 0; i < n; i++) {
        unsigned c = rgbaColours[i];
        int r = (int)((c >> 16) & 0xFF), g = (int)((c >> 8) & 0xFF), b = (int)(c & 0xFF);
        list[i] = (c & 0xFF000000u) | ZOL_RGBtoV(r, g, b) << 16 | ZOL_RGBtoU(r, g, b) << 8 | ZOL_RGBtoY(r, g, b);
    }
    return ZOL_SetOSDPalette(first, list, (unsigned short)n);
}

// ---- Capture settings ------------------------------------------------------------------

int ZOL_ParseCaptureEvery(const char *text)
{
    if (!text)
        return -1;
    long long n = 0;
    int digits = 0;
    for (const char *p = text; *p; p++, digits++) {
        // The eight-digit limit is checked before a ninth digit is added, so n stays below 10^8.
        // For example, "12" gives 12, while "", "+5" and "0" give -1.
        if (*p < '0' || *p > '9' || digits >= 8)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return digits > 0 && n >= 1 && n <= ZOL_CAPTURE_EVERY_MAX ? (int)n : -1;
}

// Expects a comma-separated list with no spaces. For example, "30,10,30" leaves frames = {10, 30}
// and returns 2. An empty item, as in "5,,6" or a trailing comma, returns -1.
int ZOL_ParseCaptureFrames(const char *text, unsigned *frames, int max)
{
    if (!text || !*text)
        return -1;
    int count = 0;
    const char *p = text;
    for (;;) {
        unsigned long long n = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; p++, digits++) {
            n = n * 10 + (unsigned)(*p - '0');
            // Fails as soon as the running value reaches the limit, so a long run of digits cannot
            // overflow n.
            if (n >= ZOL_CAPTURE_FRAME_LIMIT)
                return -1;
        }
        // The count is checked before writing, so frames needs room for max entries. A list longer
        // than max fails rather than being cut short.
        if (digits == 0 || count >= max)
            return -1;
        frames[count++] = (unsigned)n;
        if (*p == 0)
            break;
        if (*p++ != ',')
            return -1;
    }
    // Sorting and dropping duplicates leave the list in the form ZOL_CaptureFrameListed searches.
    // The return value is the number of distinct frames.
    std::sort(frames, frames + count);
    return (int)(std::unique(frames, frames + count) - frames);
}

// Expects a sorted list as ZOL_ParseCaptureFrames leaves it. A count of zero or less gives 0
// without looking at frames.
int ZOL_CaptureFrameListed(const unsigned *frames, int count, unsigned frame)
{
    return count > 0 && std::binary_search(frames, frames + count, frame);
}
