// The intro's logo reveals: each logo opens through a moving band of columns,
// arrives blurred (a vertical blur whose radius ripples across the columns),
// sharpens, holds, then blurs and closes again.
//
// The blur runs on packed copies of the logos: each pixel keeps the top 4 bits
// of its three channels in 10-bit fields of one 32-bit word, so a single
// addition and subtraction slide the blur window for all channels at once.
// The copies are stored column by column so each blurred column is contiguous.
#include "dp_logo.h"
#include "zol_basictools.h"

enum { LOGO_W = 360, LOGO_H = 288 };

unsigned g_ulLogo_Zol[LOGO_W * LOGO_H];
unsigned g_ulLogo_Kalmeth[LOGO_W * LOGO_H];
unsigned g_ulLogo_OSTREL[LOGO_W * LOGO_H];
unsigned g_ulLogo_Vesk[LOGO_W * LOGO_H];

// The largest blur radius used. 2r + 1 = 61 samples of at most 15 keep every
// field below 1024; the radius formula can reach about 35 at the middle
// columns, which would carry a bright channel into the next field.
static const int MAX_BLUR_RADIUS = 30;

static const unsigned short *LogoPicture(int logo)
{
    switch (logo) {
    case 0:
        return BMP_KALMETH;
    case 1:
        return BMP_ZOL;
    case 2:
        return BMP_OSTRELLOGO;
    default:
        return BMP_ORVALITH;
    }
}

static const unsigned *LogoTable(int logo)
{
    switch (logo) {
    case 0:
        return g_ulLogo_Kalmeth;
    case 1:
        return g_ulLogo_Zol;
    case 2:
        return g_ulLogo_OSTREL;
    default:
        return g_ulLogo_Vesk;
    }
}

void PrepareLogo(int logo)
{
    if (logo < 0 || logo > 3)
        return;
    const unsigned short *src = LogoPicture(logo);
    unsigned *dst = (unsigned *)LogoTable(logo);
    for (int x = 0; x < LOGO_W; x++) {
        for (int y = 0; y < LOGO_H; y++) {
            const unsigned v = src[y * LOGO_W + x];
            dst[x * LOGO_H + y] = ((v & 0xF000) << 8) | ((v & 0x0780) << 3) | ((v & 0x1F) >> 1);
        }
    }
}

// The three 10-bit fields of a packed sum, 'corr' taken off each first
// (never below zero).
static inline void Fields(unsigned S, unsigned corr, unsigned *R, unsigned *G, unsigned *B)
{
    *R = (S >> 20) & 0x3FF;
    *G = (S >> 10) & 0x3FF;
    *B = S & 0x3FF;
    if (corr) {
        const unsigned cR = (corr >> 20) & 0x3FF, cG = (corr >> 10) & 0x3FF, cB = corr & 0x3FF;
        *R = *R > cR ? *R - cR : 0;
        *G = *G > cG ? *G - cG : 0;
        *B = *B > cB ? *B - cB : 0;
    }
}

// A field value times the gain (x), as its share of the RGB565 pixel, with
// saturation.
static inline unsigned short Red565(unsigned x) { return (unsigned short)(x >= 0x10000 ? 0xF800 : x & 0xF800); }
static inline unsigned short Green565(unsigned x)
{
    const unsigned sat = x >= 0x10000 ? 0xFFFF : x;
    return (unsigned short)(((sat >> 8) & 0xFC) << 3);
}
static inline unsigned short Blue565(unsigned x)
{
    const unsigned sat = x >= 0x10000 ? 0xFFFF : x;
    return (unsigned short)((sat >> 8) >> 3);
}

// Packed sum times the gain f, back to RGB565 with saturation.
static unsigned short Decode(unsigned S, unsigned corr, unsigned f)
{
    unsigned R, G, B;
    Fields(S, corr, &R, &G, &B);
    return (unsigned short)(Red565(R * f) | Green565(G * f) | Blue565(B * f));
}

// Decode as three table reads: for one gain f, each field value's share of the
// RGB565 pixel (saturation included). One set per blur radius, rebuilt when
// that radius comes with another gain (a new logo).
struct DecodeTables {
    unsigned f;
    int built;
    unsigned short red[1024], green[1024], blue[1024];
};
static DecodeTables s_decode[MAX_BLUR_RADIUS + 1];

static const DecodeTables &DecodeFor(int r, unsigned f)
{
    DecodeTables &t = s_decode[r];
    if (!t.built || t.f != f) {
        for (unsigned v = 0; v < 1024; v++) {
            t.red[v] = Red565(v * f);
            t.green[v] = Green565(v * f);
            t.blue[v] = Blue565(v * f);
        }
        t.f = f;
        t.built = 1;
    }
    return t;
}

static inline unsigned short DecodeWith(const DecodeTables &t, unsigned S, unsigned corr)
{
    unsigned R, G, B;
    Fields(S, corr, &R, &G, &B);
    return (unsigned short)(t.red[R] | t.green[G] | t.blue[B]);
}

