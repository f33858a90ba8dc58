// The simulated display controller's picture: at every vertical blank the
// display registers, the palette, gamma and OSD palette memories and video
// memory are decoded into the layer state of the software compositor, which
// then draws the frame the controller would send out. Nothing of the
// handheld backend is consulted: what the registers say is what is shown.
// The blitter and rotator likewise run from their registers alone.
#include <stdio.h>
#include <string.h>

#include "zol_lowLevelGP2XHw.h"
#include "zol_lowLevelGP2XSim.h"
#include "zol_lowLevelWin.h"

// The compositor's layer state (zol_lowLevelWinState.cpp) is filled from the
// registers before each frame; its output goes here.
static unsigned char *s_pOut = 0;
static int s_nOutW = 320, s_nOutH = 240;

bool ZOL_WinCurrentFrame(ZOL_WinFrame *f)
{
    if (!s_pOut || !g_GP2X_VIDEO_BASE_PTR)
        return false;
    f->out = s_pOut;
    f->w = s_nOutW;
    f->h = s_nOutH;
    f->tv = g_ulDISPLAY_MODE > 4;
    return true;
}

// The software compositor's own presentation is never used here: the
// simulator keeps and captures the frame itself at the vertical blank.
extern "C" int GP2XSim_DesktopPresent(void) { return 0; }

namespace {

const unsigned short *s_regs;

unsigned R(unsigned off) { return s_regs[(off & (GP2X_REG_SIZE - 1)) >> 1]; }
unsigned Pair(unsigned off) { return R(off) | R(off + 2) << 16; }
unsigned Offset(unsigned phys) { return phys - GP2X_VIDEO_PHYS; }

// The display-mode code of a class, width and height, as the handheld numbers them.
unsigned ModeCode(bool tv, bool pal, int w, int h)
{
    static const int s_size[33][2] = {
        {320, 240}, {160, 240}, {160, 120}, {80, 120},  {80, 60},   {320, 240}, {720, 480}, {720, 240}, {584, 480},
        {512, 240}, {392, 240}, {360, 480}, {360, 240}, {296, 240}, {256, 240}, {184, 240}, {184, 120}, {96, 120},
        {96, 60},   {320, 240}, {720, 576}, {720, 288}, {704, 576}, {512, 288}, {392, 288}, {360, 576}, {360, 288},
        {352, 288}, {256, 288}, {184, 288}, {184, 144}, {96, 144},  {96, 72}};
    const unsigned first = !tv ? 0 : (pal ? 19 : 5), last = !tv ? 4 : (pal ? 32 : 18);
    for (unsigned c = first; c <= last; c++)
        if (s_size[c][0] == w && s_size[c][1] == h)
            return c;
    return first;
}

void DecodeYUV(bool tv)
{
    for (int p = 0; p < 2; p++) {
        // Index 0 of the compositor's state is plane 1: block 0x2886, flags at bit 0.
        const unsigned r = p ? 0x2A : 0, shift = p ? 5 : 0, b = p ? 0x28B0 : 0x2886;
        ZOL_YUVPlaneState &s = g_YUVPlane[p];
        s.enable = (R(0x2880) >> p) & 1;
        const unsigned line = R(0x2892 + r);
        s.srcWidth = (unsigned short)(tv ? line / 2 : line);
        s.x1 = (unsigned short)R(0x2896 + r);
        s.x2 = (unsigned short)R(0x2898 + r);
        s.y1 = (unsigned short)R(0x289A + r);
        s.split = (unsigned short)R(0x289C + r);
        s.y2 = (unsigned short)R(0x289E + r);
        const unsigned t = (R(0x2882) >> shift) & 0xF;
        s.top.mirror = (t >> 3) & 1;
        s.top.flip = (t >> 2) & 1;
        s.bottom.mirror = (t >> 1) & 1;
        s.bottom.flip = t & 1;
        // In TV modes the field addresses are (e, e + line) with a flip, (e + line, e) without.
        s.top.address = Offset(tv && !s.top.flip ? Pair(0x28A4 + r) : Pair(0x28A0 + r));
        s.bottom.address = Offset(tv && !s.bottom.flip ? Pair(0x28AC + r) : Pair(0x28A8 + r));
        // The controller keeps bits 10 and up of step x line.
        for (int part = 0; part < 2; part++) {
            ZOL_YUVScalerState &sc = g_YUVScaler[2 * p + part];
            sc.hstep = (unsigned short)R(part ? b + 2 : b);
            const unsigned long long q = R(part ? b + 8 : b + 4) | (unsigned long long)R(part ? b + 10 : b + 6) << 16;
            sc.vstep = (unsigned short)(line ? (q << 10) / line : 1024);
        }
    }
    g_bYUVFirstPlanePriority = !(R(0x2884) & 0x400);
    const unsigned bc = R(0x2934);
    g_scYUVBrightness = (signed char)(bc & 0xFF);
    g_ucYUVContrast = (unsigned char)((bc >> 8) & 7);
    for (int q = 0; q < 4; q++) {
        const unsigned cb = R(0x2936 + 4 * q), cr = R(0x2938 + 4 * q);
        g_sMLC_HUECb_A[q] = (signed char)(cb >> 8);
        g_sMLC_HUECb_B[q] = (signed char)(cb & 0xFF);
        g_sMLC_HUECr_A[q] = (signed char)(cr >> 8);
        g_sMLC_HUECr_B[q] = (signed char)(cr & 0xFF);
    }
}

} // namespace

