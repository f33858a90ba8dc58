// Software blitter: the sixteen two-operand raster operations over 8- and
// 16-bit pixels (with a transparent colour and a one-bit source expanded into
// two colours), and copies turned by quarter turns.
//
// Every pixel is checked against the video memory: a pixel whose destination
// (or, where it is needed, source) lies outside the 8 MB block is skipped, so
// no offset, pitch or size can make a blit touch memory it does not own.
#include <string.h>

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

// True when bytes [off, off + len) lie in video memory.
inline bool Inside(long long off, long long len) { return ZOL_WinInVideoMemory(off, len); }

// One row of a colour blit, pixel type T, raster operation OP. The loop runs
// strictly left to right, so overlapping source and destination behave as the
// pixel-by-pixel definition says.
template <typename T, unsigned OP>
void RowOp(T *d, const T *s, int n, bool transparent, unsigned key)
{
    if (transparent) {
        for (int i = 0; i < n; i++) {
            unsigned sv = s[i];
            if (sv != key)
                d[i] = (T)RasterOpOf<OP>(sv, d[i]);
        }
    } else {
        for (int i = 0; i < n; i++)
            d[i] = (T)RasterOpOf<OP>(s[i], d[i]);
    }
}

// Source-free operations on a row (no transparency): no source read at all.
template <typename T>
void RowFill(T *d, int n, unsigned op)
{
    switch (op) {
    case 0x0:
        memset(d, 0, (size_t)n * sizeof(T));
        break;
    case 0xF:
        memset(d, 0xFF, (size_t)n * sizeof(T));
        break;
    case 0x5:
        for (int i = 0; i < n; i++)
            d[i] = (T)~d[i];
        break;
    default: // 0xA leaves the destination
        break;
    }
}

template <typename T>
void RowDispatch(unsigned op, T *d, const T *s, int n, bool transparent, unsigned key)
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
    bool needSource = transparent || !IgnoresSource(op);
    for (int r = 0; r < height; r++) {
        long long drow = dst + r * dstPitch * b, srow = src + r * srcPitch * b;
        if (!needSource) {
            // Clip the row to video memory.
            long long first = 0, last = width; // pixels [first, last)
            if (drow < 0)
                first = (-drow + b - 1) / b;
            if (drow + last * b > kVideoSize)
                last = (kVideoSize - drow) / b;
            if (first < last)
                RowFill<T>((T *)(mem + drow + first * b), (int)(last - first), op);
            continue;
        }
        if (Inside(drow, width * b) && Inside(srow, width * b)) {
            RowDispatch<T>(op, (T *)(mem + drow), (const T *)(mem + srow), width, transparent, key);
            continue;
        }
        RasterOp f = s_RasterOps[op];
        for (int i = 0; i < width; i++) {
            long long doff = drow + i * b, soff = srow + i * b;
            if (!Inside(doff, b) || !Inside(soff, b))
                continue;
            T sv, dv;
            memcpy(&sv, mem + soff, sizeof(T));
            memcpy(&dv, mem + doff, sizeof(T));
            if (transparent && sv == key)
                continue;
            dv = (T)f(sv, dv);
            memcpy(mem + doff, &dv, sizeof(T));
        }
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
    for (int r = 0; r < height; r++) {
        long long drow = dst + r * dstPitch * b;
        for (int i = 0; i < width; i++) {
            long long doff = drow + i * b;
            long long bit = r * srcPitch + i; // bits from the source offset
            long long soff;
            unsigned set;
            if (sizeof(T) == 1) {
                long long abs = src * 8 + bit;
                soff = abs >> 3;
                if (!Inside(soff, 1) || !Inside(doff, b))
                    continue;
                set = (mem[soff] >> (7 - (abs & 7))) & 1;
            } else {
                soff = src + (bit >> 4) * 2;
                if (!Inside(soff, 2) || !Inside(doff, b))
                    continue;
                unsigned word = mem[soff] | (unsigned)mem[soff + 1] << 8;
                set = (word >> (bit & 15)) & 1;
            }
            unsigned c = (set ? c1 : c0) & (sizeof(T) == 1 ? 0xFFu : 0xFFFFu);
            if (transparent && c == key)
                continue;
            T dv;
            memcpy(&dv, mem + doff, sizeof(T));
            dv = (T)f(c, dv);
            memcpy(mem + doff, &dv, sizeof(T));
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
        long long d0 = dst + i * dp;
        long long sEnd = s0 + (long long)(len - 1) * step; // last source pixel
        long long sLo = s0 < sEnd ? s0 : sEnd, sHi = s0 < sEnd ? sEnd : s0;
        if (Inside(d0, (long long)len * b) && Inside(sLo, sHi - sLo + b)) {
            // A forward run that does not overlap its destination is a plain copy.
            if (step == b && (d0 + (long long)len * b <= s0 || s0 + (long long)len * b <= d0))
                memcpy(mem + d0, mem + s0, (size_t)len * b);
            else
                RotRunAny(b, mem + d0, mem + s0, step, len);
            continue;
        }
        for (int k = 0; k < len; k++) {
            long long doff = d0 + (long long)k * b, soff = s0 + k * step;
            if (Inside(doff, b) && Inside(soff, b))
                memmove(mem + doff, mem + soff, (size_t)b);
        }
    }
    return 0;
}
