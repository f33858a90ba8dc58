// Demo part: twister and credits. Each frame is drawn from t alone: the sky,
// eight ray triangles, the bar row by row (face extents from two 256-entry
// sine tables, texels from the interleaved face map) and the 67 credit lines.
#include "dp_twister.h"

#include <cmath>
#include <cstdint>

#include "dp_voxel.h"
#include "zol_basictools.h"
#include "zol_draw.h"
#include "zol_lowlevel.h"

int sintab[256], costab[256];
unsigned twisterMap[128 * 128];
int framec1 = 0, framec2 = 0, framec3 = 0;
int rays_x = 86, rays_y = 96, rays_r = 700, rays_rayNum = 7;
float rays_rayAngle = 25, rays_theta = 0;
unsigned short rays_color = 0x3474;

// Frame size; kept in this module only (the voxel module has its own copy).
static int w = 320, h = 240;
static int s_RGB_FIRST_BUF = 1;

static const unsigned TWISTER_FRAME_A = 0x220000;
static const unsigned TWISTER_FRAME_B = 0x26C000;
static const unsigned short SKY = 0x869B; // (128, 208, 216)
static const double PI = 3.14159265359;

// The frame is drawn here, in ordinary (cached) memory, and copied to video
// memory once it is finished: the handheld maps video memory uncached, and
// the sky, the rays, the bar and the text overdraw each other pixel by pixel.
alignas(32) static unsigned short s_Frame[360 * 288];
// Bytes of s_Frame that hold only the sky (0 at first): the copy of each
// finished frame to video memory clears it for the next one.
static unsigned s_ulClearBytes = 0;

void fillTriangle2(unsigned short *dst, int x0, int y0, int x1, int y1, int x2, int y2, unsigned short colour)
{
    int t;
    if (y0 > y1) {
        t = x0, x0 = x1, x1 = t;
        t = y0, y0 = y1, y1 = t;
    }
    if (y1 > y2) {
        t = x1, x1 = x2, x2 = t;
        t = y1, y1 = y2, y2 = t;
    }
    if (y0 > y1) {
        t = x0, x0 = x1, x1 = t;
        t = y0, y0 = y1, y1 = t;
    }
    int d01 = y1 - y0, dx01 = x1 - x0;
    if (d01 <= 0)
        d01 = 1;
    int d02 = y2 - y0, dx02 = x2 - x0;
    if (d02 <= 0)
        d02 = 1, dx02 = 0;
    int d12 = y2 - y1, dx12 = x2 - x1;
    if (d12 <= 0)
        d12 = 1, dx12 = 0;
    const bool shortFirst = x0 < x1;

    // Rows outside the frame would be clipped whole by the line drawer; they
    // are skipped here instead (rays reach 700 pixels past the frame).
    auto span = [&](int y, int xs, int xl) {
        if (y >= 0 && y < h) {
            const int a = xs < xl ? xs : xl, b = xs < xl ? xl : xs;
            const int from = a < 0 ? 0 : a, to = b >= w ? w : b + 1;
            if (from < to)
                ZOL_TouchLines(dst + y * w + from, dst + y * w + to);
        }
        if (shortFirst)
            ZOL_DrawLine16(dst, w, h, xs, y, xl, y, colour);
        else
            ZOL_DrawLine16(dst, w, h, xl, y, xs, y, colour);
    };
    const int top1 = y0 < 0 ? -y0 : 0;
    const int end1 = y1 - y0 < h - y0 ? y1 - y0 : h - y0;
    for (int j = top1; j < end1; j++) {
        const long long xs = x0 + (d01 + 2LL * dx01 * j) / (2LL * d01);
        const long long xl = x0 + (d02 + 2LL * dx02 * j) / (2LL * d02);
        span(y0 + j, (int)xs, (int)xl);
    }
    const int top2 = y1 < 0 ? -y1 : 0;
    const int end2 = y2 - y1 < h - y1 ? y2 - y1 : h - y1;
    for (int j = top2; j < end2; j++) {
        const long long xs = x1 + (d12 + 2LL * dx12 * j) / (2LL * d12);
        const long long xl = x0 + ((long long)(y1 - y0 + j) * 2 * dx02 + d02) / (2LL * d02);
        span(y1 + j, (int)xs, (int)xl);
    }
}

