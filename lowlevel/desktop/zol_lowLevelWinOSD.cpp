// On-screen-display and sub-picture layers: the writers that lay their
// headers and command words into video memory, and the decoders that the
// compositor runs every frame to draw them as Y, U, V bytes.
//
// Video memory is shared by every part, so whatever the decoders find there
// may be stale or foreign data: every read is checked against the 8 MB block,
// every write against the output frame, and each walk stops after a bounded
// amount of work. The bound counts everything a decoder does (pixels drawn or
// skipped, codes and run bytes read, lines, column selections), and is a small
// multiple of the output frame's size, so whatever video memory holds, a layer
// costs no more than drawing a few full frames.
#include <string.h>

#include "zol_lowLevelWin.h"

// Addresses inside the records count from here: 0 on the desktop, where they
// are video offsets; the handheld's controller reads physical addresses.
unsigned g_ulWinRecordAddressBase = 0;

namespace {

inline bool Inside(long long off, long long len) { return ZOL_WinInVideoMemory(off, len); }

// Work limits per frame: areas in one OSD chain and SPU change-list entries;
// work units of one OSD chain and of the SPU layer, in output frames (a unit
// is one pixel decoded, one code or run byte, one line or one column
// selection). Real content needs at most one frame per OSD chain and two for
// the SPU (the panel draws both fields onto the same lines).
const int kMaxOSDAreas = 1024;
const long long kOSDChainFrames = 2;
const int kMaxSPUEntries = 4096;
const long long kSPUFrames = 3;

// Work left in the walk in progress; a decoder called on its own gets a fresh budget.
long long s_osdLeft = 0;
long long s_spuLeft = 0;
bool s_osdInChain = false;
bool s_spuInLayer = false;

long long FrameUnits(const ZOL_WinFrame &f) { return (long long)f.w * f.h; }

unsigned Read32LE(long long off)
{
    const unsigned char *p = g_GP2X_VIDEO_BASE_PTR + off;
    return p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

unsigned Read32BE(long long off)
{
    const unsigned char *p = g_GP2X_VIDEO_BASE_PTR + off;
    return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
}

void Write32LE(long long off, unsigned v)
{
    unsigned char *p = g_GP2X_VIDEO_BASE_PTR + off;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

void Write32BE(long long off, unsigned v)
{
    unsigned char *p = g_GP2X_VIDEO_BASE_PTR + off;
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}


using Frame = ZOL_WinFrame;

// A layer pixel (three bytes y, u, v at opacity a 0..15) onto the frame:
// opaque where nothing lies below, blended by a / 15 elsewhere.
inline void LayerPixel(unsigned char *o, unsigned char *flag, unsigned y, unsigned u, unsigned v, unsigned a)
{
    if (!*flag) {
        o[0] = (unsigned char)y;
        o[1] = (unsigned char)u;
        o[2] = (unsigned char)v;
        *flag = 1;
        return;
    }
    unsigned na = 15 - a;
    o[0] = (unsigned char)((o[0] * na + y * a) / 15);
    o[1] = (unsigned char)((o[1] * na + u * a) / 15);
    o[2] = (unsigned char)((o[2] * na + v * a) / 15);
}

// Uncoded rows whose bytes all lie inside video memory are decoded whole by
// DecodeUncodedRow; the general per-pixel decoder remains for coded areas and
// for rows that run off the end of video memory.
bool s_osdRowDecoding = true;

struct OSDAreaColours {
    bool skipTransparent;
    unsigned transparentIndex;
    bool useHeaderAlpha;
    unsigned headerAlpha;
};

// One uncoded row of `count` pixels of `Bits` bits from bit `bitPos` of `src`,
// for columns xStart .. xStart + count - 1; only columns below drawEnd are
// drawn, the rest are read past. The caller has checked the bytes.
template <int Bits>
void DecodeUncodedRow(const unsigned char *src, long long bitPos, int xStart, long long count, int drawEnd,
                      unsigned char *orow, unsigned char *frow, const OSDAreaColours &k)
{
    const unsigned mask = (1u << Bits) - 1;
    long long end = xStart + count < drawEnd ? xStart + count : drawEnd;
    for (int x = xStart; x < end; x++, bitPos += Bits) {
        unsigned index;
        if (Bits == 8)
            index = src[bitPos >> 3];
        else
            index = (src[bitPos >> 3] >> (bitPos & 7)) & mask;
        if (k.skipTransparent && index == k.transparentIndex)
            continue;
        const unsigned c = g_ulOSDPalette[index];
        LayerPixel(orow + x * 3, frow + x, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF,
                   k.useHeaderAlpha ? k.headerAlpha : c >> 28);
    }
}

} // namespace

int ZOL_WinOSDRowDecoding(int on)
{
    if (on >= 0)
        s_osdRowDecoding = on != 0;
    return s_osdRowDecoding ? 1 : 0;
}

// ---- OSD ----------------------------------------------------------------------------------------------

int ZOL_WriteOSDHeader(unsigned offset, unsigned next, unsigned short xStart, unsigned short yStart,
                       unsigned short xEnd, unsigned short yEnd, unsigned short depth, int coded,
                       int useHeaderAlpha, int transparency, unsigned short alpha, unsigned char transparentIndex)
{
    long long off = offset & ~3u;
    if (!g_GP2X_VIDEO_BASE_PTR || !Inside(off, 12))
        return 4;
    unsigned code = depth == 4 ? 1u : (depth == 8 ? 2u : 0u);
    unsigned w1 = (yEnd & 0x7FFu) | (yStart & 0x3FFu) << 11 | (alpha & 15u) << 22 | (useHeaderAlpha ? 1u << 26 : 0u) |
                  code << 28 | (coded ? 1u << 30 : 0u) | (next > 0x7FFFFF ? 1u << 31 : 0u);
    unsigned w2 = (xEnd & 0x7FFu) | (xStart & 0x3FFu) << 11 | (unsigned)transparentIndex << 22 |
                  (transparency ? 1u << 30 : 0u);
    Write32LE(off, next);
    Write32LE(off + 4, w1);
    Write32LE(off + 8, w2);
    return 0;
}

int ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(unsigned header, int oddField)
{
    Frame f;
    long long hdr = header & ~3u;
    if (!ZOL_WinCurrentFrame(&f) || !Inside(hdr, 12))
        return 0;
    if (!s_osdInChain)
        s_osdLeft = kOSDChainFrames * FrameUnits(f);
    const unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
    const unsigned w1 = Read32LE(hdr + 4), w2 = Read32LE(hdr + 8);
    const int yEnd = (int)(w1 & 0x7FF), yStart = (int)((w1 >> 11) & 0x3FF);
    const unsigned headerAlpha = (w1 >> 22) & 15;
    const bool useHeaderAlpha = (w1 >> 26) & 1;
    const unsigned depthCode = (w1 >> 28) & 3;
    const bool coded = (w1 >> 30) & 1;
    const int xEnd = (int)(w2 & 0x7FF), xStart = (int)((w2 >> 11) & 0x3FF);
    const unsigned transparentIndex = (w2 >> 22) & 0xFF;
    const bool skipTransparent = useHeaderAlpha && ((w2 >> 30) & 1);
    // Depth code 3 is read as 8 bits per pixel.
    const int bits = depthCode == 0 ? 2 : (depthCode == 1 ? 4 : 8);
    const unsigned mask = (1u << bits) - 1;

    long long pos = hdr + 12; // next byte of the stream
    long long bitPos = 0;     // uncoded: bit position inside the stream
    unsigned run = 0, runIndex = 0;
    bool ended = false;
    for (int y = yStart; y < yEnd && !ended; y++) {
        const int row = f.tv ? 2 * y + (oddField ? 1 : 0) : y;
        if (row >= f.h || --s_osdLeft < 0)
            break; // the rest of the area lies below the frame, or the work is used up
        unsigned char *orow = f.out + (size_t)row * f.w * 3;
        unsigned char *frow = g_ucByteWriteOnPlane + (size_t)row * f.w;
        if (!coded && s_osdRowDecoding) {
            // The whole row at once, with the same budget: each pixel costs a
            // unit, and running out ends the area after the pixels paid for.
            const long long n = xEnd >= xStart ? (long long)xEnd - xStart + 1 : 0;
            const long long take = n <= s_osdLeft ? n : s_osdLeft;
            const long long first = pos + (bitPos >> 3);
            const long long bytes = ((bitPos & 7) + take * bits + 7) >> 3;
            if (take == 0 || Inside(first, bytes)) {
                const OSDAreaColours k = {skipTransparent, transparentIndex, useHeaderAlpha, headerAlpha};
                const unsigned char *src = mem + first;
                const long long b0 = bitPos & 7;
                if (bits == 8)
                    DecodeUncodedRow<8>(src, b0, xStart, take, f.w, orow, frow, k);
                else if (bits == 4)
                    DecodeUncodedRow<4>(src, b0, xStart, take, f.w, orow, frow, k);
                else
                    DecodeUncodedRow<2>(src, b0, xStart, take, f.w, orow, frow, k);
                bitPos += take * bits;
                s_osdLeft -= take;
                if (take < n) {
                    s_osdLeft = -1;
                    ended = true;
                }
                continue;
            }
            // The row runs off the end of video memory: the general decoder
            // draws what lies inside and ends the area there.
        }
        for (int x = xStart; x <= xEnd; x++) {
            if (--s_osdLeft < 0) {
                ended = true;
                break;
            }
            unsigned index = 0;
            if (!coded) {
                long long byte = pos + (bitPos >> 3);
                if (!Inside(byte, 1)) {
                    ended = true;
                    break;
                }
                index = (mem[byte] >> (bitPos & 7)) & mask;
                bitPos += bits;
            } else if (run) {
                run--;
                index = runIndex;
            } else {
                // A byte 0..191 is one pixel; 192..255 a run of (byte AND 63)
                // pixels of the index in the next byte. Empty runs are skipped.
                for (;;) {
                    if (!Inside(pos, 1)) {
                        ended = true;
                        break;
                    }
                    unsigned b = mem[pos++];
                    if (b < 192) {
                        index = b;
                        break;
                    }
                    if (!Inside(pos, 1)) {
                        ended = true;
                        break;
                    }
                    runIndex = mem[pos++];
                    if (b & 63) {
                        run = (b & 63) - 1;
                        index = runIndex;
                        break;
                    }
                    if (--s_osdLeft < 0) {
                        ended = true;
                        break;
                    }
                }
                if (ended)
                    break;
            }
            if (x >= f.w || (skipTransparent && index == transparentIndex))
                continue;
            unsigned c = g_ulOSDPalette[index];
            unsigned a = useHeaderAlpha ? headerAlpha : c >> 28;
            LayerPixel(orow + x * 3, frow + x, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, a);
        }
    }
    return 0;
}

namespace {

void WalkOSDChain(const ZOL_WinFrame &f, unsigned first, int oddField)
{
    long long hdr = first & ~3u;
    s_osdLeft = kOSDChainFrames * FrameUnits(f);
    s_osdInChain = true;
    for (int n = 0; n < kMaxOSDAreas && Inside(hdr, 12) && --s_osdLeft >= 0; n++) {
        ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area((unsigned)hdr, oddField);
        if (Read32LE(hdr + 4) >> 31)
            break;
        hdr = (Read32LE(hdr) - g_ulWinRecordAddressBase) & ~3u;
    }
    s_osdInChain = false;
}

} // namespace

int ZOL_LowLevelAPI_SoftRender_OSD_Layer(void)
{
    ZOL_WinFrame f;
    if (!g_GP2X_VIDEO_BASE_PTR || !ZOL_WinCurrentFrame(&f))
        return 0;
    WalkOSDChain(f, g_ulOSDHeaderEvenField, 0);
    if (!ZOL_WinIsPanel())
        WalkOSDChain(f, g_ulOSDHeaderOddField, 1);
    return 0;
}

// ---- SPU writers ----------------------------------------------------------------------------------------

int ZOL_WriteSPUBaseCmd(unsigned offset, int changeListPresent, unsigned changeListOffset, unsigned short colours,
                        unsigned short contrasts, unsigned short yStart, unsigned short yEnd, unsigned topFieldOffset,
                        unsigned bottomFieldOffset)
{
    long long off = offset & ~3u;
    if (!g_GP2X_VIDEO_BASE_PTR || !Inside(off, 28))
        return 4;
    bool panel = ZOL_WinIsPanel();
    Write32BE(off, (panel ? 640u : 1440u) | (changeListPresent ? 1u : 0u));
    Write32BE(off + 4, (unsigned)colours << 16 | contrasts);
    Write32BE(off + 8, panel ? 319u : 719u);
    Write32BE(off + 12, (unsigned)yStart << 16 | yEnd);
    Write32BE(off + 16, topFieldOffset);
    Write32BE(off + 20, bottomFieldOffset);
    Write32BE(off + 24, changeListOffset);
    return 0;
}

int ZOL_WriteSPUChangeCmd(unsigned offset, int last, unsigned short lineStart, unsigned short lineEnd,
                          unsigned short count, const unsigned short *xStarts, const unsigned short *xEnds,
                          const unsigned short *colours, const unsigned short *contrasts)
{
    long long off = offset & ~3u;
    unsigned n = count & 15u;
    long long bytes = 4 + 8LL * n + (last ? 4 : 0);
    if (!g_GP2X_VIDEO_BASE_PTR || !Inside(off, bytes))
        return 4;
    Write32BE(off, (unsigned)lineStart << 16 | n << 12 | (lineEnd & 0xFFFu));
    for (unsigned i = 0; i < n; i++) {
        Write32BE(off + 4 + 8 * i, (unsigned)colours[i] << 16 | contrasts[i]);
        Write32BE(off + 8 + 8 * i, (unsigned)xStarts[i] << 16 | xEnds[i]);
    }
    if (last)
        Write32BE(off + 4 + 8 * n, 0xFFFFFFFFu);
    return 0;
}

int ZOL_WriteSPUHighlightInfo(unsigned offset, unsigned short xStart, unsigned short yStart, unsigned short xEnd,
                              unsigned short yEnd, unsigned short colours, unsigned short contrasts)
{
    long long off = offset & ~3u;
    if (!g_GP2X_VIDEO_BASE_PTR || !Inside(off, 12))
        return 4;
    Write32BE(off, (unsigned)xStart << 16 | xEnd);
    Write32BE(off + 4, (unsigned)yStart << 16 | yEnd);
    Write32BE(off + 8, (unsigned)colours << 16 | contrasts);
    return 0;
}

// ---- SPU decoder ------------------------------------------------------------------------------------------

namespace {

// Reads 4-bit nibbles, high nibble of each byte first; pos counts nibbles.
struct NibbleReader {
    long long pos;
    bool ok;
    unsigned Next()
    {
        long long byte = pos >> 1;
        if (!Inside(byte, 1)) {
            ok = false;
            return 0;
        }
        unsigned b = g_GP2X_VIDEO_BASE_PTR[byte];
        unsigned v = (pos & 1) ? (b & 15) : (b >> 4);
        pos++;
        return v;
    }
};

} // namespace

int ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(unsigned *stream, int first, int end, int step, int xStart,
                                                 int xEnd, const unsigned *selections)
{
    Frame f;
    if (!ZOL_WinCurrentFrame(&f) || step <= 0 || first < 0)
        return 0;
    if (!s_spuInLayer)
        s_spuLeft = kSPUFrames * FrameUnits(f);
    NibbleReader rd = {(long long)*stream * 2, true};
    for (int line = first; line < end && line < f.h && rd.ok; line += step) {
        if (--s_spuLeft < 0)
            break;
        unsigned char *orow = f.out + (size_t)line * f.w * 3;
        unsigned char *frow = g_ucByteWriteOnPlane + (size_t)line * f.w;
        int x = xStart;
        while (x <= xEnd) {
            if (--s_spuLeft < 0) {
                rd.ok = false;
                break;
            }
            // A code is 1 nibble when its value is at least 4, 2 when at
            // least 16, 3 when at least 64, else 4 nibbles.
            unsigned v = rd.Next();
            if (v < 4) {
                v = v << 4 | rd.Next();
                if (v < 16) {
                    v = v << 4 | rd.Next();
                    if (v < 64)
                        v = v << 4 | rd.Next();
                }
            }
            if (!rd.ok)
                break;
            long long len = v >> 2;
            const unsigned pixel = v & 3;
            long long stop = len == 0 ? (long long)xEnd + 1 : x + len; // length 0: to the end of the line
            if (stop > (long long)xEnd + 1)
                stop = (long long)xEnd + 1;
            int drawEnd = stop < f.w ? (int)stop : f.w;
            if (drawEnd > x) {
                // The pixels drawn count against the budget; a run that would
                // overdraw it is cut, and the layer ends after it.
                s_spuLeft -= drawEnd - x;
                if (s_spuLeft < 0) {
                    drawEnd += (int)s_spuLeft;
                    rd.ok = false;
                }
            }
            for (int c = x; c < drawEnd; c++) {
                unsigned sel = selections[c];
                unsigned idx = (sel >> (16 + 4 * pixel)) & 15;
                unsigned a = (sel >> (4 * pixel)) & 15;
                unsigned e = g_ulSPUColorPalette[idx];
                LayerPixel(orow + c * 3, frow + c, e & 0xFF, (e >> 8) & 0xFF, e >> 24, a);
            }
            x = (int)stop;
        }
        // The next line starts on a byte boundary.
        rd.pos = (rd.pos + 1) & ~1LL;
    }
    *stream = (unsigned)(rd.pos >> 1);
    return 0;
}

namespace {

struct ColumnRange {
    int x0, x1;   // inclusive
    unsigned sel; // colours << 16 | contrasts
};

struct SPUState {
    Frame f;
    int xStart, xEnd; // columns of a line; those from the frame width on are decoded, not drawn
    int xDrawEnd;     // last column drawn
    unsigned base;    // base selections
    unsigned top, bottom;
    unsigned sel[720];
};

// Draws lines [l0, l1) with the given column ranges: bottom field onto odd
// lines, then top field onto even lines (on the panel both onto the same
// halved lines, the top field last).
void SPUBand(SPUState &S, int l0, int l1, const ColumnRange *ranges, int nRanges)
{
    if (l0 >= l1 || S.xStart > S.xEnd || s_spuLeft < 0)
        return;
    s_spuLeft -= 1 + (S.xDrawEnd >= S.xStart ? S.xDrawEnd - S.xStart + 1 : 0);
    for (int x = S.xStart; x <= S.xDrawEnd; x++)
        S.sel[x] = S.base;
    for (int i = 0; i < nRanges; i++) {
        int a = ranges[i].x0 > S.xStart ? ranges[i].x0 : S.xStart;
        int b = ranges[i].x1 < S.xDrawEnd ? ranges[i].x1 : S.xDrawEnd;
        if (a <= b)
            s_spuLeft -= b - a + 1;
        for (int x = a; x <= b; x++)
            S.sel[x] = ranges[i].sel;
    }
    if (s_spuLeft < 0)
        return;
    if (S.f.tv) {
        int odd = l0 | 1, even = (l0 + 1) & ~1;
        ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(&S.bottom, odd, l1, 2, S.xStart, S.xEnd, S.sel);
        ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(&S.top, even, l1, 2, S.xStart, S.xEnd, S.sel);
    } else {
        ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(&S.bottom, l0 / 2, l1 / 2, 1, S.xStart, S.xEnd, S.sel);
        ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(&S.top, l0 / 2, l1 / 2, 1, S.xStart, S.xEnd, S.sel);
    }
}

SPUState s_spu;

} // namespace

int ZOL_LowLevelAPI_SoftRender_SPU_Layer(void)
{
    SPUState &S = s_spu;
    long long cmd = g_ulSPUBaseCmdMemOffset & ~3u;
    if (!ZOL_WinCurrentFrame(&S.f) || !Inside(cmd, 28))
        return 0;
    s_spuLeft = kSPUFrames * FrameUnits(S.f);
    s_spuInLayer = true;
    const bool changes = Read32BE(cmd) & 1;
    S.base = Read32BE(cmd + 4);
    const unsigned xw = Read32BE(cmd + 8), yw = Read32BE(cmd + 12);
    S.xStart = (int)(xw >> 16);
    S.xEnd = (int)(xw & 0xFFFF);
    S.xDrawEnd = S.xEnd < S.f.w - 1 ? S.xEnd : S.f.w - 1;
    const int yStart = (int)(yw >> 16), yEnd = (int)(yw & 0xFFFF);
    S.top = Read32BE(cmd + 16) - g_ulWinRecordAddressBase;
    S.bottom = Read32BE(cmd + 20) - g_ulWinRecordAddressBase;
    long long list = (Read32BE(cmd + 24) - g_ulWinRecordAddressBase) & ~3u;
    long long hl = g_ulSPUHighlightInfoMemOffset & ~3u;

    if (changes && g_bSPUHighlight) {
        SPUBand(S, yStart, yEnd, 0, 0);
    } else if (changes) {
        int prev = yStart;
        ColumnRange ranges[15];
        for (int n = 0; n < kMaxSPUEntries && Inside(list, 4) && s_spuLeft >= 0; n++) {
            unsigned head = Read32BE(list);
            if (head == 0xFFFFFFFFu)
                break;
            int lineStart = (int)(head >> 16), count = (int)((head >> 12) & 15), lineEnd = (int)(head & 0xFFF);
            if (!Inside(list + 4, 8LL * count))
                break;
            for (int i = 0; i < count; i++) {
                unsigned xs = Read32BE(list + 8 + 8 * i);
                ranges[i].sel = Read32BE(list + 4 + 8 * i);
                ranges[i].x0 = (int)(xs >> 16);
                ranges[i].x1 = (int)(xs & 0xFFFF);
            }
            if (prev < lineStart)
                SPUBand(S, prev, lineStart, 0, 0);
            SPUBand(S, lineStart, lineEnd, ranges, count);
            prev = lineEnd;
            list += 4 + 8LL * count;
        }
        SPUBand(S, prev, yEnd, 0, 0);
    } else if (g_bSPUHighlight && Inside(hl, 12)) {
        unsigned hx = Read32BE(hl), hy = Read32BE(hl + 4), hsel = Read32BE(hl + 8);
        int hxs = (int)(hx >> 16), hxe = (int)(hx & 0xFFFF), hys = (int)(hy >> 16), hye = (int)(hy & 0xFFFF);
        ColumnRange ranges[3] = {{(int)(xw >> 16), hxs, S.base}, {hxs, hxe, hsel}, {hxe, (int)(xw & 0xFFFF), S.base}};
        SPUBand(S, yStart, hys, 0, 0);
        SPUBand(S, hys, hye, ranges, 3);
        SPUBand(S, hye, yEnd, 0, 0);
    } else {
        SPUBand(S, yStart, yEnd, 0, 0);
    }
    s_spuInLayer = false;
    return 0;
}
