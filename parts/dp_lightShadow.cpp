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

void RenderLightObjects(unsigned *surface, int width, int height)
{
    for (int i = 0; i < LIGHTS; i++) {
        const unsigned *pat = i < 2 ? g_BigLightPat : g_SmallLightPat;
        const unsigned *cast = i < 2 ? g_dwBigLightCast : g_dwSmallLightCast;
        const unsigned *limit = g_LightRayLimit[i];
        const int n = PatSize(i);
        const int x0 = g_ObjX[i] - n / 2 + width / 2, y0 = g_ObjY[i] - n / 2 + height / 2;
        if (!(-n < x0 && x0 < width && -n < y0 && y0 < height))
            continue;
        const int c0 = x0 < 0 ? -x0 : 0, c1 = x0 + n > width ? width - x0 : n;
        const int r0 = y0 < 0 ? -y0 : 0, r1 = y0 + n > height ? height - y0 : n;
        for (int r = r0; r < r1; r++) {
            const unsigned *src = pat + r * n;
            unsigned *dst = surface + (y0 + r) * width + x0;
            for (int c = c0; c < c1; c++) {
                const unsigned w = src[c];
                const unsigned q = w >> 8;
                if (q != 0 && q < limit[w & 255])
                    dst[c] += cast[q];
            }
        }
    }
}

static void DrawMarker(unsigned *surface, int width, int height, const unsigned char *bmp, int size, int x0, int y0)
{
    for (int r = 0; r < size; r++) {
        const int y = y0 + r;
        if (y < 0 || y >= height)
            continue;
        for (int c = 0; c < size; c++) {
            const int x = x0 + c;
            const unsigned char *p = bmp + (r * size + c) * 3;
            if (x < 0 || x >= width || (p[0] == 255 && p[1] == 0 && p[2] == 255))
                continue;
            surface[y * width + x] = (unsigned)p[0] << 21 | (unsigned)p[1] << 11 | (unsigned)p[2] << 1;
        }
    }
}

void RenderLightMarkers(unsigned *surface, int width, int height)
{
    for (int i = 0; i < LIGHTS; i++) {
        if (i < 2)
            DrawMarker(surface, width, height, BMP_LIGHTCAP2, 17, g_ObjX[i] + 120, g_ObjY[i] + 82);
        else
            DrawMarker(surface, width, height, BMP_LIGHTCAP1, 11, g_ObjX[i] + 123, g_ObjY[i] + 85);
    }
}

