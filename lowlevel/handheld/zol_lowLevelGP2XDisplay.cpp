// Handheld backend, display half: display modes and the TV encoder on its
// two-wire bus, interlaced and progressive TV, the RGB layer with regions,
// palette and colour key, the cursor, the YUV planes and picture controls,
// gamma, the OSD and SPU layers, the blitter and rotator, closed captions.
// Every video-memory offset written into an address register gets the
// physical base of video memory added.
#include "zol_lowLevelGP2X.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zol_lowLevelCommon.h"

static const int s_ModeSize[33][2] = {
    {320, 240}, {160, 240}, {160, 120}, {80, 120},  {80, 60},   {320, 240}, {720, 480}, {720, 240}, {584, 480},
    {512, 240}, {392, 240}, {360, 480}, {360, 240}, {296, 240}, {256, 240}, {184, 240}, {184, 120}, {96, 120},
    {96, 60},   {320, 240}, {720, 576}, {720, 288}, {704, 576}, {512, 288}, {392, 288}, {360, 576}, {360, 288},
    {352, 288}, {256, 288}, {184, 288}, {184, 144}, {96, 144},  {96, 72}};

void ZOL_GP2XModeSize(unsigned code, int *width, int *height)
{
    if (code > 32)
        code = 0;
    *width = s_ModeSize[code][0];
    *height = s_ModeSize[code][1];
}

enum { CLASS_PANEL, CLASS_NTSC, CLASS_PAL };
static int ModeClass(unsigned code) { return code <= 4 ? CLASS_PANEL : (code <= 18 ? CLASS_NTSC : CLASS_PAL); }
static bool Interlaced() { return g_nGP2XHeight > 288; }
static bool TVMode() { return g_ulGP2XMode > 4; }

static int DepthBits(int depth)
{
    switch (depth) {
    case 4: return 0;
    case 8: return 0x200;
    case 16: return 0x400;
    case 24: return 0x600;
    default: return -1;
    }
}

// ---- TV encoder bus -------------------------------------------------------------------------------
// GPIO 0x1062 bit 0 drives the data line, bit 1 the clock line; 0x1022
// holds the pins' directions; 0x1182 bit 0 reads the data line.

static void BusDelay(int units)
{
    for (int u = 0; u < units; u++) {
        volatile int n = 0;
        while (n < 200)
            n = n + 1;
    }
}

static void SDA(int high) { high ? GP2X_Set16(0x1062, 1) : GP2X_Clear16(0x1062, 1); }
static void SCL(int high) { high ? GP2X_Set16(0x1062, 2) : GP2X_Clear16(0x1062, 2); }
static void SDAOutput(int out) { GP2X_W16(0x1022, (GP2X_R16(0x1022) & ~3u) | (out ? 1u : 0u)); }
static void SCLOutput(int out) { GP2X_W16(0x1022, (GP2X_R16(0x1022) & ~0xCu) | (out ? 4u : 0u)); }
static int ReadSDA() { return GP2X_R16(0x1182) & 1; }

static void BusRelease()
{
    SDAOutput(0);
    SCLOutput(0);
}

static void BusStop()
{
    SCL(0);
    SDAOutput(1);
    SDA(0);
    BusDelay(1);
    SCL(1);
    BusDelay(1);
    SDA(1);
}

static void BusOpen()
{
    SDA(1);
    SCL(1);
    SDAOutput(1);
    SCLOutput(1);
    BusDelay(1);
    SCL(0);
    SDA(0);
    BusDelay(1);
    SCL(1);
    BusDelay(1);
    SDA(1); // a stop
    BusDelay(3);
    SDA(0); // a start
    BusDelay(1);
    SCL(0);
}

// Sends a byte and reads the acknowledge; 0 when acknowledged.
static int BusSend(unsigned char byte)
{
    for (int b = 7; b >= 0; b--) {
        SDA((byte >> b) & 1);
        BusDelay(1);
        SCL(1);
        BusDelay(1);
        SCL(0);
    }
    SDAOutput(0);
    BusDelay(1);
    SCL(1);
    int nack = ReadSDA();
    if (nack) {
        BusStop();
        BusRelease();
        return 1;
    }
    SCL(0);
    SDAOutput(1);
    return 0;
}

int ZOL_OutCX25874(unsigned char reg, unsigned char value)
{
    BusOpen();
    if (BusSend(0x8A) || BusSend(reg) || BusSend(value))
        return 1;
    BusStop();
    BusRelease();
    return 0;
}

int ZOL_InCX25874(unsigned char reg, unsigned char *value)
{
    BusOpen();
    if (BusSend(0x8A) || BusSend(reg))
        return 1;
    BusStop();
    BusDelay(1);
    SDA(0); // a new start
    BusDelay(1);
    SCL(0);
    if (BusSend(0x8B))
        return 1;
    SDAOutput(0);
    unsigned v = 0;
    for (int b = 7; b >= 0; b--) {
        BusDelay(1);
        SCL(1);
        BusDelay(1);
        v = v << 1 | (unsigned)ReadSDA();
        SCL(0);
    }
    SDAOutput(1);
    SDA(1); // no acknowledge
    BusDelay(1);
    SCL(1);
    BusDelay(1);
    SCL(0);
    BusStop();
    BusRelease();
    *value = (unsigned char)v;
    return 0;
}

