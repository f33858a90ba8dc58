// The test scene of the display layers, built through the low-level API
// alone, so that any backend can show it: two YUV planes, OSD areas, an SPU
// band with a highlight, the RGB layer with its five regions and colour key,
// and the cursor. Used by display_scene and by the handheld's tests.
#ifndef DISPLAY_SCENE_H
#define DISPLAY_SCENE_H

#include <cmath>
#include <cstring>
#include <numeric>

#include "zol_lowLevelCommon.h"
#include "zol_lowlevel.h"

namespace display_scene {

inline unsigned char *g_mem = nullptr;


inline void Put16(unsigned off, unsigned v)
{
    g_mem[off] = (unsigned char)v;
    g_mem[off + 1] = (unsigned char)(v >> 8);
}

inline unsigned RGB565(int r, int g, int b) { return (unsigned)((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); }

inline void BuildDisplayScene(unsigned code, unsigned char *mem)
{
    g_mem = mem;
    ZOL_SetDisplayMode(code, 16);
    memset(g_mem, 0, 0x7F0000);
    // Neutral picture controls and no gamma, whatever an earlier scene set.
    ZOL_SetYUVBrightness(0);
    ZOL_SetYUVContrast(0);
    for (unsigned q = 0; q < 4; q++)
        ZOL_SetYUVSaturationAndHUE(q, 128, 0);
    ZOL_EnableGamma(0);
    // Output size: the panel, or the TV screen (rows doubled).
    const int w = code <= 4 ? 320 : 720, h = code <= 4 ? 240 : (code <= 18 ? 480 : 576);
    const bool tv = code > 4;
    const int lines = tv ? h / 2 : h; // field lines of the YUV, OSD and cursor layers
    int sx, sy;
    ZOL_GetDisplaySize(&sx, &sy);

    // ---- YUV plane 1: a 64x48 colour gradient stretched over the left two thirds.
    const unsigned grad = 0x400000;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x += 2) {
            unsigned char *q = g_mem + grad + (y * 64 + x) * 2;
            double a = x / 64.0 * 6.2831853, s = 0.3 + 0.7 * y / 48.0;
            q[0] = (unsigned char)(40 + 3 * x);
            q[1] = (unsigned char)(128 + 110 * s * std::cos(a));
            q[2] = (unsigned char)(40 + 3 * (x + 1));
            q[3] = (unsigned char)(128 + 110 * s * std::sin(a));
        }
    int x2 = w * 2 / 3, y2 = lines * 2 / 3;
    int outRows = tv ? 2 * y2 : y2;
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, (unsigned short)x2, (unsigned short)y2, (unsigned short)y2, 64, grad, 0, 0, grad,
                         0, 0);
    // The controller keeps the vertical step as step x source line / 1024 in
    // whole units: a step it can hold exactly shows alike on every backend.
    const unsigned line = tv ? 128 : 64, unit = 1024 / std::gcd(line, 1024u);
    unsigned vstep = 48 * 1024 / (unsigned)outRows;
    vstep -= vstep % unit;
    ZOL_SetYUVVideoPlaneScaler(1, 1, (unsigned short)(64 * 1024 / (x2 + 1)), (unsigned short)vstep);