void GP2XSim_DecodeFrame(const GP2XSimDisplay *d, unsigned char *out, int *width, int *height)
{
    s_regs = d->regs;
    g_GP2X_VIDEO_BASE_PTR = d->video;
    g_pGP2X_DUALCORE_MEM = d->upper + 0x100000;
    g_ulWinRecordAddressBase = GP2X_VIDEO_PHYS;

    // Output: panel, or NTSC / PAL TV (line count register).
    const bool tv = R(0x2800) & 0x100, pal = tv && R(0x2818) > 270;
    static const int s_depth[4] = {4, 8, 16, 24};
    g_nColorBitDepth = s_depth[(R(0x28DA) >> 9) & 3];
    const int w = (int)R(0x3010), field = (int)R(0x3014);
    const int lineBytes = w * g_nColorBitDepth / 8;
    const int factor = lineBytes && (int)R(0x290C) >= 2 * lineBytes ? 2 : 1;
    g_nScreenSizeX = w;
    g_nScreenSizeY = field * factor;
    g_ulDISPLAY_MODE = ModeCode(tv, pal, w, field * factor);
    g_bTVInterlace = !tv || (R(0x2800) & 0x20) != 0;
    s_nOutW = tv ? 720 : 320;
    s_nOutH = !tv ? 240 : (pal ? 576 : 480);

    // RGB layer.
    g_ulRGBVideoMemOffset = Offset(Pair(0x2912));
    memcpy(g_ulRGBColorTable, d->palette, sizeof g_ulRGBColorTable);
    g_ulRegionColorKey = Pair(0x2902) & 0xFFFFFF;
    for (unsigned r = 1; r <= 5; r++) {
        ZOL_RGBRegion &g = g_RGBLayerRegion[r - 1];
        g.enable = (R(0x2880) >> (r + 1)) & 1;
        g.show = (R(0x28DA) >> 2 * (r - 1)) & 1;
        g.mode = (unsigned short)((R(0x28DC) >> 2 * (r - 1)) & 3);
        g.alpha = (unsigned short)((r <= 3 ? R(0x28DE) >> 4 * (r - 1) : R(0x28E0) >> 4 * (r - 4)) & 15);
        if (r <= 4) {
            const unsigned at = 0x28E2 + 8 * (r - 1);
            g.x1 = (unsigned short)R(at);
            g.x2 = (unsigned short)R(at + 2);
            g.y1 = (unsigned short)R(at + 4);
            g.y2 = (unsigned short)R(at + 6);
        }
    }

    DecodeYUV(tv);

    // Gamma.
    g_bEnableGamma = !(R(0x2880) & 0x1000);
    memcpy(g_ulGammaTable, d->gamma, sizeof g_ulGammaTable);

    // OSD: its palette memory keeps Y, U, V and a 4-bit opacity.
    g_bOSDLayerEnable = (R(0x2880) >> 7) & 1;
    g_ulOSDHeaderEvenField = Offset(Pair(0x291A));
    g_ulOSDHeaderOddField = Offset(Pair(0x2916));
    for (int i = 0; i < 256; i++) {
        const unsigned e = d->osdPalette[i];
        g_ulOSDPalette[i] = (e & 0xFFFF) | ((e >> 16) & 0xFF) << 16 | ((e >> 24) & 0xF) << 28;
    }

    // SPU.
    g_bSPULayerEnable = (R(0x2880) >> 8) & 1;
    g_bSPUonTopOfOSDLayer = !(R(0x2880) & 0x800);
    g_bSPUHighlight = (R(0x2974) & 4) != 0;
    g_ulSPUBaseCmdMemOffset = Offset(Pair(0x2978));
    g_ulSPUHighlightInfoMemOffset = Offset(Pair(0x297C));
    for (unsigned i = 0; i < 16; i++) {
        const unsigned a = R(0x2980 + 4 * i), b = R(0x2982 + 4 * i);
        g_ulSPUColorPalette[i] = (a >> 8) << 24 | (a & 0xFF) << 8 | (b & 0xFF);
    }

    // Cursor: the opacities also sit in the size register.
    const unsigned cs = R(0x291E);
    g_cursorLayer.enable = (R(0x2880) >> 9) & 1;
    g_cursorLayer.size = (cs & 0xFF) == 32 ? 0 : 1;
    g_cursorLayer.colour1 = (Pair(0x2928) & 0x0FFFFFFF) | ((cs >> 8) & 15) << 28;
    g_cursorLayer.colour2 = (Pair(0x2924) & 0x0FFFFFFF) | ((cs >> 12) & 15) << 28;
    g_cursorLayer.offset = Offset(Pair(0x2930)) & ~3u;
    g_cursorLayer.x = (unsigned short)R(0x2920);
    g_cursorLayer.y = (unsigned short)R(0x2922);

    s_pOut = out;
    ZOL_LowLevelAPI_SoftRender_Compose();
    *width = s_nOutW;
    *height = s_nOutH;
}