static unsigned char EncoderRead(unsigned char reg)
{
    unsigned char v = 0;
    ZOL_InCX25874(reg, &v);
    return v;
}

static const unsigned char s_EncoderNTSC[36] = {16,  180, 208, 126, 144, 88,  3,   20, 240, 38,  21,  90,
                                                40,  19,  6,   19,  240, 49,  0,   64, 0,   0,   140, 10,
                                                229, 118, 193, 137, 154, 31,  124, 240, 33, 6,   192, 198};
static const unsigned char s_EncoderPAL[36] = {16,  192, 208, 126, 152, 84,  21,  23, 32,  166, 250, 96,
                                               40,  19,  56,  22,  32,  53,  0,   64, 0,   0,   140, 36,
                                               240, 89,  207, 147, 164, 203, 138, 9,  42,  6,   192, 198};

static void ProgramEncoder(int cls)
{
    const unsigned char *t = cls == CLASS_NTSC ? s_EncoderNTSC : s_EncoderPAL;
    ZOL_OutCX25874(0x38, t[0]);
    for (int i = 1; i <= 32; i++)
        ZOL_OutCX25874((unsigned char)(0x76 + 2 * (i - 1)), t[i]);
    ZOL_OutCX25874(0xC6, t[33]);
    ZOL_OutCX25874(0xC8, t[34]);
    ZOL_DelayMS(10);
    ZOL_OutCX25874(0x6C, t[35]);
    ZOL_OutCX25874(0x8C, 0x43);
}

// ---- Display modes ------------------------------------------------------------------------------------

int ZOL_SetDisplayMode(unsigned code, int depth)
{
    const int bits = DepthBits(depth);
    if (bits < 0 || code > 32)
        return ZOL_ERR_BAD_ARGUMENT;
    g_nGP2XDepth = depth;
    const int from = ModeClass(g_ulGP2XMode), to = ModeClass(code);
    if (from == CLASS_PANEL && to != CLASS_PANEL) {
        GP2X_Clear16(0x1062, 0xC);
        ZOL_DelayMS(1);
        GP2X_Set16(0x1062, 0x8);
        ZOL_DelayMS(1);
        ZOL_OutCX25874(0xBA, 0x80);
        ZOL_DelayMS(10);
        ProgramEncoder(to);
    } else if (from != CLASS_PANEL && to != CLASS_PANEL) {
        ProgramEncoder(to);
    } else if (from != CLASS_PANEL && to == CLASS_PANEL) {
        ZOL_OutCX25874(0xBA, 0x80);
        ZOL_DelayMS(10);
        GP2X_Set16(0x1062, 0x4);
    }

    ZOL_GP2XModeSize(code, &g_nGP2XWidth, &g_nGP2XHeight);
    const unsigned w = (unsigned)g_nGP2XWidth, h = (unsigned)g_nGP2XHeight, d = (unsigned)depth;
    GP2X_W16(0x280A, 0);
    GP2X_W16(0x280C, 0);
    GP2X_W16(0x280E, 0);
    GP2X_Clear16(0x2800, 1);

    if (to == CLASS_PANEL) {
        GP2X_W16(0x2800, (GP2X_R16(0x2800) & 0x8801) | 0x4);
        GP2X_W16(0x2820, (GP2X_R16(0x2820) & 0xF0) | 0x502);
        GP2X_W16(0x2822, (GP2X_R16(0x2822) & 0xFE00) | 0x16);
        GP2X_W16(0x2906, w * 1024 / 320);
        GP2X_W16(0x2908, w * d * h / 1920);
        GP2X_W16(0x91E, 0x9000);
        GP2X_W16(0x924, 0x8A80);
        GP2X_Set16(0x106E, 6);
        if (g_nGP2XModel == 257) {
            GP2X_W16(0x2804, 4);
            GP2X_W16(0x2806, 0);
            GP2X_W16(0x2808, 0);
        } else {
            GP2X_W16(0x2804, 1);
            GP2X_W16(0x2806, 0xFFFF);
            GP2X_W16(0x2808, 0xFF);
        }
        GP2X_W16(0x2816, 319);
        GP2X_W16(0x281A, (GP2X_R16(0x281A) & 0xFF00) | 0x1D);
        GP2X_W16(0x281E, 1);
        GP2X_W16(0x281C, 1);
        GP2X_W16(0x2824, (GP2X_R16(0x2824) & ~0xFF0u) | 0x250);
        GP2X_W16(0x2848, 16);
        if (g_nGP2XModel == 256) {
            GP2X_Set16(0x1076, 0x800);
            GP2X_Set16(0x106A, 0x8);
        }
        GP2X_W16(0x2818, 240);
    } else {
        const bool pal = to == CLASS_PAL;
        GP2X_W16(0x2800, (GP2X_R16(0x2800) & 0x8801) | (pal ? 0x13A8 : 0x3A8));
        GP2X_W16(0x2820, pal ? 385 : 0x180);
        GP2X_W16(0x2822, pal ? 0x3818 : 0x3816);
        GP2X_W16(0x2906, w * 1024 / 720);
        GP2X_W16(0x2908, w * d * h / (pal ? 2304 : 1920));
        GP2X_W16(0x91E, 0x4170);
        GP2X_W16(0x924, 0x100);
        GP2X_W16(0x106E, 0x18);
        GP2X_W16(0x2804, 0x13);
        GP2X_W16(0x2806, 0);
        GP2X_W16(0x2808, 0);
        GP2X_W16(0x2816, 719);
        GP2X_W16(0x281A, 1055);
        GP2X_W16(0x281E, pal ? 0x23 : 0x20);
        GP2X_W16(0x281C, pal ? 0x23 : 0x20);
        GP2X_W16(0x2824, 0);
        GP2X_W16(0x2848, 10);
        if (g_nGP2XModel == 256) {
            GP2X_Clear16(0x1076, 0x800);
            GP2X_Clear16(0x106A, 0x8);
        }
        ZOL_OutCX25874(0x5E, (unsigned char)((EncoderRead(0x5E) & ~0xFu) | 4));
        ZOL_OutCX25874(0xC4, (unsigned char)((EncoderRead(0xC4) & ~0x38u) | 0x18));
        ZOL_OutCX25874(0xD0, 0x4A);
        ZOL_OutCX25874(0xD2, 0x8C);
        ZOL_OutCX25874(0xD4, 0x59);
        GP2X_W16(0x2818, pal ? 287 : 239);
    }

    const unsigned factor = h > 288 ? 2 : 1, field = h / factor;
    GP2X_W16(0x183A, (w / d - 1) | ((field / d - 1) << 8));
    GP2X_W16(0x1824, field);
    GP2X_W16(0x181E, field);
    GP2X_W16(0x1826, w - 1);
    GP2X_W16(0x1820, w - 1);
    GP2X_W16(0x2892, w);
    GP2X_W16(0x3010, w);
    GP2X_W16(0x3014, field);
    GP2X_W16(0x290C, w * factor * d / 8);
    GP2X_W16(0x290E, 0);
    GP2X_W16(0x28DA, (unsigned)bits | 0x1AA);
    GP2X_W16(0x28DC, 0);
    GP2X_W16(0x2880, 0x1040);
    GP2X_W16(0x2826, 0x270);
    GP2X_W16(0x2846, 0);
    GP2X_W16(0x280A, 0xFFFF);
    GP2X_W16(0x280C, 0xFFFF);
    GP2X_W16(0x280E, 0xFFFF);
    g_ulGP2XMode = code;
    GP2X_Set16(0x2800, 1);
    return 0;
}