    // ---- YUV plane 0: a grey and blue checkerboard in the lower right, under plane 1.
    const unsigned check = 0x500000;
    const int cw = w, ch = tv ? h : lines;
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < cw; x += 2) {
            bool dark = ((x / 16) ^ (y / (tv ? 32 : 16))) & 1;
            unsigned char *q = g_mem + check + (y * cw + x) * 2;
            q[0] = q[2] = (unsigned char)(dark ? 60 : 170);
            q[1] = (unsigned char)(dark ? 170 : 128);
            q[3] = (unsigned char)(dark ? 110 : 128);
        }
    ZOL_SetYUVVideoPlane(0, 1, (unsigned short)(w / 3), (unsigned short)(lines / 3), (unsigned short)(w - 1),
                         (unsigned short)lines, (unsigned short)lines, (unsigned short)cw, check, 0, 0, check, 0, 0);
    ZOL_SetYUVVideoPlaneScaler(0, 1, 1024, 1024);
    ZOL_SetYUVVideoPlanePriority(1);

    // ---- OSD: a translucent ring (8 bits, plain) and run-length coded stripes with header alpha.
    unsigned pal[256];
    for (int k = 0; k < 256; k++) {
        int r = k < 128 ? 255 : 255 - (k - 128) * 2, g = k < 128 ? k * 2 : 255, b = 64;
        pal[k] = k == 0 ? 0u : 0xC0u << 24 | (unsigned)r << 16 | (unsigned)g << 8 | (unsigned)b;
    }
    ZOL_SetOSDPaletteUsingRGB(0, pal, 256);
    const unsigned osd1 = 0x600000, osd2 = 0x620000;
    int ox = w / 10, oy = lines / 2, ow = w / 4, oh = lines / 3;
    ZOL_WriteOSDHeader(osd1, osd2, (unsigned short)ox, (unsigned short)oy, (unsigned short)(ox + ow - 1),
                       (unsigned short)(oy + oh), 8, 0, 0, 1, 0, 0);
    for (int y = 0; y < oh; y++)
        for (int x = 0; x < ow; x++) {
            double dx = (x - ow / 2.0) / (ow / 2.0), dy = (y - oh / 2.0) / (oh / 2.0);
            double d = std::sqrt(dx * dx + dy * dy);
            g_mem[osd1 + 12 + y * ow + x] = (unsigned char)(d > 1.0 || d < 0.55 ? 0 : 1 + (int)(254 * (d - 0.55) / 0.45));
        }
    int sxo = w * 11 / 20, syo = lines / 8, sw = w / 3, shh = lines / 4;
    ZOL_WriteOSDHeader(osd2, 0xFFFFFFFF, (unsigned short)sxo, (unsigned short)syo, (unsigned short)(sxo + sw - 1),
                       (unsigned short)(syo + shh), 8, 1, 1, 1, 11, 0);
    unsigned p = osd2 + 12;
    for (int y = 0; y < shh; y++)
        for (int x = 0; x < sw;) {
            int run = sw - x < 12 ? sw - x : 12;
            int colour = ((x / 12 + y / 6) % 3 == 0) ? 0 : 20 + (x * 200 / sw);
            g_mem[p++] = (unsigned char)(192 + run);
            g_mem[p++] = (unsigned char)colour;
            x += run;
        }
    ZOL_SetOSDPlane(1, osd1, osd1);

    // ---- SPU: a band of colour bars across the bottom, with a highlighted middle.
    const unsigned cmd = 0x700000, hl = 0x700100, top = 0x710000, bottom = 0x720000;
    const unsigned yuvBars[4] = {ZOL_RGBtoYUY2Color(20, 20, 20), ZOL_RGBtoYUY2Color(230, 230, 40),
                                 ZOL_RGBtoYUY2Color(40, 200, 230), ZOL_RGBtoYUY2Color(230, 60, 160)};
    for (int i = 0; i < 4; i++) {
        ZOL_SetSPUColor((unsigned short)i, yuvBars[i]);
        ZOL_SetSPUColor((unsigned short)(8 + i), ZOL_RGBtoYUY2Color(255 - 60 * i, 255, 255 - 40 * i));
    }
    // SPU lines count frame lines: the panel halves them.
    const int spuLines = tv ? h : 2 * h;
    int bandTop = spuLines * 3 / 4, bandEnd = spuLines * 9 / 10;
    ZOL_WriteSPUBaseCmd(cmd, 0, 0, 0x3210, 0xFA6F, (unsigned short)bandTop, (unsigned short)bandEnd, top, bottom);
    ZOL_WriteSPUHighlightInfo(hl, (unsigned short)(w * 2 / 5), (unsigned short)(bandTop + (bandEnd - bandTop) / 4),
                              (unsigned short)(w * 3 / 5), (unsigned short)(bandEnd - (bandEnd - bandTop) / 4), 0xBA98,
                              0xFFFF);
    for (unsigned field : {top, bottom}) {
        unsigned q = field;
        for (int line = 0; line < h; line++) {
            // Runs of 20 pixels cycling through values 1, 2, 3, 0: code (20 << 2 | v), three nibbles 0x05v.
            int x = 0, v = (line / 6) % 4;
            bool high = true;
            auto nibble = [&](unsigned n) {
                if (high)
                    g_mem[q] = (unsigned char)(n << 4);
                else
                    g_mem[q++] |= (unsigned char)n;
                high = !high;
            };
            while (x + 20 < w) {
                unsigned code = 20u << 2 | (unsigned)((v + x / 20) % 4);
                nibble(code >> 8);
                nibble((code >> 4) & 15);
                nibble(code & 15);
                x += 20;
            }
            for (int k = 0; k < 4; k++)
                nibble(k == 3 ? 1u : 0u); // the rest of the line in value 1
            if (!high)
                q++;
        }
    }
    ZOL_SetSPUPlane(1, 1, 1, cmd, hl);

    // ---- RGB layer: a 16-bit picture with a border, disc and magenta key spots.
    const unsigned frame = ZOL_RGB_FRAME0;
    for (int y = 0; y < sy; y++)
        for (int x = 0; x < sx; x++) {
            int r = x * 255 / sx, g = y * 255 / sy, b = 255 - r / 2;
            if (x < 3 || y < 3 || x >= sx - 3 || y >= sy - 3)
                r = g = b = 255;
            double dx = x - sx * 0.8, dy = y - sy * 0.3;
            if (dx * dx + dy * dy < (sy * 0.12) * (sy * 0.12))
                r = 250, g = 250, b = 240;
            if (x >= sx * 6 / 10 && y >= sy * 55 / 100 && y < sy * 72 / 100 && ((x / 10 + y / 10) & 1))
                r = 255, g = 0, b = 255; // colour key spots
            Put16(frame + (unsigned)(y * sx + x) * 2, RGB565(r, g, b));
        }
    ZOL_SetRGBStartAddress(frame);
    ZOL_SetRGBRegionColorKey(0xFF00FF);
    // Region 5: the whole picture at alpha 5 over the lower layers.
    ZOL_SetRGBRegionOperation(5, 1, 1, 2, 5, 0, 0, 0, 0);
    // Region 1: opaque box around the disc.
    ZOL_SetRGBRegionOperation(1, 1, 1, 2, 15, (unsigned short)(w * 65 / 100), (unsigned short)(lines / 10),
                              (unsigned short)(w * 95 / 100), (unsigned short)(lines / 2));
    // Region 2: a hole on the left.
    ZOL_SetRGBRegionOperation(2, 1, 0, 0, 0, (unsigned short)(w / 20), (unsigned short)(lines / 10),
                              (unsigned short)(w * 3 / 10), (unsigned short)(lines * 4 / 10));
    // Region 3: colour-keyed and opaque over the key spots.
    ZOL_SetRGBRegionOperation(3, 1, 1, 1, 15, (unsigned short)(w * 6 / 10), (unsigned short)(lines * 55 / 100),
                              (unsigned short)(w * 95 / 100), (unsigned short)(lines * 72 / 100));

    // ---- Cursor: a 32x32 arrow, white outline, dark translucent fill, an inverting tail.
    const unsigned image = 0x7F4800;
    memset(g_mem + image, 0xAA, 512); // transparent, both fields
    for (int field = 0; field < 2; field++)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                int v = 2;
                if (x <= y && x < 20 && y < 24)
                    v = (x == 0 || x == y || y == 23) ? 1 : 0;
                else if (y >= 22 && y < 30 && x >= 10 && x < 14)
                    v = 3;
                unsigned byte = image + field * 256 + y * 8 + x / 4;
                g_mem[byte] = (unsigned char)((g_mem[byte] & ~(3 << ((x & 3) * 2))) | v << ((x & 3) * 2));
            }
    ZOL_SetCursorParams(1, 32, 0xF0FFFFFF, 0x90000020, image);
    ZOL_MoveCursor((unsigned short)(w * 45 / 100), (unsigned short)(lines * 35 / 100));
}