// ---- Conversion to the frame ------------------------------------------------------------------
static inline unsigned char *PutColour(unsigned char *p, unsigned colour, int n)
{
    const unsigned char b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
    for (int k = 0; k < n; k++, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    return p;
}

static inline unsigned char *PutLight(unsigned char *p, const unsigned *src, int n)
{
    for (int k = 0; k < n; k++, p += 3) {
        const unsigned w = src[k];
        p[0] = w & (1u << 29) ? 255 : (unsigned char)(w >> 21);
        p[1] = w & (1u << 19) ? 255 : (unsigned char)(w >> 11);
        p[2] = w & (1u << 9) ? 255 : (unsigned char)(w >> 1);
    }
    return p;
}

static inline int Clip(int n, int room) { return n < 0 ? 0 : n > room ? room : n; }

void RenderLightShadowScreen(unsigned char *frame, int W, int H, const unsigned *rows, unsigned border,
                             const unsigned *surface, int x, int yc, int sw, int sh, int dh)
{
    if (dh < 0)
        dh = 0;
    if (sh <= 0 || sw < 0)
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

    for (int row = 0; row < H; row++) {
        unsigned char *p = frame + row * W * 3;
        const unsigned bg = rows[row];
        if (row < bandStart || row >= bandEnd) {
            PutColour(p, bg, W);
            continue;
        }
        const int j = row - bandStart;
        int room = W;
        int n = Clip(x - 5, room);
        p = PutColour(p, bg, n);
        room -= n;
        n = Clip(lb, room);
        p = PutColour(p, border, n);
        room -= n;
        n = Clip(vw, room);
        if (j >= u && j < u + dh)
            p = PutLight(p, surface + (((unsigned)(j - u) * step) >> 16) * sw + srcCol, n);
        else
            p = PutColour(p, border, n);
        room -= n;
        n = Clip(rb, room);
        p = PutColour(p, border, n);
        room -= n;
        PutColour(p, bg, room);
    }
}

// ---- Caption ------------------------------------------------------------------------------------
void RenderLightCaption(unsigned char *frame, int W, int H, unsigned t)
{
    const int s = (int)(t % 8000);
    int o = 120;
    if (s < 2500)
        o = _intcos(120, s, 5000) + 240;
    else if (s > 5500)
        o = _intcos(200, s - 5500, 5000) - 80;
    const unsigned char *bmp;
    int bw, bh, left;
    if (t % 16000 >= 8000) {
        bmp = BMP_LIGHT24BC;
        bw = 144;
        bh = 24;
        left = o + 20;
    } else {
        bmp = BMP_LIGHT30BP;
        bw = 177;
        bh = 31;
        left = o;
    }
    const int top = 190;
    const int rows = bh < H - top ? bh : H - top;
    const int c0 = left < 0 ? -left : 0;
    const int c1 = left + bw > W ? W - left : bw;
    for (int r = 0; r < rows; r++) {
        const unsigned char *src = bmp + r * bw * 3;
        unsigned char *dst = frame + ((top + r) * W + left) * 3;
        for (int c = c0; c < c1; c++) {
            const unsigned char *p = src + c * 3;
            if (p[0] == 255 && p[1] == 0 && p[2] == 255)
                continue;
            dst[c * 3] = p[0];
            dst[c * 3 + 1] = p[1];
            dst[c * 3 + 2] = p[2];
        }
    }
}

// ---- Part entry points -------------------------------------------------------------------------------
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
    memset(Surface(video, 0), 0, SURF_WORDS * 4);
    memset(Surface(video, 1), 0, SURF_WORDS * 4);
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
        memset(video + ZOL_RGB_FRAME0, 0, W * H * 3);
        memset(video + ZOL_RGB_FRAME1, 0, W * H * 3);
        const unsigned select = cp[ZOL_CP_SURF_SELECT] ? 1 : 0;
        cp[ZOL_CP_SURF_SELECT] = select;
        memset(Surface(video, select), 0, SURF_WORDS * 4);
        ZOL_ModifyRGBbpp(24);
        // The glow pipeline starts only in the glow phase: a first frame in
        // the shadow phase (a run that starts late) draws its lights alone.
        if (t <= GLOW_END) {
            ComputeGlowLights((int)t);
            StoreGlowSlots(cp, select);
            ZOL_CP_SetDone(cp, 0);
            ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
        }
        g_bLightShadowFirstPaint = 1;
    }

    unsigned rows[288];
    LightShadowRowColours(t, d, H, rows);

    const unsigned e = cp[ZOL_CP_SURF_SELECT] ? 1 : 0;
    const unsigned frameOffset = e ? ZOL_RGB_FRAME1 : ZOL_RGB_FRAME0;
    unsigned *S = Surface(video, e);
    int x, h;
    if (t <= GLOW_END) {
        if (ZOL_CP_GetDone(cp) == 0)
            return 0; // the second core is still summing: the shown frame stays
        ZOL_CP_SetDone(cp, 0);
        cp[ZOL_CP_SURF_SELECT] = 1 - e;
        ComputeGlowLights((int)t);
        StoreGlowSlots(cp, 1 - e);
        ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
    } else {
        // The last glow command may still be adding into this surface.
        ZOL_WaitArm940T();
        ComputeObjXY((int)t);
        ComputeRayLimitOld();
        RenderLightObjects(S, SURF_W, SURF_H);
        RenderLightMarkers(S, SURF_W, SURF_H);
        cp[ZOL_CP_SURF_SELECT] = 1 - e;
    }
    LightShadowWindow(t, W, &x, &h);

    unsigned char *frame = video + frameOffset;
    RenderLightShadowScreen(frame, W, H, rows, 0xFFFFFFFFu, S, x, 100, SURF_W, SURF_H, h);
    RenderLightCaption(frame, W, H, t);
    memset(S, 0, SURF_WORDS * 4);
    ZOL_SetRGBStartAddress(frameOffset);
    return 0;
}