// ---- Blitter and rotator -----------------------------------------------------------------------------

extern "C" int GP2XSim_DesktopHwBitBlt(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                                       unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                                       unsigned short colour0, unsigned short colour1);
extern "C" int GP2XSim_DesktopHwBitBltRotate(unsigned dstOffset, int dstPitch, unsigned short width,
                                             unsigned short height, unsigned srcOffset, int srcPitch, unsigned mode);

void GP2XSim_RunBlit(const unsigned *b, unsigned char *video)
{
    g_GP2X_VIDEO_BASE_PTR = video;
    const unsigned dc = b[0x00 / 4], sc = b[0x0C / 4], ctrl = b[0x30 / 4], size = b[0x2C / 4];
    const bool dst16 = dc & 0x20, mono = sc & 0x40, src16 = sc & 0x20;
    const unsigned dstStride = b[0x08 / 4], srcStride = b[0x14 / 4];
    const int dstPitch = (int)(dst16 ? dstStride / 2 : dstStride);
    const int srcPitch = (int)(mono ? srcStride * 8 : (src16 ? srcStride / 2 : srcStride));
    const unsigned flags = (ctrl & 0xFF) | (dst16 ? 0 : 0x100) | (mono ? 0x200 : 0) | (ctrl & 0x800 ? 0x400 : 0);
    GP2XSim_DesktopHwBitBlt(Offset(b[0x04 / 4]), dstPitch, (unsigned short)(size & 0xFFFF), (unsigned short)(size >> 16),
                            Offset(b[0x10 / 4]), srcPitch, flags, (unsigned short)(ctrl >> 16),
                            (unsigned short)b[0x1C / 4], (unsigned short)b[0x18 / 4]);
}

void GP2XSim_RunRotate(const unsigned *b, unsigned char *video)
{
    g_GP2X_VIDEO_BASE_PTR = video;
    const unsigned c = b[0x100 / 4], rotation = (c >> 3) & 3, n = ((c >> 1) & 3) + 1;
    const unsigned g = b[0x104 / 4], size = b[0x10C / 4], w = size & 0xFFFF, h = size >> 16;
    // The source register points at the first pixel read; undo that start.
    unsigned m = 0;
    if (rotation == 1)
        m = g * (h - 1);
    else if (rotation == 2)
        m = g * (h - 1) + n * (w - 1);
    else if (rotation == 3)
        m = n * (w - 1);
    const unsigned mode = rotation | (n == 1 ? 0 : (n == 2 ? 4 : 8));
    GP2XSim_DesktopHwBitBltRotate(Offset(b[0x114 / 4]), (int)(b[0x108 / 4] / n), (unsigned short)w, (unsigned short)h,
                                  Offset(b[0x110 / 4]) - m, (int)(g / n), mode);
}