int ZOL_SetTvInterlace(int on)
{
    const int cls = ModeClass(g_ulGP2XMode);
    if (cls == CLASS_PANEL)
        return 1;
    const unsigned k = GP2X_R16(0x2800) & 0x1000;
    ZOL_OutCX25874(0x6C, 0x42);
    if (on && cls == CLASS_NTSC) {
        GP2X_W16(0x2822, 0x3816);
        GP2X_W16(0x2800, (GP2X_R16(0x2800) & 0x8801) | 0x3A8);
        GP2X_W16(0x2820, 0x180);
        GP2X_W16(0x2826, 0x270);
        ZOL_OutCX25874(0x90, 6);
    } else if (on) {
        GP2X_W16(0x2822, 0x3818);
        GP2X_W16(0x2800, (GP2X_R16(0x2800) & 0x8801) | k | 0x3A8);
        GP2X_W16(0x2820, 385);
        GP2X_W16(0x2826, 0x270);
        ZOL_OutCX25874(0x90, 0x38);
    } else {
        // Switch at a field boundary.
        while (!(EncoderRead(6) & 0xF)) {
        }
        while (EncoderRead(6) & 0xF) {
        }
        const bool ntsc = cls == CLASS_NTSC;
        GP2X_W16(0x2820, ntsc ? 0x1C0 : 449);
        GP2X_W16(0x2800, (GP2X_R16(0x2800) & 0x8801) | k | 0x388);
        GP2X_W16(0x2826, 0x270);
        ZOL_DelayMS(ntsc ? 40 : 48);
        ZOL_OutCX25874(0x90, ntsc ? 4 : 0x37);
        if (ntsc)
            GP2X_W16(0x2822, 0x3815);
    }
    ZOL_OutCX25874(0x6C, 0x46);
    return 0;
}

static unsigned LineStride(int depth) { return (unsigned)g_nGP2XWidth * (Interlaced() ? 2 : 1) * (unsigned)depth / 8; }

int ZOL_ModifyRGBbpp(int depth)
{
    const int bits = DepthBits(depth);
    if (bits < 0)
        return ZOL_ERR_BAD_ARGUMENT;
    g_nGP2XDepth = depth;
    const unsigned w = GP2X_R16(0x3010), field = GP2X_R16(0x3014), d = (unsigned)depth;
    GP2X_W16(0x2908, w * d * (unsigned)g_nGP2XHeight / (ModeClass(g_ulGP2XMode) == CLASS_PAL ? 2304 : 1920));
    GP2X_W16(0x183A, (w / d - 1) | ((field / d - 1) << 8));
    GP2X_W16(0x290C, w * (Interlaced() ? 2 : 1) * d / 8);
    GP2X_W16(0x28DA, (GP2X_R16(0x28DA) & ~0x600u) | (unsigned)bits);
    return 0;
}

// ---- RGB layer ----------------------------------------------------------------------------------------------

int ZOL_SetRGBStartAddress(unsigned offset)
{
    const unsigned a = GP2X_VIDEO_PHYS + offset;
    unsigned b = a;
    if (Interlaced())
        b = a + LineStride(g_nGP2XDepth) / 2;
    GP2X_WPair(0x290E, b);
    GP2X_WPair(0x2912, a);
    return 0;
}

