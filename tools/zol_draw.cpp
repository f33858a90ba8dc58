// 2D drawing: one-pixel lines (16.16 DDA), thick lines as filled rotated
// rectangles, and sprite blitters. All positions are clipped to the frame.
//
// The arithmetic is carried in 64 bits: for the coordinates the effects use
// (frames up to 720 pixels, thicknesses up to a few hundred) every
// intermediate value fits 32 bits and the results are those of 32-bit
// arithmetic; for extreme coordinates nothing wraps, and the final per-pixel
// bounds keep every store inside the frame.
#include "zol_draw.h"

#include <math.h>

typedef long long i64;

static inline i64 Min64(i64 a, i64 b) { return a < b ? a : b; }
static inline i64 Max64(i64 a, i64 b) { return a > b ? a : b; }

// Floor and ceiling of n / 65536.
static inline i64 FloorDiv16(i64 n) { return n >= 0 ? n / 65536 : -((-n + 65535) / 65536); }
static inline i64 CeilDiv16(i64 n) { return n >= 0 ? (n + 65535) / 65536 : -((-n) / 65536); }

// Nearest integer of a 16.16 value.
static inline i64 Round16(i64 v) { return (v + 0x8000 < 0) ? FloorDiv16(v + 0x8000) : CeilDiv16(v - 0x8000); }

// ---- One-pixel lines -------------------------------------------------------------------------------

// DDA along the major axis a (extent majorSize) with the minor axis b (extent
// minorSize); pixel (a, b) lies at frame[a * majorStride + b * minorStride].
template <typename P>
static void LineDDA(P *frame, i64 majorStride, i64 minorStride, i64 majorSize, i64 minorSize, i64 as, i64 bs, i64 ae,
                    i64 be, P colour)
{
    if (as > ae) {
        i64 t = as;
        as = ae;
        ae = t;
        t = bs;
        bs = be;
        be = t;
    }
    if (as >= majorSize || ae < 0)
        return;
    const i64 s = ((be - bs) * 65536) / (ae - as);

    // Clip the major range.
    if (as < 0) {
        bs += (-as * s) / 65536;
        as = 0;
    }
    if (ae >= majorSize) {
        be += ((majorSize - 1 - ae) * s) / 65536;
        ae = majorSize - 1;
    }
    // Shorten it where the minor coordinate leaves the frame.
    if (s != 0) {
        if (bs < be) {
            if (bs < 0) {
                as += (-bs * 65536) / s;
                bs = 0;
            }
            if (be >= minorSize)
                ae -= ((be - minorSize) * 65536 + 65536) / s;
        } else {
            if (be < 0)
                ae -= (-be * 65536) / (-s);
            if (bs >= minorSize) {
                as += ((bs - minorSize) * 65536 + 65536) / (-s);
                bs = minorSize - 1;
            }
        }
    }

    const i64 first = Max64(as, 0);
    const i64 last = Min64(ae, majorSize - 1);
    i64 acc = (first - as) * s;
    for (i64 a = first; a <= last; a++, acc += s) {
        const i64 b = bs + acc / 65536;
        if (b >= 0 && b < minorSize)
            frame[a * majorStride + b * minorStride] = colour;
    }
}

template <typename P>
static void Line(P *frame, int W, int H, int x1, int y1, int x2, int y2, P colour)
{
    if (!frame || W <= 0 || H <= 0)
        return;
    if (x1 == x2) {
        if (x1 < 0 || x1 >= W)
            return;
        const i64 top = Max64(Min64(y1, y2), 0), bottom = Min64(Max64(y1, y2), H - 1);
        for (i64 y = top; y <= bottom; y++)
            frame[x1 + (i64)W * y] = colour;
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= H)
            return;
        const i64 left = Max64(Min64(x1, x2), 0), right = Min64(Max64(x1, x2), W - 1);
        P *row = frame + (i64)W * y1;
        for (i64 x = left; x <= right; x++)
            row[x] = colour;
        return;
    }
    const i64 dx = (i64)x2 - x1, dy = (i64)y2 - y1;
    if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy))
        LineDDA<P>(frame, 1, W, W, H, x1, y1, x2, y2, colour);
    else
        LineDDA<P>(frame, W, 1, H, W, y1, x1, y2, x2, colour);
}

extern "C" void ZOL_DrawLine16(unsigned short *frame, int width, int height, int x1, int y1, int x2, int y2,
                               unsigned short colour)
{
    Line<unsigned short>(frame, width, height, x1, y1, x2, y2, colour);
}