// The second scene: what the first leaves out. An 8-bit RGB layer through
// the palette, blended over a YUV plane split into a top part and a
// mirrored, flipped bottom part; picture controls that differ per quadrant;
// a gamma curve; and RGB content made by the blitter (copy, fill, 1-bit
// expansion) and the rotator.
inline void BuildControlsScene(unsigned code, unsigned char *mem)
{
    g_mem = mem;
    ZOL_SetDisplayMode(code, 8);
    memset(g_mem, 0, 0x7F0000);
    ZOL_SetOSDPlane(0, 0, 0);
    ZOL_SetSPUPlane(0, 0, 0, 0, 0);
    const bool tv = code > 4;
    const int w = code <= 4 ? 320 : 720;
    const int lines = code <= 4 ? 240 : (code <= 18 ? 240 : 288);
    int sx, sy;
    ZOL_GetDisplaySize(&sx, &sy);

    // YUV plane 1: two pictures, the lower one shown mirrored and upside down.
    const unsigned top = 0x400000, bottom = 0x480000;
    const int srcW = 128, srcH = 160;
    for (int y = 0; y < srcH; y++)
        for (int x = 0; x < srcW; x += 2) {
            unsigned char *a = g_mem + top + (y * srcW + x) * 2, *b = g_mem + bottom + (y * srcW + x) * 2;
            a[0] = a[2] = (unsigned char)(30 + y);
            a[1] = (unsigned char)(60 + x);
            a[3] = (unsigned char)(200 - x / 2);
            b[0] = b[2] = (unsigned char)(((x / 16 + y / 16) & 1) ? 200 : 70);
            b[1] = (unsigned char)(90 + y / 2);
            b[3] = (unsigned char)(150 + (x & 63));
        }
    const int split = lines / 2;
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, (unsigned short)(w - 1), (unsigned short)lines, (unsigned short)split,
                         (unsigned short)srcW, top, 0, 0, bottom, 1, 1);
    ZOL_SetYUVVideoPlaneScaler(1, 1, 1024 * srcW / w * 1, 512);
    ZOL_SetYUVVideoPlaneScaler(1, 0, 256, 1024);
    ZOL_SetYUVVideoPlanePriority(0);
    ZOL_SetYUVBrightness(12);
    ZOL_SetYUVContrast(2);
    const unsigned char sat[4] = {128, 200, 60, 128}, hue[4] = {0, 20, 230, 128};
    for (unsigned q = 0; q < 4; q++)
        ZOL_SetYUVSaturationAndHUE(q, sat[q], hue[q]);

    // The 8-bit RGB frame: bands of the palette, a box of key colour 0.
    unsigned pal[256];
    for (int k = 0; k < 256; k++)
        pal[k] = (unsigned)(k < 128 ? k * 2 : 255) << 16 | (unsigned)((k * 3) & 255) << 8 | (unsigned)(255 - k);
    ZOL_SetPalette(0, pal, 256);
    const unsigned frame = ZOL_RGB_FRAME0;
    for (int y = 0; y < sy; y++)
        for (int x = 0; x < sx; x++)
            g_mem[frame + y * sx + x] = (unsigned char)(1 + (x + 2 * y) % 250);
    // Blitter: copy a block, fill one, expand a 1-bit pattern in two colours.
    ZOL_HwBitBlt(frame + 10 * sx + 200, sx, 64, 40, frame + 150 * sx + 20, sx, 0x10C, 0, 0, 0);
    ZOL_WaitHwBlitter(0);
    ZOL_HwBitBlt(frame + 60 * sx + 30, sx, 50, 30, 0, 0, 0x10F, 0, 0, 0);
    ZOL_WaitHwBlitter(0);
    const unsigned mono = 0x600000;
    for (int i = 0; i < 64 * 32 / 8; i++)
        g_mem[mono + i] = (unsigned char)(i * 37 + 11);
    ZOL_HwBitBlt(frame + 120 * sx + 150, sx, 64, 32, mono, 64, 0x30C, 0, 7, 200);
    ZOL_WaitHwBlitter(0);
    // Rotator: a quarter turn of a 40x24 block of the frame.
    ZOL_HwBitBltRotate(frame + 170 * sx + 250, sx, 40, 24, frame + 5 * sx + 5, sx, 1);
    ZOL_WaitHwBlitter(1);
    ZOL_SetRGBStartAddress(frame);
    ZOL_SetRGBRegionColorKey(0);
    ZOL_SetRGBRegionOperation(5, 1, 1, 2, 9, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(4, 1, 1, 0, 15, (unsigned short)(w / 10), (unsigned short)(lines * 7 / 10),
                              (unsigned short)(w * 3 / 10), (unsigned short)(lines * 9 / 10));
    (void)tv;

    // Gamma: a curve that lifts the shadows.
    unsigned gamma[256];
    for (int i = 0; i < 256; i++) {
        const unsigned g = (unsigned)(255.0 * std::pow(i / 255.0, 0.6) + 0.5);
        gamma[i] = g | g << 8 | g << 16;
    }
    ZOL_SetGamma(0, gamma, 256);
    ZOL_EnableGamma(1);
}

} // namespace display_scene

#endif