int ZOL_SetPalette(unsigned short first, const unsigned *colours, unsigned short count)
{
    if (!colours)
        return ZOL_ERR_BAD_ARGUMENT;
    GP2X_W16(0x2958, (unsigned)first * 2);
    const unsigned n = count ? count : 1;
    for (unsigned i = 0; i < n; i++) {
        GP2X_W16(0x295A, colours[i] & 0xFFFF);
        GP2X_W16(0x295A, colours[i] >> 16);
    }
    return 0;
}

int ZOL_SetRGBRegionColorKey(unsigned key)
{
    GP2X_WPair(0x2902, key);
    return 0;
}

int ZOL_SetRGBRegionOperation(int region, int enable, int show, unsigned short mode, unsigned short alpha,
                              unsigned short x1, unsigned short y1, unsigned short x2, unsigned short y2)
{
    if (region < 1 || region > 5)
        return ZOL_ERR_BAD_ARGUMENT;
    const unsigned r = (unsigned)region;
    GP2X_W16(0x2880, (GP2X_R16(0x2880) & ~(1u << (r + 1))) | (enable ? 1u << (r + 1) : 0u));
    GP2X_W16(0x28DA, (GP2X_R16(0x28DA) & ~(1u << 2 * (r - 1))) | (show ? 1u << 2 * (r - 1) : 0u));
    GP2X_W16(0x28DC, (GP2X_R16(0x28DC) & ~(3u << 2 * (r - 1))) | (mode & 3u) << 2 * (r - 1));
    const unsigned areg = r <= 3 ? 0x28DE : 0x28E0, ashift = 4 * (r <= 3 ? r - 1 : r - 4);
    GP2X_W16(areg, (GP2X_R16(areg) & ~(15u << ashift)) | (alpha & 15u) << ashift);
    if (r <= 4) {
        const unsigned at = 0x28E2 + 8 * (r - 1);
        GP2X_W16(at, x1);
        GP2X_W16(at + 2, x2);
        GP2X_W16(at + 4, y1);
        GP2X_W16(at + 6, y2);
    }
    return 0;
}

// ---- Cursor ---------------------------------------------------------------------------------------------------

int ZOL_SetCursorParams(int enable, unsigned short size, unsigned colour1, unsigned colour2, unsigned imageOffset)
{
    if (!enable) {
        GP2X_Clear16(0x2880, 0x200);
        return 0;
    }
    GP2X_W16(0x291E, (size & 0xFFu) | (colour1 >> 28) << 8 | (colour2 >> 28) << 12);
    GP2X_WPair(0x2924, colour2);
    GP2X_WPair(0x2928, colour1);
    GP2X_W32(0x292C, GP2X_VIDEO_PHYS + imageOffset + (unsigned)size * size / 4);
    GP2X_W32(0x2930, GP2X_VIDEO_PHYS + imageOffset);
    GP2X_Set16(0x2880, 0x200);
    return 0;
}

int ZOL_MoveCursor(unsigned short x, unsigned short y)
{
    GP2X_W16(0x2920, x);
    GP2X_W16(0x2922, y);
    return 0;
}

// ---- YUV planes and picture controls ---------------------------------------------------------------------------

// The two field addresses of one part of a plane.
static void YUVPart(unsigned reg, unsigned address, int flip, unsigned short srcWidth)
{
    const unsigned e = GP2X_VIDEO_PHYS + address, v = 2u * srcWidth;
    unsigned f0 = e, f1 = e;
    if (TVMode()) {
        f0 = flip ? e : e + v;
        f1 = flip ? e + v : e;
    }
    GP2X_WPair(reg, f0);
    GP2X_WPair(reg + 4, f1);
}

int ZOL_SetYUVVideoPlane(int plane, int enable, unsigned short x1, unsigned short y1, unsigned short x2,
                         unsigned short y2, unsigned short split, unsigned short srcWidth, unsigned topAddress,
                         int topMirror, int topFlip, unsigned bottomAddress, int bottomMirror, int bottomFlip)
{
    // Plane 1 (the first plane) has enable bit 0, the register block at
    // 0x2886 and flag bits 0..4; plane 0 bit 1, the block 0x2A higher, bits 5..9.
    const unsigned planeBit = plane ? 1u : 2u;
    if (!enable) {
        GP2X_Clear16(0x2880, planeBit);
        return 0;
    }
    const unsigned r = plane ? 0 : 0x2A, shift = plane ? 0 : 5;
    const unsigned line = TVMode() ? 2u * srcWidth : srcWidth;
    GP2X_W16(0x2892 + r, line);
    GP2X_W16(0x2894 + r, line);
    GP2X_W16(0x2896 + r, x1);
    GP2X_W16(0x2898 + r, x2);
    GP2X_W16(0x289A + r, y1);
    GP2X_W16(0x289C + r, split);
    GP2X_W16(0x289E + r, y2);
    const unsigned t = (topMirror ? 8u : 0u) | (topFlip ? 4u : 0u) | (bottomMirror ? 2u : 0u) | (bottomFlip ? 1u : 0u);
    YUVPart(0x28A0 + r, topAddress, topFlip, srcWidth);
    YUVPart(0x28A8 + r, bottomAddress, bottomFlip, srcWidth);
    unsigned flags = (GP2X_R16(0x2882) & ~(0x1Fu << shift)) | t << shift;
    if (split != y2)
        flags |= 0x10u << shift;
    GP2X_W16(0x2882, flags);
    GP2X_Set16(0x2880, planeBit);
    return 0;
}