extern "C" void ZOL_DrawLine32(unsigned *frame, int width, int height, int x1, int y1, int x2, int y2,
                               unsigned colour)
{
    Line<unsigned>(frame, width, height, x1, y1, x2, y2, colour);
}

// ---- Thick lines ---------------------------------------------------------------------------------------

// 128-bit unsigned values as two 64-bit halves, for exact squares of 32-bit
// differences on targets without a 128-bit integer type.
struct U128 {
    unsigned long long hi, lo;
};

static inline U128 Mul64(unsigned long long a, unsigned long long b)
{
    const unsigned long long a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const unsigned long long p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const unsigned long long mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    U128 r;
    r.lo = (p00 & 0xFFFFFFFFu) | (mid << 32);
    r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
    return r;
}

static inline U128 Add128(U128 a, U128 b)
{
    U128 r;
    r.lo = a.lo + b.lo;
    r.hi = a.hi + b.hi + (r.lo < a.lo ? 1 : 0);
    return r;
}

static inline bool Greater128(U128 a, U128 b) { return a.hi != b.hi ? a.hi > b.hi : a.lo > b.lo; }

// Integer square root, truncated.
static i64 ISqrt(U128 n)
{
    i64 r = (i64)sqrt((double)n.hi * 18446744073709551616.0 + (double)n.lo);
    while (r > 0 && Greater128(Mul64((unsigned long long)r, (unsigned long long)r), n))
        r--;
    while (!Greater128(Mul64((unsigned long long)(r + 1), (unsigned long long)(r + 1)), n))
        r++;
    return r;
}

struct Corner {
    i64 x, y;
};

// One side of the quadrilateral: two segments meeting at row breakY.
struct Side {
    i64 x;       // 16.16 position
    i64 s1, s2;  // slope above (and on) breakY, and below it
    i64 breakY;
};

static inline i64 EdgeSlope(const Corner &p, const Corner &q) { return ((q.x - p.x) * 65536) / (q.y - p.y + 1); }

static inline void SideStep(Side &e, i64 y) { e.x += (y <= e.breakY) ? e.s1 : e.s2; }

// Advances a side over rows [from, to) at once.
static inline void SideSkip(Side &e, i64 from, i64 to)
{
    const i64 n1 = Max64(0, Min64(to, e.breakY + 1) - from);
    e.x += e.s1 * n1 + e.s2 * ((to - from) - n1);
}

template <typename P>
static void FillRect(P *frame, i64 W, i64 x0, i64 x1, i64 y0, i64 y1, P colour)
{
    // Half-open [x0, x1) x [y0, y1), already clipped.
    if (x1 - x0 == 1) {
        for (i64 y = y0; y < y1; y++)
            frame[x0 + W * y] = colour;
        return;
    }
    for (i64 y = y0; y < y1; y++) {
        P *row = frame + W * y;
        for (i64 x = x0; x < x1; x++)
            row[x] = colour;
    }
}