void rays(unsigned short *dst, unsigned t)
{
    rays_theta = (float)t / 2160.0f;
    const int spread = 360 / rays_rayNum;
    for (int i = 0; i <= rays_rayNum; i++) {
        const float a = (float)(rays_theta + i * spread * PI / 180.0);
        const float b = (float)(a + rays_rayAngle * PI / 180.0);
        const int x1 = (int)(float)(rays_x + rays_r * std::cos((double)a));
        const int y1 = (int)(float)(rays_y + rays_r * std::sin((double)a));
        const int x2 = (int)(float)(rays_x + rays_r * std::cos((double)b));
        const int y2 = (int)(float)(rays_y + rays_r * std::sin((double)b));
        fillTriangle2(dst, rays_x, rays_y, x1, y1, x2, y2, rays_color);
    }
}

void twister(unsigned short *dst, unsigned t)
{
    const unsigned F = t >> 5;
    framec1 = framec2 = framec3 = (int)F;
    for (int i = 0; i < h; i++) {
        unsigned short *row = dst + i * w + (w >> 2) + 96;
        const unsigned wobble = ((unsigned)i * (unsigned)costab[F & 255] + F) >> 9;
        const unsigned phase = ((unsigned)(i >> 2) + F + (unsigned)costab[wobble & 255]) & 255;
        const int texRow = i * 128;
        for (int k = 0; k < 4; k++) {
            const unsigned idx = (phase + 64 * k) & 255;
            const int s = sintab[idx] >> 1, c = costab[idx] >> 1;
            const int count = c - s;
            if (count <= 0)
                continue; // turned away
            const int step = 16384 / (count + 1);
            const int shift = (k & 1) ? 0 : 16; // faces 1, 3: handheld; 0, 2: Ostrel
            unsigned short *out = row + s;
            ZOL_TouchLines(out, out + count);
            int acc = 0;
            if (count >= 64) {
                for (int l = 0; l < count; l++, acc += step)
                    out[l] = (unsigned short)(twisterMap[(((l + acc) >> 7) + texRow) & 0x3FFF] >> shift);
            } else {
                const int keep = 32 - (count >> 1);
                for (int l = 0; l < count; l++, acc += step)
                    out[l] = blend1(0, (unsigned short)(twisterMap[(((l + acc) >> 7) + texRow) & 0x3FFF] >> shift), keep);
            }
        }
    }
}

// Everything over the sky.
static void DrawTwisterScene(unsigned short *p, unsigned t, int W)
{
    rays(p, t);
    twister(W == 320 ? p : p + 24, t);
    unsigned short *q = W == 320 ? p + 4 : p + 24;
    const int rise = (int)(t / 30);
    for (int n = 0; n < 67; n++)
        credits(q, h - rise + 150 + 26 * n, 37 * n);
}

void DrawTwisterFrame(unsigned short *p, unsigned t, int W, int H)
{
    if (((uintptr_t)p & 3u) == 0 && (W * H) % 2 == 0) {
        ZOL_FAST_MEMSET(p, SKY * 0x10001u, (unsigned)(W * H) * 2u);
    } else {
        for (int i = 0; i < W * H; i++)
            p[i] = SKY;
    }
    DrawTwisterScene(p, t, W);
}

int OSTREL_DP_Twister_Reset(void) { return 1; }

int OSTREL_DP_Twister_Init(unsigned mode)
{
    for (int n = 1; n <= 4; n++)
        ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
    ZOL_ModifyRGBbpp(16);
    w = mode == 0 ? 320 : 360;
    h = mode == 26 ? 288 : 240;
    rays_color = color(55, 143, 167);
    rays_rayAngle = (float)(180 / rays_rayNum);
    framec1 = framec2 = framec3 = 0;
    rays_y = 96;
    rays_x = 86;
    for (int j = 0; j < 256; j++) {
        const double a = 2 * (j * 0.00390625 * 3.14);
        sintab[j] = (int)(std::sin(a) * 127 + 127);
        costab[j] = (int)(std::cos(a) * 127 + 127);
    }
    for (int k = 0; k < 128 * 128; k++)
        twisterMap[k] = (unsigned)BMP_TWISTER_OSTREL[k] << 16 | BMP_GP2X[k];
    return 1;
}

int OSTREL_DP_Twister_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration;
    const int W = mode == 0 ? 320 : 360;
    const int H = mode == 26 ? 288 : 240;
    const unsigned offset = s_RGB_FIRST_BUF ? TWISTER_FRAME_A : TWISTER_FRAME_B;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    if (base) {
        const unsigned bytes = (unsigned)(W * H) * 2u;
        if (s_ulClearBytes == bytes)
            DrawTwisterScene(s_Frame, elapsed, W);
        else
            DrawTwisterFrame(s_Frame, elapsed, W, H);
        ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(s_Frame, (unsigned char *)base + offset, bytes, SKY * 0x10001u);
        s_ulClearBytes = bytes;
    }

    ZOL_SetRGBStartAddress(offset);
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