// Rows above the top are mirrored (row -k reads row k), rows below the
// bottom too (row H + k reads row H - 1 - k). The window sum is kept running:
// one subtraction and one addition per row, and the sum is decoded only when
// it changed.
//
// The rows run in up to three stretches, split where the leaving row stops
// being mirrored (y = r) and where the entering one starts to be (y = H - r - 1):
// inside a stretch both rows move by a fixed step, so no row needs a test.
void LogoBlurColumn(unsigned short *out, int W, int H, const unsigned *P, int r, unsigned corr, unsigned f)
{
    unsigned S = P[0];
    for (int k = 1; k <= r; k++)
        S += 2 * P[k];
    unsigned last = S;
    const DecodeTables *tables = r >= 0 && r <= MAX_BLUR_RADIUS ? &DecodeFor(r, f) : 0;
    unsigned short pixel = tables ? DecodeWith(*tables, S, corr) : Decode(S, corr, f);
    int split[2] = {r, H - r - 1};
    if (split[0] > split[1]) {
        split[0] = H - r - 1;
        split[1] = r;
    }
    int y = 0;
    for (int part = 0; part < 3 && y < H; part++) {
        int end = part < 2 ? split[part] : H;
        if (end > H)
            end = H;
        if (end <= y)
            continue;
        const int leave = y - r, enter = y + r + 1;
        const unsigned *lp = P + (leave < 0 ? -leave : leave);
        const unsigned *ep = P + (enter < H ? enter : 2 * H - 1 - enter);
        const int ls = leave < 0 ? -1 : 1, es = enter < H ? 1 : -1;
        unsigned short *o = out + y * W;
        for (int n = end - y; n > 0; n--) {
            if (S != last) {
                pixel = tables ? DecodeWith(*tables, S, corr) : Decode(S, corr, f);
                last = S;
            }
            *o = pixel;
            o += W;
            S -= *lp;
            S += *ep;
            lp += ls;
            ep += es;
        }
        y = end;
    }
}

void DrawLogoBitmap2(unsigned short *frame, int W, int H, int logo, int a, int b)
{
    if (logo < 0 || logo > 3 || b <= 0)
        return;
    const int xo = W == 320 ? 20 : 0;
    const int yo = H == 240 ? 20 : 0;

    static const int s_scale[4] = {6000, 5800, 4200, 8900};
    const unsigned scale = (unsigned)s_scale[logo];
    unsigned short fill = 0x0000;
    if (logo == 0)
        fill = a < b / 2 ? 0x0000 : 0xFFFF;
    else if (logo == 2)
        fill = a < b / 2 ? 0xFFFF : 0x0000;

    // The visible band of columns.
    const int half = W / 2;
    int left = 0, right = W;
    if (a < 28 * b / 100) {
        if (logo == 1) {
            left = _intsin(W + 120, a, 56 * b / 100) - 140;
            right = _intsin(2 * W, a, 112 * b / 100);
        } else if (logo == 0) {
            left = 0;
            right = _intsin(2 * W, a, 112 * b / 100);
        } else {
            const int s = _intsin(half, a, 112 * b / 100);
            left = half - s - 1;
            right = half + s + 1;
        }
    } else if (a > 75 * b / 100) {
        if (logo == 1) {
            left = _intsin(W + 55, b - a, 50 * b / 100) - 120;
            right = _intsin(2 * W, b - a, b);
        } else if (logo == 0) {
            left = 0;
            right = _intsin(2 * W, b - a, b);
        } else {
            const int s = _intcos(half, a - 75 * b / 100, b);
            left = half - s - 1;
            right = half + s + 1;
        }
    }

    const unsigned short *picture = LogoPicture(logo);
    const unsigned *table = LogoTable(logo);
    for (int x = 0; x < W; x++) {
        unsigned short *out = frame + x;
        if (x < left || x > right) {
            for (int y = 0; y < H; y++)
                out[y * W] = fill;
            continue;
        }
        // Radius: largest in the middle, rippling across the columns.
        const int dist = x > half ? x - half : half - x;
        const int l = 10 - (dist * 10) / half;
        const int w = _intcos(l / 2, a / 3 + x, 120);
        int r;
        if (a < 45 * b / 100)
            r = _intcos(_intsin(w + l / 2, a, 1500) + 15 + l, a, 180 * b / 100);
        else if (a > 70 * b / 100)
            r = _intsin(_intsin(w + l / 2, a, 1200) + 15 + l, a - 70 * b / 100, 140 * b / 100);
        else
            r = 0;
        if (r > MAX_BLUR_RADIUS)
            r = MAX_BLUR_RADIUS;

        if (r <= 0) {
            const unsigned short *src = picture + yo * LOGO_W + x + xo;
            for (int y = 0; y < H; y++)
                out[y * W] = src[y * LOGO_W];
            continue;
        }
        const unsigned *P = table + (x + xo) * LOGO_H + yo;
        // The Ostrel logo is dimmed a little more while it is most blurred.
        const unsigned corr = logo == 2 && r > 18 && (a < b / 8 || a > b - b / 8) ? 3 * P[r] : 0;
        LogoBlurColumn(out, W, H, P, r, corr, scale / (unsigned)(2 * r + 2));
    }
}