int ZOL_SetYUVVideoPlaneScaler(int plane, int top, unsigned short hstep, unsigned short vstep)
{
    const unsigned b = plane ? 0x2886 : 0x28B0, r = plane ? 0 : 0x2A;
    const unsigned long long product = (unsigned long long)vstep * GP2X_R16(0x2892 + r);
    GP2X_W16(top ? b : b + 2, hstep);
    GP2X_W16(top ? b + 4 : b + 8, (unsigned)(product >> 10) & 0xFFFF);
    GP2X_W16(top ? b + 6 : b + 10, (unsigned)(product >> 26) & 0xFFFF);
    return 0;
}

int ZOL_SetYUVVideoPlanePriority(int firstPlaneOnTop)
{
    if (firstPlaneOnTop)
        GP2X_Clear16(0x2884, 0x400);
    else
        GP2X_Set16(0x2884, 0x400);
    return 0;
}

int ZOL_SetYUVBrightness(signed char brightness)
{
    GP2X_W16(0x2934, (GP2X_R16(0x2934) & 0xFF00) | (unsigned char)brightness);
    return 0;
}

int ZOL_SetYUVContrast(unsigned char contrast)
{
    GP2X_W16(0x2934, (GP2X_R16(0x2934) & 0xF8FF) | (unsigned)contrast << 8);
    return 0;
}

int ZOL_SetYUVSaturationAndHUE(unsigned quadrant, unsigned char saturation, unsigned char hue)
{
    const int s = g_scHUETable[hue], c = g_scHUETable[(hue + 64) & 255], S = saturation;
    const unsigned q = quadrant & 3;
    GP2X_W16(0x2936 + 4 * q, ((unsigned)(c * S) & 0xFF00) | ((unsigned)((s * S) >> 8) & 0xFF));
    GP2X_W16(0x2938 + 4 * q, ((unsigned)(-s * S) & 0xFF00) | ((unsigned)((c * S) >> 8) & 0xFF));
    return 0;
}

int ZOL_EnableGamma(int on)
{
    if (on)
        GP2X_Clear16(0x2880, 0x1000);
    else
        GP2X_Set16(0x2880, 0x1000);
    return 0;
}

int ZOL_SetGamma(unsigned short first, const unsigned *values, unsigned short count)
{
    if (!values)
        return ZOL_ERR_BAD_ARGUMENT;
    GP2X_W16(0x295C, (unsigned)first * 2);
    for (unsigned i = 0; i < count; i++) {
        GP2X_W16(0x295E, values[i] & 0xFFFF);
        GP2X_W16(0x295E, values[i] >> 16);
    }
    return 0;
}

// ---- OSD and SPU ----------------------------------------------------------------------------------------------------

int ZOL_SetOSDPalette(unsigned short first, const unsigned *colours, unsigned short count)
{
    if (!colours)
        return ZOL_ERR_BAD_ARGUMENT;
    GP2X_W16(0x2954, (unsigned)first * 2);
    for (unsigned i = 0; i < count; i++) {
        GP2X_W16(0x2956, colours[i] & 0xFFFF);
        GP2X_W16(0x2956, (colours[i] >> 28) << 8 | ((colours[i] >> 16) & 0xFF));
    }
    return 0;
}

int ZOL_SetOSDPlane(int enable, unsigned evenHeader, unsigned oddHeader)
{
    if (!enable) {
        GP2X_Clear16(0x2880, 0x80);
        return 0;
    }
    GP2X_WPair(0x2916, GP2X_VIDEO_PHYS + oddHeader);
    GP2X_WPair(0x291A, GP2X_VIDEO_PHYS + evenHeader);
    GP2X_Set16(0x2880, 0x80);
    return 0;
}

static bool InVideo(unsigned off, unsigned len) { return g_pGP2XVideo && off <= GP2X_VIDEO_SIZE && len <= GP2X_VIDEO_SIZE - off; }

