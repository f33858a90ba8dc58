// Software blitter: the sixteen two-operand raster operations over 8- and
// 16-bit pixels (with a transparent colour and a one-bit source expanded into
// two colours), and copies turned by quarter turns.
//
// Every row is clipped to the video memory before its pixels are touched: a
// pixel whose destination (or, where it is needed, source) lies outside the
// 8 MB block is skipped, so no offset, pitch or size can make a blit touch
// memory it does not own, and a blit that draws nothing costs next to nothing.
#include <string.h>

#include <algorithm>

#include "zol_lowLevelWin.h"

// ---- Raster operations ------------------------------------------------------------------------
// The code is the truth table of f(S, D): bit 3 gives the result for S = 1,
// D = 1, bit 2 for (1, 0), bit 1 for (0, 1), bit 0 for (0, 0), bit by bit.
template <unsigned OP>
static inline unsigned RasterOpOf(unsigned s, unsigned d)
{
    return ((OP & 8) ? (s & d) : 0u) | ((OP & 4) ? (s & ~d) : 0u) | ((OP & 2) ? (~s & d) : 0u) |
           ((OP & 1) ? (~s & ~d) : 0u);
}

unsigned BlitterOp_0(unsigned s, unsigned d) { return RasterOpOf<0x0>(s, d); } // 0
unsigned BlitterOp_1(unsigned s, unsigned d) { return RasterOpOf<0x1>(s, d); } // NOT (S OR D)
unsigned BlitterOp_2(unsigned s, unsigned d) { return RasterOpOf<0x2>(s, d); } // (NOT S) AND D
unsigned BlitterOp_3(unsigned s, unsigned d) { return RasterOpOf<0x3>(s, d); } // NOT S
unsigned BlitterOp_4(unsigned s, unsigned d) { return RasterOpOf<0x4>(s, d); } // S AND (NOT D)
unsigned BlitterOp_5(unsigned s, unsigned d) { return RasterOpOf<0x5>(s, d); } // NOT D
unsigned BlitterOp_6(unsigned s, unsigned d) { return RasterOpOf<0x6>(s, d); } // S XOR D
unsigned BlitterOp_7(unsigned s, unsigned d) { return RasterOpOf<0x7>(s, d); } // NOT (S AND D)
unsigned BlitterOp_8(unsigned s, unsigned d) { return RasterOpOf<0x8>(s, d); } // S AND D
unsigned BlitterOp_9(unsigned s, unsigned d) { return RasterOpOf<0x9>(s, d); } // NOT (S XOR D)
unsigned BlitterOp_A(unsigned s, unsigned d) { return RasterOpOf<0xA>(s, d); } // D
unsigned BlitterOp_B(unsigned s, unsigned d) { return RasterOpOf<0xB>(s, d); } // (NOT S) OR D
unsigned BlitterOp_C(unsigned s, unsigned d) { return RasterOpOf<0xC>(s, d); } // S
unsigned BlitterOp_D(unsigned s, unsigned d) { return RasterOpOf<0xD>(s, d); } // S OR (NOT D)
unsigned BlitterOp_E(unsigned s, unsigned d) { return RasterOpOf<0xE>(s, d); } // S OR D
unsigned BlitterOp_F(unsigned s, unsigned d) { return RasterOpOf<0xF>(s, d); } // all bits set