template <typename P>
static void ThickLine(P *frame, int W, int H, int x1, int y1, int x2, int y2, int thickness, P colour)
{
    if (!frame || W <= 0 || H <= 0)
        return;
    const i64 h1 = thickness >> 1;
    const i64 h2 = (i64)thickness - h1;

    if (x1 == x2) {
        const i64 left = Max64((i64)x1 - h1, 0), right = Min64((i64)x1 + h2, W);
        const i64 top = Max64(Min64(y1, y2), 0), bottom = Min64(Max64(y1, y2), H - 1);
        if (left < right && top <= bottom)
            FillRect<P>(frame, W, left, right, top, bottom + 1, colour);
        return;
    }
    if (y1 == y2) {
        const i64 top = Max64((i64)y1 - h1, 0), bottom = Min64((i64)y1 + h2, H);
        const i64 left = Max64(Min64(x1, x2), 0), right = Min64(Max64(x1, x2), W - 1);
        if (top < bottom && left <= right)
            FillRect<P>(frame, W, left, right + 1, top, bottom, colour);
        return;
    }

    // Unit direction and its normal in 16.16.
    const i64 dx = (i64)x2 - x1, dy = (i64)y2 - y1;
    const unsigned long long adx = (unsigned long long)(dx < 0 ? -dx : dx), ady = (unsigned long long)(dy < 0 ? -dy : dy);
    const i64 len = ISqrt(Add128(Mul64(adx, adx), Mul64(ady, ady)));
    const i64 ux = (dx * 65536) / len;
    const i64 uy = ((i64)y1 - y2) * 65536 / len;
    const i64 ax1 = Round16(h1 * uy), ay1 = Round16(h1 * ux);
    const i64 ax2 = Round16(h2 * uy), ay2 = Round16(h2 * ux);

    Corner A = {x1 + ax1, y1 + ay1};
    Corner B = {x2 + ax1, y2 + ay1};
    Corner C = {x1 - ax2, y1 - ay2};
    Corner D = {x2 - ax2, y2 - ay2};
    // Sort by y: C ends on top, B at the bottom, A above D in between.
    Corner t;
#define ZOL_ORDER(P1, P2)                                                                                             \
    if (P1.y > P2.y) {                                                                                                \
        t = P1;                                                                                                       \
        P1 = P2;                                                                                                      \
        P2 = t;                                                                                                       \
    }
    ZOL_ORDER(C, A)
    ZOL_ORDER(D, B)
    ZOL_ORDER(C, D)
    ZOL_ORDER(A, B)
    ZOL_ORDER(A, D)
#undef ZOL_ORDER
    const Corner &T = C, &M1 = A, &M2 = D, &E = B;

    Side s1 = {T.x * 65536, EdgeSlope(T, M1), EdgeSlope(M1, E), M1.y};
    Side s2 = {T.x * 65536, EdgeSlope(T, M2), EdgeSlope(M2, E), M2.y};
    Side left = s1, right = s2;
    if (!(M1.x < M2.x)) {
        left = s2;
        right = s1;
    }
    if (left.s1 > right.s1) {
        Side tmp = left;
        left = right;
        right = tmp;
    }

    i64 y = T.y;
    const i64 yEnd = Min64(H, E.y);
    if (y < 0) {
        // Rows above the frame only move the edges.
        const i64 stop = Min64(0, yEnd);
        if (stop > y) {
            SideSkip(left, y, stop);
            SideSkip(right, y, stop);
            y = stop;
        }
    }
    for (; y < yEnd; y++) {
        SideStep(left, y);
        SideStep(right, y);
        const i64 xl = left.x, xr = right.x;
        i64 l = (xl - 0x8000 < 0) ? FloorDiv16(xl - 0x8000) : CeilDiv16(xl + 0x8000);
        i64 r = Round16(xr);
        l = Max64(l, 0);
        r = Min64(r, W);
        P *row = frame + (i64)W * y;
        for (i64 x = l; x < r; x++)
            row[x] = colour;
    }
}

extern "C" void ZOL_DrawLineW16(unsigned short *frame, int width, int height, int x1, int y1, int x2, int y2,
                                int thickness, unsigned short colour)
{
    ThickLine<unsigned short>(frame, width, height, x1, y1, x2, y2, thickness, colour);
}

extern "C" void ZOL_DrawLineW8(unsigned char *frame, int width, int height, int x1, int y1, int x2, int y2,
                               int thickness, unsigned char colour)
{
    ThickLine<unsigned char>(frame, width, height, x1, y1, x2, y2, thickness, colour);
}

// ---- Sprites ------------------------------------------------------------------------------------------------

template <typename P, unsigned Mul>
static void Sprite(P *frame, int W, int H, int x, int y, const unsigned char *sprite, int sw, int sh, int keyed,
                   unsigned char key)
{
    if (!frame || !sprite || W <= 0 || H <= 0 || sw <= 0 || sh <= 0)
        return;
    if (x > W || y > H || (i64)x + sw < 0 || (i64)y + sh < 0)
        return;
    const i64 x0 = Max64(x, 0), x1 = Min64((i64)x + sw, W);
    const i64 y0 = Max64(y, 0), y1 = Min64((i64)y + sh, H);
    for (i64 py = y0; py < y1; py++) {
        const unsigned char *src = sprite + (py - y) * sw + (x0 - x);
        P *dst = frame + (i64)W * py + x0;
        if (keyed) {
            for (i64 px = x0; px < x1; px++, src++, dst++)
                if (*src != key)
                    *dst = (P)(*src * Mul);
        } else {
            for (i64 px = x0; px < x1; px++)
                *dst++ = (P)(*src++ * Mul);
        }
    }
}