static void Put32LE(unsigned off, unsigned v)
{
    unsigned char *p = g_pGP2XVideo + off;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static void Put32BE(unsigned off, unsigned v)
{
    unsigned char *p = g_pGP2XVideo + off;
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

int ZOL_WriteOSDHeader(unsigned offset, unsigned next, unsigned short xStart, unsigned short yStart,
                       unsigned short xEnd, unsigned short yEnd, unsigned short depth, int coded,
                       int useHeaderAlpha, int transparency, unsigned short alpha, unsigned char transparentIndex)
{
    const unsigned off = offset & ~3u;
    if (!InVideo(off, 12))
        return ZOL_ERR_BAD_ARGUMENT;
    // A next header inside video memory is addressed physically; anything
    // beyond it ends the chain.
    const bool last = next > 0x7FFFFF;
    const unsigned code = depth == 4 ? 1u : (depth == 8 ? 2u : 0u);
    const unsigned w1 = (yEnd & 0x7FFu) | (yStart & 0x3FFu) << 11 | (alpha & 15u) << 22 |
                        (useHeaderAlpha ? 1u << 26 : 0u) | code << 28 | (coded ? 1u << 30 : 0u) | (last ? 1u << 31 : 0u);
    const unsigned w2 = (xEnd & 0x7FFu) | (xStart & 0x3FFu) << 11 | (unsigned)transparentIndex << 22 |
                        (transparency ? 1u << 30 : 0u);
    Put32LE(off, last ? next : GP2X_VIDEO_PHYS + next);
    Put32LE(off + 4, w1);
    Put32LE(off + 8, w2);
    return 0;
}

int ZOL_SetSPUColor(unsigned short index, unsigned colour)
{
    if (index >= 16)
        return ZOL_ERR_BAD_ARGUMENT;
    GP2X_W16(0x2980 + 4u * index, (colour >> 24) << 8 | ((colour >> 8) & 0xFF));
    GP2X_W16(0x2982 + 4u * index, colour & 0xFF);
    return 0;
}

int ZOL_SetSPUPlane(int enable, int onTopOfOSD, int highlight, unsigned baseCmdOffset, unsigned highlightInfoOffset)
{
    if (!enable) {
        GP2X_W16(0x2974, 0);
        GP2X_Clear16(0x2880, 0x100);
        return 0;
    }
    GP2X_W16(0x2976, 0);
    GP2X_W32(0x2978, GP2X_VIDEO_PHYS + baseCmdOffset);
    GP2X_W32(0x297C, GP2X_VIDEO_PHYS + highlightInfoOffset);
    if (onTopOfOSD)
        GP2X_Clear16(0x2880, 0x800);
    else
        GP2X_Set16(0x2880, 0x800);
    GP2X_W16(0x2974, highlight ? 7 : 3);
    GP2X_Set16(0x2880, 0x100);
    return 0;
}

int ZOL_WriteSPUBaseCmd(unsigned offset, int changeListPresent, unsigned changeListOffset, unsigned short colours,
                        unsigned short contrasts, unsigned short yStart, unsigned short yEnd, unsigned topFieldOffset,
                        unsigned bottomFieldOffset)
{
    const unsigned off = offset & ~3u;
    if (!InVideo(off, 28))
        return ZOL_ERR_BAD_ARGUMENT;
    const bool panel = !TVMode();
    Put32BE(off, (panel ? 640u : 1440u) | (changeListPresent ? 1u : 0u));
    Put32BE(off + 4, (unsigned)colours << 16 | contrasts);
    Put32BE(off + 8, panel ? 319u : 719u);
    Put32BE(off + 12, (unsigned)yStart << 16 | yEnd);
    Put32BE(off + 16, GP2X_VIDEO_PHYS + topFieldOffset);
    Put32BE(off + 20, GP2X_VIDEO_PHYS + bottomFieldOffset);
    Put32BE(off + 24, GP2X_VIDEO_PHYS + changeListOffset);
    return 0;
}

int ZOL_WriteSPUChangeCmd(unsigned offset, int last, unsigned short lineStart, unsigned short lineEnd,
                          unsigned short count, const unsigned short *xStarts, const unsigned short *xEnds,
                          const unsigned short *colours, const unsigned short *contrasts)
{
    const unsigned off = offset & ~3u, n = count & 15u;
    if (!InVideo(off, 4 + 8 * n + (last ? 4 : 0)) || (n && (!xStarts || !xEnds || !colours || !contrasts)))
        return ZOL_ERR_BAD_ARGUMENT;
    Put32BE(off, (unsigned)lineStart << 16 | n << 12 | (lineEnd & 0xFFFu));
    for (unsigned i = 0; i < n; i++) {
        Put32BE(off + 4 + 8 * i, (unsigned)colours[i] << 16 | contrasts[i]);
        Put32BE(off + 8 + 8 * i, (unsigned)xStarts[i] << 16 | xEnds[i]);
    }
    if (last)
        Put32BE(off + 4 + 8 * n, 0xFFFFFFFFu);
    return 0;
}

int ZOL_WriteSPUHighlightInfo(unsigned offset, unsigned short xStart, unsigned short yStart, unsigned short xEnd,
                              unsigned short yEnd, unsigned short colours, unsigned short contrasts)
{
    const unsigned off = offset & ~3u;
    if (!InVideo(off, 12))
        return ZOL_ERR_BAD_ARGUMENT;
    Put32BE(off, (unsigned)xStart << 16 | xEnd);
    Put32BE(off + 4, (unsigned)yStart << 16 | yEnd);
    Put32BE(off + 8, (unsigned)colours << 16 | contrasts);
    return 0;
}

// ---- Blitter and rotator -----------------------------------------------------------------------------------------------

int ZOL_HwBitBlt(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height, unsigned srcOffset,
                 int srcPitch, unsigned flags, unsigned short transparentColour, unsigned short colour0,
                 unsigned short colour1)
{
    unsigned dc = 0x40, sc;
    unsigned dstStride = (unsigned)dstPitch, srcStride = (unsigned)srcPitch;
    if (!(flags & 0x100)) {
        dc += 0x20;
        dstStride *= 2;
    }
    if (flags & 0x200) {
        sc = 0x1C0;
        srcStride /= 8;
    } else if (!(flags & 0x100)) {
        sc = 0x1A0;
        srcStride *= 2;
    } else {
        sc = 0x180 + 8 * (srcOffset & 3);
    }
    if (flags == 0x0 || flags == 0x3 || flags == 0xC || flags == 0xF)
        dc &= ~0x40u;
    if (flags == 0x0 || flags == 0x5 || flags == 0xA || flags == 0xF)
        sc &= ~0x80u;
    while (GP2X_BR32(0x34) & 1) {
    }
    GP2X_BW32(0x00, dc + 8 * (dstOffset & 3));
    GP2X_BW32(0x04, GP2X_VIDEO_PHYS + dstOffset);
    GP2X_BW32(0x08, dstStride);
    GP2X_BW32(0x0C, sc);
    GP2X_BW32(0x10, GP2X_VIDEO_PHYS + srcOffset);
    GP2X_BW32(0x14, srcStride);
    GP2X_BW32(0x18, colour1);
    GP2X_BW32(0x1C, colour0);
    GP2X_BW32(0x20, 0);
    GP2X_BW32(0x2C, (unsigned)height << 16 | width);
    GP2X_BW32(0x30, (unsigned)transparentColour << 16 | (flags & 0xFF) | 0x300 | (flags >= 0x400 ? 0x800 : 0));
    GP2X_BW32(0x34, GP2X_BR32(0x34) | 1);
    return 0;
}

int ZOL_HwBitBltSemiFix(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                        unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                        unsigned short colour0, unsigned short colour1)
{
    return ZOL_HwBitBlt(dstOffset, dstPitch, width, height, srcOffset, srcPitch, flags, transparentColour, colour0,
                        colour1);
}

int ZOL_HwBitBltRotate(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                       unsigned srcOffset, int srcPitch, unsigned mode)
{
    const unsigned n = mode < 4 ? 1 : (mode < 8 ? 2 : 3), rotation = mode & 3;
    const unsigned g = (unsigned)srcPitch * n;
    unsigned m = 0;
    if (rotation == 1)
        m = g * (height - 1u);
    else if (rotation == 2)
        m = g * (height - 1u) + n * (width - 1u);
    else if (rotation == 3)
        m = n * (width - 1u);
    while (GP2X_BR32(0x100) & 1) {
    }
    GP2X_BW32(0x104, g);
    GP2X_BW32(0x108, (unsigned)dstPitch * n);
    GP2X_BW32(0x10C, (unsigned)height << 16 | width);
    GP2X_BW32(0x110, GP2X_VIDEO_PHYS + srcOffset + m);
    GP2X_BW32(0x114, GP2X_VIDEO_PHYS + dstOffset);
    GP2X_BW32(0x100, rotation << 3 | (n - 1) << 1);
    GP2X_BW32(0x100, GP2X_BR32(0x100) | 1);
    return 0;
}

int ZOL_GetCurrentTVFieldOutput(int *field)
{
    if (!TVMode())
        return ZOL_ERR_NOT_AVAILABLE;
    *field = (EncoderRead(6) >> 1) & 1;
    return 0;
}

// ---- Closed captions (EIA-608 line 21) ------------------------------------------------------------------------------------

static unsigned short s_CCQueue[256];
static unsigned s_CCWrite = 0, s_CCRead = 0;
static int s_CCPending = 0;
static int s_CCChannel = 1;
static int s_CCLastFg = -1, s_CCLastBg = -1;

static unsigned char Parity(unsigned v)
{
    v &= 0x7F;
    unsigned ones = 0;
    for (unsigned b = v; b; b >>= 1)
        ones += b & 1;
    return (unsigned char)(v | ((ones & 1) ? 0 : 0x80));
}

static unsigned short CodePair(unsigned first, unsigned second) { return (unsigned short)(Parity(first) << 8 | Parity(second)); }

// Channels 1 and 3 use the first control byte set (0x14..), 2 and 4 the second (0x1C..).
static unsigned ChannelBase() { return (s_CCChannel == 1 || s_CCChannel == 3) ? 0x10 : 0x18; }
// Whole entries still free: a pending half entry is taken already.
static unsigned CCFree() { return 255 - ((s_CCWrite - s_CCRead) & 255) - (s_CCPending ? 1 : 0); }

static void ClosePending()
{
    if (!s_CCPending)
        return;
    s_CCQueue[s_CCWrite] = (unsigned short)(s_CCQueue[s_CCWrite] | 0x80);
    s_CCWrite = (s_CCWrite + 1) & 255;
    s_CCPending = 0;
}

static void Queue(unsigned short code)
{
    ClosePending();
    if (CCFree() == 0)
        return;
    s_CCQueue[s_CCWrite] = code;
    s_CCWrite = (s_CCWrite + 1) & 255;
}

int ZOL_CC_SetChannel(int channel)
{
    if (channel >= 1 && channel <= 4)
        s_CCChannel = channel;
    return 0;
}

// First byte (with parity) of the miscellaneous control codes: channels 1
// and 2 in the first field, 3 and 4 in the second.
static unsigned short ControlHigh()
{
    static const unsigned short s_High[4] = {0x9400, 0x1C00, 0x1500, 0x9D00};
    return s_High[s_CCChannel - 1];
}

int ZOL_CC_SetCommand(int command)
{
    static const unsigned char s_Low[10] = {0x20, 0x29, 0x25, 0x26, 0xA7, 0x2A, 0xAB, 0x2C, 0xAE, 0x2F};
    if (command < 0 || command > 9)
        return ZOL_ERR_BAD_ARGUMENT;
    Queue((unsigned short)(ControlHigh() | s_Low[command]));
    return 0;
}

int ZOL_CC_SetPosition(int, int) { return 0; }

int ZOL_CC_SetColor(int foreground, int background)
{
    foreground &= 0xFF;
    background &= 0xFF;
    if (foreground == s_CCLastFg && background == s_CCLastBg)
        return 0;
    ClosePending();
    const unsigned c = ChannelBase();
    if (background != s_CCLastBg) {
        if (background & 0x10)
            Queue(CodePair(c + 7, 0x2D)); // transparent background
        else // background attribute: colours 0..7 opaque, 8..15 the same semi-transparent
            Queue(CodePair(c, 0x20 | (background & 7) << 1 | (background >> 3 & 1)));
    }
    if (foreground != s_CCLastFg) {
        Queue(CodePair(c + 1, 0x20 | (foreground & 7) << 1 | ((foreground & 0x20) ? 1 : 0))); // mid-row colour
        if (foreground & 0x40)
            Queue(CodePair(c + 1, 0x2E)); // italics
        if (foreground & 0x80)
            Queue((unsigned short)(ControlHigh() | Parity(0x28))); // flash on, a control code
    }
    s_CCLastFg = foreground;
    s_CCLastBg = background;
    return 0;
}

// EIA-608 codes for the characters 7..188 (ASCII, and Latin-1 above 0xA0):
// the basic set where it holds the same character, the special (0x11xx) and
// extended (0x12xx, 0x13xx) characters for the ASCII ones the basic set puts
// accented letters in place of and for the Latin-1 signs it has; 0 for
// characters the standard cannot show.
static unsigned CCCode(unsigned char ch)
{
    switch (ch) {
    case '*': return 0x1228;
    case '\\': return 0x132B;
    case '^': return 0x132C;
    case '_': return 0x132D;
    case '`': return 0x1226; // the opening single quote
    case '{': return 0x1329;
    case '|': return 0x132E;
    case '}': return 0x132A;
    case '~': return 0x132F;
    case 0xA0: return 0x1139; // no-break space: the transparent space
    case 0xA1: return 0x1227; // inverted exclamation mark
    case 0xA2: return 0x1135; // cent
    case 0xA3: return 0x1136; // pound
    case 0xA4: return 0x1336; // currency sign
    case 0xA5: return 0x1335; // yen
    case 0xA6: return 0x1337; // broken bar
    case 0xA9: return 0x122B; // copyright
    case 0xAB: return 0x123E; // opening guillemet
    case 0xAE: return 0x1130; // registered
    case 0xB0: return 0x1131; // degree
    case 0xB7: return 0x122D; // middle dot: the bullet
    case 0xBB: return 0x123F; // closing guillemet
    default: break;
    }
    return ch >= 0x20 && ch < 0x7F ? ch : 0;
}

int ZOL_CC_printf(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    int len = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (len < 0)
        return ZOL_ERR_BAD_ARGUMENT;
    if ((unsigned)len >= sizeof text)
        return 11;
    // The whole entries the text takes: basic characters two to an entry
    // (the first may complete a pending half), the others one each.
    unsigned need = 0;
    int half = s_CCPending;
    for (int i = 0; i < len; i++) {
        const unsigned char ch = (unsigned char)text[i];
        const unsigned code = ch < 7 || ch > 188 ? 0 : CCCode(ch);
        if (!code)
            continue;
        if (code >= 256) {
            need++;
            half = 0;
        } else if (half) {
            half = 0;
        } else {
            need++;
            half = 1;
        }
    }
    if (need > CCFree())
        return 11;
    for (int i = 0; i < len; i++) {
        const unsigned char ch = (unsigned char)text[i];
        if (ch < 7 || ch > 188)
            continue;
        const unsigned code = CCCode(ch);
        if (!code)
            continue;
        if (code < 256) {
            if (s_CCPending) {
                s_CCQueue[s_CCWrite] = (unsigned short)((s_CCQueue[s_CCWrite] & 0xFF00) | Parity(code));
                s_CCWrite = (s_CCWrite + 1) & 255;
                s_CCPending = 0;
            } else if (CCFree() > 0) {
                s_CCQueue[s_CCWrite] = (unsigned short)(Parity(code) << 8);
                s_CCPending = 1;
            }
        } else {
            unsigned first = code >> 8;
            if (s_CCChannel == 2 || s_CCChannel == 4)
                first += 8;
            Queue(CodePair(first, code & 0xFF));
        }
    }
    return 0;
}

static void WaitCaptionTaken()
{
    while (EncoderRead(2) & 8) {
    }
}

int ZOL_CC_OutputToTV(void)
{
    if (s_CCRead == s_CCWrite && !s_CCPending)
        return 0;
    WaitCaptionTaken();
    if (s_CCRead == s_CCWrite)
        ClosePending();
    const unsigned short pair = s_CCQueue[s_CCRead];
    ZOL_OutCX25874(0xC0, (unsigned char)(pair >> 8));
    ZOL_OutCX25874(0xC2, (unsigned char)pair);
    s_CCRead = (s_CCRead + 1) & 255;
    return 0;
}

int ZOL_WriteCloseCaption(unsigned short pair)
{
    WaitCaptionTaken();
    ZOL_OutCX25874(0xC0, (unsigned char)(pair >> 8));
    ZOL_OutCX25874(0xC2, (unsigned char)(pair & 0xFF));
    return 0;
}