namespace {

typedef unsigned (*RasterOp)(unsigned, unsigned);
const RasterOp s_RasterOps[16] = {BlitterOp_0, BlitterOp_1, BlitterOp_2, BlitterOp_3, BlitterOp_4, BlitterOp_5,
                                  BlitterOp_6, BlitterOp_7, BlitterOp_8, BlitterOp_9, BlitterOp_A, BlitterOp_B,
                                  BlitterOp_C, BlitterOp_D, BlitterOp_E, BlitterOp_F};

// Operations whose result does not depend on the source: 0, NOT D, D, all set.
bool IgnoresSource(unsigned op) { return op == 0x0 || op == 0x5 || op == 0xA || op == 0xF; }

const long long kVideoSize = ZOL_VIDEO_MEM_SIZE;

// Floor and ceiling of a / b for any signs (b != 0).
inline long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// The pixels k in [0, n) whose bytes [base + k * step, base + k * step + len)
// lie in [0, limit), as the range [*first, *last) (empty when *first >= *last).
// Every blit clips its rows with this before touching a pixel, so the work
// is bounded by what lies in video memory, not by the sizes asked for.
void ClipRun(long long base, long long step, long long len, long long limit, long long n, long long *first,
             long long *last)
{
    long long lo = 0, hi = n;
    const long long maxOff = limit - len; // highest start that still fits
    if (maxOff < 0) {
        hi = 0;
    } else if (step == 0) {
        if (base < 0 || base > maxOff)
            hi = 0;
    } else if (step > 0) {
        lo = std::max(lo, CeilDiv(-base, step));
        hi = std::min(hi, FloorDiv(maxOff - base, step) + 1);
    } else {
        hi = std::min(hi, FloorDiv(base, -step) + 1);
        lo = std::max(lo, CeilDiv(base - maxOff, -step));
    }
    *first = lo;
    *last = hi;
}

// Pixels are read and written through byte copies: a 16-bit pixel may sit at
// an odd offset, where a plain 16-bit access is not allowed.
template <typename T>
inline T Load(const unsigned char *p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void Store(unsigned char *p, T v)
{
    memcpy(p, &v, sizeof v);
}

// One row of a colour blit, pixel type T, raster operation OP. The loop runs
// strictly left to right, so overlapping source and destination behave as the
// pixel-by-pixel definition says.
template <typename T, unsigned OP>
void RowOp(unsigned char *d, const unsigned char *s, long long n, bool transparent, unsigned key)
{
    const long long b = (long long)sizeof(T);
    if (transparent) {
        for (long long i = 0; i < n; i++) {
            unsigned sv = Load<T>(s + i * b);
            if (sv != key)
                Store<T>(d + i * b, (T)RasterOpOf<OP>(sv, Load<T>(d + i * b)));
        }
    } else if (OP == 0xC && (d + n * b <= s || s + n * b <= d)) {
        memcpy(d, s, (size_t)(n * b)); // a copy between rows that do not overlap
    } else {
        for (long long i = 0; i < n; i++)
            Store<T>(d + i * b, (T)RasterOpOf<OP>(Load<T>(s + i * b), Load<T>(d + i * b)));
    }
}

// Source-free operations on a row (no transparency): no source read at all.
template <typename T>
void RowFill(unsigned char *d, long long n, unsigned op)
{
    const size_t bytes = (size_t)n * sizeof(T);
    switch (op) {
    case 0x0:
        memset(d, 0, bytes);
        break;
    case 0xF:
        memset(d, 0xFF, bytes);
        break;
    case 0x5:
        for (size_t i = 0; i < bytes; i++)
            d[i] = (unsigned char)~d[i];
        break;
    default: // 0xA leaves the destination
        break;
    }
}

template <typename T>
void RowDispatch(unsigned op, unsigned char *d, const unsigned char *s, long long n, bool transparent, unsigned key)
{
    switch (op) {
#define ORV_OP_CASE(k)                                                                                               \
    case k:                                                                                                          \
        RowOp<T, k>(d, s, n, transparent, key);                                                                      \
        break;
        ORV_OP_CASE(0x0) ORV_OP_CASE(0x1) ORV_OP_CASE(0x2) ORV_OP_CASE(0x3) ORV_OP_CASE(0x4) ORV_OP_CASE(0x5)
        ORV_OP_CASE(0x6) ORV_OP_CASE(0x7) ORV_OP_CASE(0x8) ORV_OP_CASE(0x9) ORV_OP_CASE(0xA) ORV_OP_CASE(0xB)
        ORV_OP_CASE(0xC) ORV_OP_CASE(0xD) ORV_OP_CASE(0xE) ORV_OP_CASE(0xF)
#undef ORV_OP_CASE
    }
}

template <typename T>
void ColourBlit(unsigned char *mem, long long dst, long long dstPitch, int width, int height, long long src,
                long long srcPitch, unsigned op, bool transparent, unsigned key)
{
    const long long b = (long long)sizeof(T);
    const bool needSource = transparent || !IgnoresSource(op);
    for (long long r = 0; r < height; r++) {
        const long long drow = dst + r * dstPitch * b, srow = src + r * srcPitch * b;
        long long first, last;
        ClipRun(drow, b, b, kVideoSize, width, &first, &last);
        if (needSource && first < last) {
            long long sf, sl;
            ClipRun(srow, b, b, kVideoSize, width, &sf, &sl);
            first = std::max(first, sf);
            last = std::min(last, sl);
        }
        if (first >= last)
            continue;
        if (needSource)
            RowDispatch<T>(op, mem + (drow + first * b), mem + (srow + first * b), last - first, transparent, key);
        else
            RowFill<T>(mem + (drow + first * b), last - first, op);
    }
}

// One-bit source. 8-bit pixels read each source byte most significant bit
// first; 16-bit pixels read 16-bit words least significant bit first. Row r
// starts r * srcPitch bits after the source offset.
template <typename T>
void MonoBlit(unsigned char *mem, long long dst, long long dstPitch, int width, int height, long long src,
              long long srcPitch, unsigned op, bool transparent, unsigned key, unsigned c0, unsigned c1)
{
    const long long b = (long long)sizeof(T);
    RasterOp f = s_RasterOps[op];
    for (long long r = 0; r < height; r++) {
        const long long drow = dst + r * dstPitch * b;
        const long long bit0 = r * srcPitch; // bits from the source offset to the row
        long long first, last, sf, sl;
        ClipRun(drow, b, b, kVideoSize, width, &first, &last);
        if (sizeof(T) == 1) {
            // Source bit src * 8 + bit0 + i lies in byte (that >> 3).
            ClipRun(src * 8 + bit0, 1, 1, kVideoSize * 8, width, &sf, &sl);
        } else {
            // Word q = floor((bit0 + i) / 16) at byte src + 2q must fit.
            long long qlo = CeilDiv(-src, 2), qhi = FloorDiv(kVideoSize - 2 - src, 2);
            sf = 16 * qlo - bit0;
            sl = 16 * (qhi + 1) - bit0;
        }
        first = std::max(first, sf);
        last = std::min(last, sl);
        if (first >= last)
            continue;
        // The source bit walks forward one at a time: byte and bit (8-bit
        // pixels) or 16-bit word and bit (16-bit pixels), no division per pixel.
        long long at = sizeof(T) == 1 ? src * 8 + bit0 + first : FloorDiv(bit0 + first, 16);
        int shift = sizeof(T) == 1 ? (int)(at & 7) : (int)(bit0 + first - 16 * at);
        if (sizeof(T) == 1)
            at >>= 3;
        unsigned char *d = mem + (drow + first * b);
        for (long long i = first; i < last; i++, d += b) {
            unsigned set;
            if (sizeof(T) == 1) {
                set = (mem[at] >> (7 - shift)) & 1;
                if (++shift == 8) {
                    shift = 0;
                    at++;
                }
            } else {
                const long long soff = src + at * 2;
                set = ((mem[soff] | (unsigned)mem[soff + 1] << 8) >> shift) & 1;
                if (++shift == 16) {
                    shift = 0;
                    at++;
                }
            }
            unsigned c = (set ? c1 : c0) & (sizeof(T) == 1 ? 0xFFu : 0xFFFFu);
            if (transparent && c == key)
                continue;
            Store<T>(d, (T)f(c, Load<T>(d)));
        }
    }
}

} // namespace

int ZOL_HwBitBlt(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height, unsigned srcOffset,
                 int srcPitch, unsigned flags, unsigned short transparentColour, unsigned short colour0,
                 unsigned short colour1)
{
    unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
    if (!mem || width == 0 || height == 0)
        return 0;
    unsigned op = flags & 15;
    bool bytes = (flags & 0x100) != 0;
    bool mono = (flags & 0x200) != 0;
    bool transparent = (flags & 0xFC00) != 0;
    if (mono) {
        if (bytes)
            MonoBlit<unsigned char>(mem, dstOffset, dstPitch, width, height, srcOffset, srcPitch, op, transparent,
                                    transparentColour & 0xFFu, colour0, colour1);
        else
            MonoBlit<unsigned short>(mem, dstOffset, dstPitch, width, height, srcOffset, srcPitch, op, transparent,
                                     transparentColour, colour0, colour1);
    } else if (bytes) {
        ColourBlit<unsigned char>(mem, dstOffset, dstPitch, width, height, srcOffset, srcPitch, op, transparent,
                                  transparentColour & 0xFFu);
    } else {
        ColourBlit<unsigned short>(mem, dstOffset, dstPitch, width, height, srcOffset, srcPitch, op, transparent,
                                   transparentColour);
    }
    return 0;
}

int ZOL_HwBitBltSemiFix(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                        unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                        unsigned short colour0, unsigned short colour1)
{
    return ZOL_HwBitBlt(dstOffset, dstPitch, width, height, srcOffset, srcPitch, flags, transparentColour, colour0,
                        colour1);
}

// ---- Rotation -------------------------------------------------------------------------------

namespace {

// Copies n pixels of b bytes from s (stepping sstep bytes) to d (stepping b).
template <int B>
void RotRun(unsigned char *d, const unsigned char *s, long long sstep, int n)
{
    for (int k = 0; k < n; k++, d += B, s += sstep)
        for (int c = 0; c < B; c++)
            d[c] = s[c];
}

void RotRunAny(int b, unsigned char *d, const unsigned char *s, long long sstep, int n)
{
    if (b == 1)
        RotRun<1>(d, s, sstep, n);
    else if (b == 2)
        RotRun<2>(d, s, sstep, n);
    else
        RotRun<3>(d, s, sstep, n);
}

} // namespace

int ZOL_HwBitBltRotate(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                       unsigned srcOffset, int srcPitch, unsigned mode)
{
    unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
    if (!mem || width == 0 || height == 0)
        return 0;
    const int b = mode < 4 ? 1 : (mode < 8 ? 2 : 3);
    const unsigned rot = mode & 3;
    const long long dp = (long long)dstPitch * b, sp = (long long)srcPitch * b;
    const long long dst = dstOffset, src = srcOffset;

    // Output row i: its first source pixel, the step between its source
    // pixels, and its length, for each turn.
    int rows = (rot == 1 || rot == 3) ? width : height;
    int len = (rot == 1 || rot == 3) ? height : width;
    for (int i = 0; i < rows; i++) {
        long long s0, step;
        switch (rot) {
        case 0:
            s0 = src + i * sp;
            step = b;
            break;
        case 1: // quarter turn clockwise: column i, bottom row first
            s0 = src + (long long)(height - 1) * sp + (long long)i * b;
            step = -sp;
            break;
        case 2: // half turn: row height-1-i, right to left
            s0 = src + (long long)(height - 1 - i) * sp + (long long)(width - 1) * b;
            step = -b;
            break;
        default: // quarter turn anticlockwise: column width-1-i, top row first
            s0 = src + (long long)(width - 1 - i) * b;
            step = sp;
            break;
        }
        const long long d0 = dst + i * dp;
        long long first, last, sf, sl;
        ClipRun(d0, b, b, kVideoSize, len, &first, &last);
        ClipRun(s0, step, b, kVideoSize, len, &sf, &sl);
        first = std::max(first, sf);
        last = std::min(last, sl);
        if (first == 0 && last == len) {
            // A forward run that does not overlap its destination is a plain copy.
            if (step == b && (d0 + (long long)len * b <= s0 || s0 + (long long)len * b <= d0))
                memcpy(mem + d0, mem + s0, (size_t)len * b);
            else
                RotRunAny(b, mem + d0, mem + s0, step, len);
            continue;
        }
        // Offsets are added up before they become pointers: a row's first
        // pixel may lie far outside video memory when only its later ones lie inside.
        for (long long k = first; k < last; k++)
            memmove(mem + (d0 + k * b), mem + (s0 + k * step), (size_t)b);
    }
    return 0;
}