extern "C" void ZOL_DrawSprite8(unsigned char *frame, int width, int height, int x, int y,
                                const unsigned char *sprite, int spriteWidth, int spriteHeight, int keyed,
                                unsigned char key)
{
    Sprite<unsigned char, 1>(frame, width, height, x, y, sprite, spriteWidth, spriteHeight, keyed, key);
}

extern "C" void ZOL_DrawSpriteW8(unsigned short *frame, int width, int height, int x, int y,
                                 const unsigned char *sprite, int spriteWidth, int spriteHeight, int keyed,
                                 unsigned char key)
{
    Sprite<unsigned short, 257>(frame, width, height, x, y, sprite, spriteWidth, spriteHeight, keyed, key);
}

// Half extent in destination pixels of n source pixels along a term.
static inline i64 Extent(i64 term, i64 n)
{
    i64 m = term < 0 ? -term : term;
    if (m < 20)
        m = 20;
    return ((0x4000000 / m) * 4 * (n / 2)) >> 14;
}

// centre + a * ta + b * tb, exactly; returns true when the result does not fit 64 bits.
static inline bool RowStart(i64 centre, i64 a, i64 ta, i64 b, i64 tb, i64 *out)
{
    i64 pa, pb, sum;
    return __builtin_mul_overflow(a, ta, &pa) || __builtin_mul_overflow(b, tb, &pb) ||
           __builtin_add_overflow(pa, pb, &sum) || __builtin_add_overflow(sum, centre, out);
}

static inline unsigned Spread(unsigned v) { return ((v & 0xF80000u) << 2) | (v & 0xFC00u) | ((v >> 3) & 0x1Fu); }

extern "C" void ZOL_Draw_AdvSprite(unsigned *frame, int width, int height, int centreX, int centreY,
                                   const unsigned *sprite, int spriteWidth, int spriteHeight, int dudx, int dvdx,
                                   int dudy, int dvdy)
{
    if (!frame || !sprite || width <= 0 || height <= 0 || spriteWidth <= 0 || spriteHeight <= 0)
        return;
    const i64 halfW = Extent(dudx, spriteWidth) + Extent(dudy, spriteHeight);
    const i64 halfH = Extent(dvdx, spriteWidth) + Extent(dvdy, spriteHeight);
    const i64 bx0 = Max64((i64)centreX - halfW, 0), bx1 = Min64((i64)centreX + halfW, width);
    const i64 by0 = Max64((i64)centreY - halfH, 0), by1 = Min64((i64)centreY + halfH, height);
    if (bx0 >= bx1 || by0 >= by1)
        return;

    const i64 uLimit = (i64)spriteWidth << 14, vLimit = (i64)spriteHeight << 14;
    const i64 uCentre = (i64)(spriteWidth / 2) * 16384, vCentre = (i64)(spriteHeight / 2) * 16384;
    const i64 far = (i64)1 << 62;
    for (i64 y = by0; y < by1; y++) {
        // The box offsets are at most 2^31 and the terms below 2^31, so each
        // product fits; a sum that overflows is at least 2^63 off the sprite.
        i64 u, v;
        if (RowStart(uCentre, bx0 - centreX, dudx, y - centreY, dudy, &u) ||
            RowStart(vCentre, bx0 - centreX, dvdx, y - centreY, dvdy, &v) || u > far || u < -far || v > far ||
            v < -far)
            continue; // a row this far off the sprite never reaches it
        unsigned *dst = frame + (i64)width * y;
        for (i64 x = bx0; x < bx1; x++, u += dudx, v += dvdx) {
            if (u < 0 || v < 0 || u >= uLimit || v >= vLimit)
                continue;
            const unsigned src = sprite[(v >> 14) * spriteWidth + (u >> 14)];
            const unsigned alpha = src >> 24;
            if (alpha == 0)
                continue;
            if (alpha == 0xFF) {
                dst[x] = src & 0xFFFFFFu;
                continue;
            }
            // 5-bit mix of spread channels; the weights sum to 31, so each
            // mixed channel sits 5 bits above its spread position.
            const unsigned a = alpha >> 3;
            const unsigned sum =
                ((Spread(src) * a) & 0x7F9FE3FCu) + ((Spread(dst[x]) * (31u - a)) & 0x7F9FE3FCu);
            dst[x] = ((sum >> 7) & 0xF80000u) | ((sum >> 5) & 0xFC00u) | ((sum >> 2) & 0xF8u);
        }
    }
}
