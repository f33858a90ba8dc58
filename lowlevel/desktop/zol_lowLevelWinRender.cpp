// Software layer compositor: rebuilds once per frame the picture the display
// controller would show. YUV planes, OSD and SPU are stacked as Y, U, V bytes,
// converted to RGB through the picture controls, then the RGB layer with its
// five regions, the cursor and gamma go on top, and the frame is presented.
//
// The composition buffer is the first width x height x 3 bytes of the window
// surface. Nothing here trusts the layer state: rectangles are clipped to the
// output and every read of video memory is checked against its 8 MB.
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORV_RENDER_DISPATCH 1
#include <immintrin.h>
#endif

#include "zol_lowLevelCommon.h"
#include "zol_lowLevelWin.h"

unsigned char g_ucByteWriteOnPlane[720 * 576];

namespace {

const long long kVideoSize = ZOL_VIDEO_MEM_SIZE;
const int kMaxW = 720, kMaxH = 576;

inline bool Inside(long long off, long long len) { return ZOL_WinInVideoMemory(off, len); }

using Frame = ZOL_WinFrame;

// ---- Step 1: clear to black (Y 16, U 128, V 128), no pixel written ------------------------

void ClearFrame(const Frame &f)
{
    const size_t row = (size_t)f.w * 3;
    unsigned char *first = f.out;
    for (int x = 0; x < f.w; x++) {
        first[x * 3] = 16;
        first[x * 3 + 1] = 128;
        first[x * 3 + 2] = 128;
    }
    for (int y = 1; y < f.h; y++)
        memcpy(f.out + y * row, first, row);
    memset(g_ucByteWriteOnPlane, 0, (size_t)f.w * f.h);
}

// ---- RGB layer: region plan of a row -----------------------------------------------------

struct Segment {
    int x0, x1; // columns [x0, x1)
    int draw;
    unsigned mode, alpha;
};

bool RegionActive(const ZOL_RGBRegion &r, int d, bool tv)
{
    if (!r.enable)
        return false;
    return tv ? (2 * (int)r.y1 <= d && d <= 2 * (int)r.y2) : ((int)r.y1 <= d && d <= (int)r.y2);
}

// Bit k set when region k + 1 is active on output row d.
unsigned ActiveRegions(int d, bool tv)
{
    unsigned mask = 0;
    for (int k = 0; k < 4; k++)
        if (RegionActive(g_RGBLayerRegion[k], d, tv))
            mask |= 1u << k;
    return mask;
}

// Cuts a row on which the regions of `mask` are active into runs of columns
// that share one decision: region 5 first, then regions 4, 3, 2, 1, the last
// that contains a column deciding.
int PlanRow(unsigned mask, int w, Segment *seg)
{
    const ZOL_RGBRegion *R = g_RGBLayerRegion;
    int cuts[10], n = 0;
    cuts[n++] = 0;
    bool active[4];
    for (int k = 0; k < 4; k++) {
        active[k] = (mask >> k) & 1;
        if (!active[k])
            continue;
        int a = R[k].x1, b = (int)R[k].x2 + 1;
        if (a > 0 && a < w)
            cuts[n++] = a;
        if (b > 0 && b < w)
            cuts[n++] = b;
    }
    cuts[n++] = w;
    // Sort the few cut points (insertion sort) and drop duplicates.
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; j--) {
            int t = cuts[j];
            cuts[j] = cuts[j - 1];
            cuts[j - 1] = t;
        }
    const ZOL_RGBRegion &r5 = R[4];
    int ns = 0;
    for (int i = 0; i + 1 < n; i++) {
        int x0 = cuts[i], x1 = cuts[i + 1];
        if (x0 >= x1)
            continue;
        int draw = r5.enable && r5.show;
        unsigned mode = r5.mode, alpha = r5.mode ? (r5.alpha & 15u) : 15u;
        for (int k = 3; k >= 0; k--) {
            if (!active[k] || x0 < (int)R[k].x1 || x0 > (int)R[k].x2)
                continue;
            draw = R[k].show != 0;
            if (draw && R[k].mode) {
                mode = R[k].mode;
                alpha = R[k].alpha & 15u;
            }
        }
        Segment &s = seg[ns];
        if (ns > 0 && seg[ns - 1].draw == draw && seg[ns - 1].mode == mode && seg[ns - 1].alpha == alpha) {
            seg[ns - 1].x1 = x1;
            continue;
        }
        s.x0 = x0;
        s.x1 = x1;
        s.draw = draw;
        s.mode = mode;
        s.alpha = alpha;
        ns++;
    }
    return ns;
}

// A segment whose every pixel replaces what lies below, whatever it is.
inline bool Opaque(const Segment &s) { return s.draw && s.alpha == 15 && s.mode != 1; }

// The plans of one frame, one per combination of active regions, made when first needed.
struct RowPlan {
    int n;
    Segment seg[9];
    bool opaque; // every segment opaque
};

struct PlanCache {
    bool made[16];
    RowPlan plan[16];
    int w;
};

PlanCache s_plans;

const RowPlan &PlanFor(unsigned mask)
{
    PlanCache &C = s_plans;
    if (!C.made[mask]) {
        RowPlan &P = C.plan[mask];
        P.n = PlanRow(mask, C.w, P.seg);
        P.opaque = true;
        for (int i = 0; i < P.n; i++)
            P.opaque = P.opaque && Opaque(P.seg[i]);
        C.made[mask] = true;
    }
    return C.plan[mask];
}

// ---- RGB layer: source pixels ---------------------------------------------------------------

struct RGBSource {
    int depth;             // 4, 8, 16 or 24; 0 = nothing to draw
    long long start;       // video offset of pixel 0
    long long maxIndex;    // last pixel index inside video memory, -1 when none
    int sizeX, sizeY;
    unsigned pal[256];     // palette as blue | green << 8 | red << 16
    unsigned long long pal2[256]; // the same, each twice: pal | pal << 24
    int colX[kMaxW];       // source column of each output column
    int rowY[kMaxH];       // source row of each output row
    int mapW, mapH, mapX, mapY; // sizes the two maps were made for
};

RGBSource s_src;

bool PrepareSource(const Frame &f)
{
    RGBSource &S = s_src;
    S.depth = g_nColorBitDepth;
    if (S.depth != 4 && S.depth != 8 && S.depth != 16 && S.depth != 24)
        S.depth = 0;
    S.sizeX = g_nScreenSizeX;
    S.sizeY = g_nScreenSizeY;
    if (S.sizeX <= 0 || S.sizeY <= 0)
        S.depth = 0;
    if (!S.depth)
        return false;
    S.start = g_ulRGBVideoMemOffset & ~3u;
    long long room = kVideoSize - S.start; // bytes from the start to the end of video memory
    switch (S.depth) {
    case 4:
        S.maxIndex = room * 2 - 1;
        break;
    case 8:
        S.maxIndex = room - 1;
        break;
    case 16:
        S.maxIndex = room / 2 - 1;
        break;
    default:
        S.maxIndex = room / 3 - 1;
        break;
    }
    if (S.mapW != f.w || S.mapX != S.sizeX) {
        for (int j = 0; j < f.w; j++)
            S.colX[j] = (int)((long long)j * S.sizeX / f.w);
        S.mapW = f.w;
        S.mapX = S.sizeX;
    }
    if (S.mapH != f.h || S.mapY != S.sizeY) {
        for (int d = 0; d < f.h; d++)
            S.rowY[d] = (int)((long long)d * S.sizeY / f.h);
        S.mapH = f.h;
        S.mapY = S.sizeY;
    }
    if (S.depth <= 8)
        for (int i = 0; i < 256; i++) {
            S.pal[i] = g_ulRGBColorTable[i] & 0xFFFFFF;
            S.pal2[i] = S.pal[i] | (unsigned long long)S.pal[i] << 24;
        }
    return true;
}

inline int SourceRow(int d) { return s_src.rowY[d]; }

inline unsigned From565(unsigned p) { return (p & 0x1F) << 3 | ((p >> 5) & 0x3F) << 10 | ((p >> 11) & 0x1F) << 19; }

// Every RGB565 value widened, as blue | green << 8 | red << 16.
const unsigned *Table565()
{
    static unsigned s_table[65536];
    static bool s_made = false;
    if (!s_made) {
        for (unsigned p = 0; p < 65536; p++)
            s_table[p] = From565(p);
        s_made = true;
    }
    return s_table;
}

// Colours (blue | green << 8 | red << 16) of the output columns of a row;
// returns how many leading columns have their source inside video memory.
// Colours of source pixels first + k for k in [0, count), from columns cols
// (or consecutive columns when cols is null).
void FetchPixels(long long first, const int *cols, int count, unsigned *c)
{
    const RGBSource &S = s_src;
    const unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
#define ORV_COL(k) (cols ? cols[k] : (k))
    switch (S.depth) {
    case 16: {
        const unsigned char *row = mem + S.start + first * 2;
        const unsigned *T = Table565();
        for (int k = 0; k < count; k++) {
            const unsigned char *p = row + ORV_COL(k) * 2;
            c[k] = T[p[0] | (unsigned)p[1] << 8];
        }
        break;
    }
    case 8: {
        const unsigned char *row = mem + S.start + first;
        for (int k = 0; k < count; k++)
            c[k] = S.pal[row[ORV_COL(k)]];
        break;
    }
    case 4:
        for (int k = 0; k < count; k++) {
            long long idx = first + ORV_COL(k);
            unsigned byte = mem[S.start + (idx >> 1)];
            c[k] = S.pal[(idx & 1) ? byte >> 4 : byte & 15];
        }
        break;
    default: {
        const unsigned char *row = mem + S.start + first * 3;
        for (int k = 0; k < count; k++) {
            const unsigned char *p = row + ORV_COL(k) * 3;
            c[k] = p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16;
        }
        break;
    }
    }
#undef ORV_COL
}

// Colours (blue | green << 8 | red << 16) of the output columns of a row;
// returns how many leading columns have their source inside video memory.
int FetchRow(int sy, int w, unsigned *c)
{
    const RGBSource &S = s_src;
    long long first = (long long)sy * S.sizeX;
    int n = w;
    if (first + S.colX[w - 1] > S.maxIndex) {
        n = 0;
        while (n < w && first + S.colX[n] <= S.maxIndex)
            n++;
    }
    if (S.sizeX == w) {
        FetchPixels(first, 0, n, c);
    } else if (S.sizeX * 2 == w) {
        // Each source pixel covers two output columns: fetch once, then spread.
        int m = (n + 1) / 2;
        FetchPixels(first, 0, m, c);
        for (int k = m - 1; k >= 0; k--) {
            if (2 * k + 1 < n)
                c[2 * k + 1] = c[k];
            c[2 * k] = c[k];
        }
    } else {
        FetchPixels(first, S.colX, n, c);
    }
    return n;
}

// Packs n colours into 3-byte pixels, four pixels per three 32-bit words.
void PackRow(unsigned char *o, const unsigned *c, int n)
{
    int j = 0;
    for (; j + 4 <= n; j += 4, o += 12) {
        unsigned w0 = c[j] | c[j + 1] << 24;
        unsigned w1 = c[j + 1] >> 8 | c[j + 2] << 16;
        unsigned w2 = c[j + 2] >> 16 | c[j + 3] << 8;
        memcpy(o, &w0, 4);
        memcpy(o + 4, &w1, 4);
        memcpy(o + 8, &w2, 4);
    }
    for (; j < n; j++, o += 3) {
        o[0] = (unsigned char)c[j];
        o[1] = (unsigned char)(c[j] >> 8);
        o[2] = (unsigned char)(c[j] >> 16);
    }
}

// The common case: a 16-bit row shown opaquely 1:1 or doubled horizontally,
// converted straight from video memory to output bytes.
#if defined(__SSE2__)
// Four colours (blue | green << 8 | red << 16 in 32-bit lanes) packed into
// the low 12 bytes of a register, the top 4 bytes zero.
inline __m128i Pack4(__m128i v)
{
    const __m128i lo24 = _mm_set1_epi64x(0x0000000000FFFFFFLL), hi24 = _mm_set1_epi64x(0x0000FFFFFF000000LL);
    const __m128i lane0 = _mm_set_epi64x(0, -1LL);
    // Per 64-bit lane: c0 | c1 << 24, six bytes.
    __m128i x = _mm_or_si128(_mm_and_si128(v, lo24), _mm_and_si128(_mm_srli_epi64(v, 8), hi24));
    // Second lane's six bytes moved down next to the first lane's.
    return _mm_or_si128(_mm_and_si128(x, lane0), _mm_srli_si128(_mm_andnot_si128(lane0, x), 2));
}

// Eight colours, as two registers of four, stored as 24 bytes.
inline void Store8(unsigned char *o, __m128i a, __m128i b)
{
    __m128i pa = Pack4(a), pb = Pack4(b);
    _mm_storeu_si128((__m128i *)o, _mm_or_si128(pa, _mm_slli_si128(pb, 12)));
    _mm_storel_epi64((__m128i *)(o + 16), _mm_srli_si128(pb, 4));
}

// Eight RGB565 pixels widened into two registers of four colours each.
inline void Widen8(const unsigned char *src, __m128i *lo, __m128i *hi)
{
    __m128i p = _mm_loadu_si128((const __m128i *)src);
    __m128i b = _mm_and_si128(_mm_slli_epi16(p, 3), _mm_set1_epi16(0xF8));
    __m128i g = _mm_and_si128(_mm_srli_epi16(p, 3), _mm_set1_epi16(0xFC));
    __m128i r = _mm_and_si128(_mm_srli_epi16(p, 8), _mm_set1_epi16(0xF8));
    __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    *lo = _mm_unpacklo_epi16(bg, r);
    *hi = _mm_unpackhi_epi16(bg, r);
}
#endif

} // namespace

// ---- 16-bit rows with shuffles, chosen at run time -------------------------------------------------
//
// Level 2 uses AVX2, level 1 SSSE3, level 0 the SSE2 and plain loops below.
// Pixels are widened into two registers per 8 pixels: blue and green bytes
// (b5 << 3, g6 << 2) in each 16-bit lane, and red (r5 << 3) in the odd byte of
// each lane; byte shuffles then lay them out as blue, green, red triples.


namespace {

int s_simdLevel = -1;     // level in use, -1 before the processor was asked
int s_simdSupported = 0;  // highest level this processor runs

int SimdLevel()
{
    if (s_simdLevel < 0) {
#if defined(ORV_RENDER_DISPATCH)
        __builtin_cpu_init();
        s_simdSupported = __builtin_cpu_supports("avx2") ? 2 : (__builtin_cpu_supports("ssse3") ? 1 : 0);
#endif
        s_simdLevel = s_simdSupported;
    }
    return s_simdLevel;
}

#if defined(ORV_RENDER_DISPATCH)
// Shuffle controls. Output byte t of a group comes from source pixel
// s = t / 3 (1:1, 16 pixels, 48 bytes) or t / 6 (doubled, 8 pixels, 48 bytes),
// channel t % 3, held by register set s / 8 (0 or 1). For each of the three
// output vectors, each register set and each kind (0 = blue/green, 1 = red):
// the byte index in that register, or 0x80 (zero) when the byte comes from elsewhere.
struct ShuffleMasks {
    alignas(32) unsigned char one[3][2][2][16];
    alignas(32) unsigned char twice[3][2][16]; // one register set
    alignas(32) unsigned char oneAvx[2][2][32];   // [vector 0 = out 0 and 2, 1 = out 1][kind]
    alignas(32) unsigned char twiceAvx[3][2][32]; // [vector][kind], same control in both lanes
};

ShuffleMasks MakeMasks()
{
    ShuffleMasks M;
    for (int doubled = 0; doubled < 2; doubled++)
        for (int v = 0; v < 3; v++)
            for (int set = 0; set < 2; set++)
                for (int kind = 0; kind < 2; kind++)
                    for (int i = 0; i < 16; i++) {
                        int t = 16 * v + i, s = doubled ? t / 6 : t / 3, c = t % 3;
                        int byte = 0x80;
                        if (s / 8 == set && (c == 2) == (kind == 1))
                            byte = 2 * (s % 8) + (c == 0 ? 0 : 1);
                        if (doubled) {
                            if (set == 0)
                                M.twice[v][kind][i] = (unsigned char)byte;
                        } else {
                            M.one[v][set][kind][i] = (unsigned char)byte;
                        }
                    }
    // AVX2 1:1, 16 pixels: the low lane holds pixels 0..7, the high lane 8..15.
    // Vector 0 gives output 0 in its low lane and output 2 in its high lane;
    // vector 1 gives output 1 split between its lanes (the two halves are ORed).
    for (int kind = 0; kind < 2; kind++)
        for (int i = 0; i < 16; i++) {
            M.oneAvx[0][kind][i] = M.one[0][0][kind][i];
            M.oneAvx[0][kind][16 + i] = M.one[2][1][kind][i];
            M.oneAvx[1][kind][i] = M.one[1][0][kind][i];
            M.oneAvx[1][kind][16 + i] = M.one[1][1][kind][i];
        }
    for (int v = 0; v < 3; v++)
        for (int kind = 0; kind < 2; kind++)
            for (int i = 0; i < 16; i++)
                M.twiceAvx[v][kind][i] = M.twiceAvx[v][kind][16 + i] = M.twice[v][kind][i];
    return M;
}

const ShuffleMasks &Masks()
{
    static const ShuffleMasks s_masks = MakeMasks();
    return s_masks;
}

__attribute__((target("ssse3"))) inline void Widen8Ssse3(const unsigned char *src, __m128i *bg, __m128i *r)
{
    __m128i p = _mm_loadu_si128((const __m128i *)src);
    *bg = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 3), _mm_set1_epi16(0x00F8)),
                       _mm_and_si128(_mm_slli_epi16(p, 5), _mm_set1_epi16((short)0xFC00)));
    *r = _mm_and_si128(p, _mm_set1_epi16((short)0xF800));
}

__attribute__((target("ssse3"))) inline __m128i Shuffle2(__m128i bg, __m128i r, const unsigned char *mbg,
                                                         const unsigned char *mr)
{
    return _mm_or_si128(_mm_shuffle_epi8(bg, _mm_load_si128((const __m128i *)mbg)),
                        _mm_shuffle_epi8(r, _mm_load_si128((const __m128i *)mr)));
}

// Converts the first n / 16 * 16 pixels of a row; returns how many.
__attribute__((target("ssse3"))) int Row565Ssse3(const unsigned char *src, unsigned char *o, int n)
{
    const ShuffleMasks &M = Masks();
    int j = 0;
    for (; j + 16 <= n; j += 16, src += 32, o += 48) {
        __m128i bgA, rA, bgB, rB;
        Widen8Ssse3(src, &bgA, &rA);
        Widen8Ssse3(src + 16, &bgB, &rB);
        __m128i o0 = Shuffle2(bgA, rA, M.one[0][0][0], M.one[0][0][1]);
        __m128i o1 = _mm_or_si128(Shuffle2(bgA, rA, M.one[1][0][0], M.one[1][0][1]),
                                  Shuffle2(bgB, rB, M.one[1][1][0], M.one[1][1][1]));
        __m128i o2 = Shuffle2(bgB, rB, M.one[2][1][0], M.one[2][1][1]);
        _mm_storeu_si128((__m128i *)o, o0);
        _mm_storeu_si128((__m128i *)(o + 16), o1);
        _mm_storeu_si128((__m128i *)(o + 32), o2);
    }
    return j;
}

// Each pixel written twice: converts the first n / 8 * 8 source pixels; returns how many.
__attribute__((target("ssse3"))) int Row565TwiceSsse3(const unsigned char *src, unsigned char *o, int n)
{
    const ShuffleMasks &M = Masks();
    int j = 0;
    for (; j + 8 <= n; j += 8, src += 16, o += 48) {
        __m128i bg, r;
        Widen8Ssse3(src, &bg, &r);
        for (int v = 0; v < 3; v++)
            _mm_storeu_si128((__m128i *)(o + 16 * v), Shuffle2(bg, r, M.twice[v][0], M.twice[v][1]));
    }
    return j;
}

__attribute__((target("avx2"))) inline void Widen16Avx2(const unsigned char *src, __m256i *bg, __m256i *r)
{
    __m256i p = _mm256_loadu_si256((const __m256i *)src);
    *bg = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 3), _mm256_set1_epi16(0x00F8)),
                          _mm256_and_si256(_mm256_slli_epi16(p, 5), _mm256_set1_epi16((short)0xFC00)));
    *r = _mm256_and_si256(p, _mm256_set1_epi16((short)0xF800));
}

__attribute__((target("avx2"))) inline __m256i Shuffle2Avx2(__m256i bg, __m256i r, const unsigned char *mbg,
                                                            const unsigned char *mr)
{
    return _mm256_or_si256(_mm256_shuffle_epi8(bg, _mm256_load_si256((const __m256i *)mbg)),
                           _mm256_shuffle_epi8(r, _mm256_load_si256((const __m256i *)mr)));
}

__attribute__((target("avx2"))) int Row565Avx2(const unsigned char *src, unsigned char *o, int n)
{
    const ShuffleMasks &M = Masks();
    int j = 0;
    for (; j + 16 <= n; j += 16, src += 32, o += 48) {
        __m256i bg, r;
        Widen16Avx2(src, &bg, &r);
        __m256i v0 = Shuffle2Avx2(bg, r, M.oneAvx[0][0], M.oneAvx[0][1]);
        __m256i v1 = Shuffle2Avx2(bg, r, M.oneAvx[1][0], M.oneAvx[1][1]);
        _mm_storeu_si128((__m128i *)o, _mm256_castsi256_si128(v0));
        _mm_storeu_si128((__m128i *)(o + 16),
                         _mm_or_si128(_mm256_castsi256_si128(v1), _mm256_extracti128_si256(v1, 1)));
        _mm_storeu_si128((__m128i *)(o + 32), _mm256_extracti128_si256(v0, 1));
    }
    return j;
}

__attribute__((target("avx2"))) int Row565TwiceAvx2(const unsigned char *src, unsigned char *o, int n)
{
    const ShuffleMasks &M = Masks();
    int j = 0;
    for (; j + 16 <= n; j += 16, src += 32, o += 96) {
        __m256i bg, r;
        Widen16Avx2(src, &bg, &r);
        for (int v = 0; v < 3; v++) {
            __m256i x = Shuffle2Avx2(bg, r, M.twiceAvx[v][0], M.twiceAvx[v][1]);
            _mm_storeu_si128((__m128i *)(o + 16 * v), _mm256_castsi256_si128(x));
            _mm_storeu_si128((__m128i *)(o + 48 + 16 * v), _mm256_extracti128_si256(x, 1));
        }
    }
    return j;
}
#endif

#if defined(ORV_RENDER_DISPATCH)
// 24-bit pixels each written twice: four pixels (12 bytes) become 24 output
// bytes, output byte t taken from source byte 3 * (t / 6) + t % 3. Reads 16
// bytes per step, so it stops while at least two more pixels follow;
// converts the first pixels of n and returns how many.
__attribute__((target("ssse3"))) int Row24TwiceSsse3(const unsigned char *src, unsigned char *o, int n)
{
    alignas(16) static const unsigned char kLo[16] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6};
    alignas(16) static const unsigned char kHi[16] = {7, 8, 9, 10, 11, 9, 10, 11, 0x80, 0x80, 0x80, 0x80,
                                                      0x80, 0x80, 0x80, 0x80};
    const __m128i lo = _mm_load_si128((const __m128i *)kLo), hi = _mm_load_si128((const __m128i *)kHi);
    int j = 0;
    for (; j + 6 <= n; j += 4, src += 12, o += 24) {
        __m128i p = _mm_loadu_si128((const __m128i *)src);
        _mm_storeu_si128((__m128i *)o, _mm_shuffle_epi8(p, lo));
        _mm_storel_epi64((__m128i *)(o + 16), _mm_shuffle_epi8(p, hi));
    }
    return j;
}
#endif

// Leading 24-bit pixels written twice with the best level in use; returns how many.
int Row24TwiceFast(const unsigned char *src, unsigned char *o, int n)
{
#if defined(ORV_RENDER_DISPATCH)
    if (SimdLevel() >= 1)
        return Row24TwiceSsse3(src, o, n);
#else
    (void)src;
    (void)o;
    (void)n;
#endif
    return 0;
}

// Leading pixels of a 16-bit row converted with the best level in use; returns how many.
int Row565Fast(const unsigned char *src, unsigned char *o, int n, bool doubled)
{
#if defined(ORV_RENDER_DISPATCH)
    switch (SimdLevel()) {
    case 2:
        return doubled ? Row565TwiceAvx2(src, o, n) : Row565Avx2(src, o, n);
    case 1:
        return doubled ? Row565TwiceSsse3(src, o, n) : Row565Ssse3(src, o, n);
    default:
        break;
    }
#else
    (void)src;
    (void)o;
    (void)n;
    (void)doubled;
#endif
    return 0;
}

} // namespace

// Limits the row conversion to a level (0 plain/SSE2, 1 SSSE3, 2 AVX2), never
// above what the processor runs; a negative level only asks. Returns the level in use.
int ZOL_WinComposeSimdLevel(int level)
{
    SimdLevel();
    if (level >= 0)
        s_simdLevel = level < s_simdSupported ? level : s_simdSupported;
    return s_simdLevel;
}

namespace {

bool WriteRow16Direct(int sy, const Frame &f, unsigned char *o)
{
    const RGBSource &S = s_src;
    if (S.depth != 16)
        return false;
    long long first = (long long)sy * S.sizeX;
    const unsigned char *row = g_GP2X_VIDEO_BASE_PTR + S.start + first * 2;
    const unsigned *T = Table565();
    if (S.sizeX == f.w) {
        if (first + f.w - 1 > S.maxIndex)
            return false;
        int j = Row565Fast(row, o, f.w, false);
        o += j * 3;
#if defined(__SSE2__)
        for (; j + 8 <= f.w; j += 8, o += 24) {
            __m128i lo, hi;
            Widen8(row + j * 2, &lo, &hi);
            Store8(o, lo, hi);
        }
#endif
        for (; j + 4 <= f.w; j += 4, o += 12) {
            unsigned short p[4];
            memcpy(p, row + j * 2, 8);
            unsigned c0 = T[p[0]], c1 = T[p[1]], c2 = T[p[2]], c3 = T[p[3]];
            unsigned w0 = c0 | c1 << 24, w1 = c1 >> 8 | c2 << 16, w2 = c2 >> 16 | c3 << 8;
            memcpy(o, &w0, 4);
            memcpy(o + 4, &w1, 4);
            memcpy(o + 8, &w2, 4);
        }
        for (; j < f.w; j++, o += 3) {
            unsigned c = From565(row[j * 2] | (unsigned)row[j * 2 + 1] << 8);
            o[0] = (unsigned char)c;
            o[1] = (unsigned char)(c >> 8);
            o[2] = (unsigned char)(c >> 16);
        }
        return true;
    }
    if (S.sizeX * 2 == f.w) {
        if (first + S.sizeX - 1 > S.maxIndex)
            return false;
        int j = Row565Fast(row, o, S.sizeX, true);
        o += j * 6;
#if defined(__SSE2__)
        for (; j + 8 <= S.sizeX; j += 8, o += 48) {
            __m128i lo, hi;
            Widen8(row + j * 2, &lo, &hi);
            Store8(o, _mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(lo, lo));
            Store8(o + 24, _mm_unpacklo_epi32(hi, hi), _mm_unpackhi_epi32(hi, hi));
        }
#endif
        for (; j + 2 <= S.sizeX; j += 2, o += 12) {
            unsigned short p[2];
            memcpy(p, row + j * 2, 4);
            unsigned c0 = T[p[0]], c1 = T[p[1]];
            unsigned w0 = c0 | c0 << 24, w1 = c0 >> 8 | c1 << 16, w2 = c1 >> 16 | c1 << 8;
            memcpy(o, &w0, 4);
            memcpy(o + 4, &w1, 4);
            memcpy(o + 8, &w2, 4);
        }
        for (; j < S.sizeX; j++, o += 6) {
            unsigned c = From565(row[j * 2] | (unsigned)row[j * 2 + 1] << 8);
            o[0] = o[3] = (unsigned char)c;
            o[1] = o[4] = (unsigned char)(c >> 8);
            o[2] = o[5] = (unsigned char)(c >> 16);
        }
        return true;
    }
    return false;
}

// Palette (8-bit) and true-colour (24-bit) rows shown 1:1 or doubled
// horizontally, straight from video memory to output bytes. Four colours
// are packed into three 32-bit words, as in PackRow.
inline void Put4(unsigned char *o, unsigned c0, unsigned c1, unsigned c2, unsigned c3)
{
    unsigned w0 = c0 | c1 << 24, w1 = c1 >> 8 | c2 << 16, w2 = c2 >> 16 | c3 << 8;
    memcpy(o, &w0, 4);
    memcpy(o + 4, &w1, 4);
    memcpy(o + 8, &w2, 4);
}

inline void Put1(unsigned char *o, unsigned c)
{
    o[0] = (unsigned char)c;
    o[1] = (unsigned char)(c >> 8);
    o[2] = (unsigned char)(c >> 16);
}

inline unsigned Get24(const unsigned char *p) { return p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16; }

bool WriteRow8Direct(int sy, const Frame &f, unsigned char *o)
{
    const RGBSource &S = s_src;
    const long long first = (long long)sy * S.sizeX;
    const unsigned char *row = g_GP2X_VIDEO_BASE_PTR + S.start + first;
    const unsigned *pal = S.pal;
    int j = 0;
    if (S.sizeX == f.w) {
        if (first + f.w - 1 > S.maxIndex)
            return false;
        for (; j + 4 <= f.w; j += 4, o += 12)
            Put4(o, pal[row[j]], pal[row[j + 1]], pal[row[j + 2]], pal[row[j + 3]]);
        for (; j < f.w; j++, o += 3)
            Put1(o, pal[row[j]]);
        return true;
    }
    if (S.sizeX * 2 == f.w) {
        if (first + S.sizeX - 1 > S.maxIndex)
            return false;
        // Each entry doubled into six bytes of a 64-bit word; the two bytes
        // stored past them are overwritten by the next pixel.
        const unsigned long long *pal2 = S.pal2;
        for (; j + 1 < S.sizeX; j++, o += 6)
            memcpy(o, &pal2[row[j]], 8);
        for (; j < S.sizeX; j++, o += 6) {
            Put1(o, pal[row[j]]);
            Put1(o + 3, pal[row[j]]);
        }
        return true;
    }
    return false;
}

bool WriteRow24Direct(int sy, const Frame &f, unsigned char *o)
{
    const RGBSource &S = s_src;
    const long long first = (long long)sy * S.sizeX;
    const unsigned char *row = g_GP2X_VIDEO_BASE_PTR + S.start + first * 3;
    if (S.sizeX == f.w) {
        if (first + f.w - 1 > S.maxIndex)
            return false;
        memcpy(o, row, (size_t)f.w * 3); // the bytes are already blue, green, red
        return true;
    }
    if (S.sizeX * 2 == f.w) {
        if (first + S.sizeX - 1 > S.maxIndex)
            return false;
        int j = Row24TwiceFast(row, o, S.sizeX);
        o += j * 6;
        for (; j + 2 <= S.sizeX; j += 2, o += 12) {
            unsigned c0 = Get24(row + j * 3), c1 = Get24(row + j * 3 + 3);
            Put4(o, c0, c0, c1, c1);
        }
        for (; j < S.sizeX; j++, o += 6) {
            Put1(o, Get24(row + j * 3));
            Put1(o + 3, Get24(row + j * 3));
        }
        return true;
    }
    return false;
}

// A whole row replaced straight from video memory, when its depth and scale have a direct path.
bool WriteRowDirect(int sy, const Frame &f, unsigned char *o)
{
    switch (s_src.depth) {
    case 16:
        return WriteRow16Direct(sy, f, o);
    case 8:
        return WriteRow8Direct(sy, f, o);
    case 24:
        return WriteRow24Direct(sy, f, o);
    default:
        return false;
    }
}

// Row halved for the scanline pattern: every byte shifted right by one.
void HalveRow(unsigned char *dst, const unsigned char *src, int bytes)
{
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
        unsigned long long v;
        memcpy(&v, src + i, 8);
        v = (v >> 1) & 0x7F7F7F7F7F7F7F7Full;
        memcpy(dst + i, &v, 8);
    }
    for (; i < bytes; i++)
        dst[i] = (unsigned char)(src[i] >> 1);
}

// Rows the RGB layer will overwrite entirely, whatever lies below them.
struct CoverPlan {
    bool interlaced;
    unsigned char mask[kMaxH]; // active regions of each drawn row
    bool row[kMaxH];
    bool all;
};

CoverPlan s_cover;

void PlanCover(const Frame &f, bool haveSource)
{
    CoverPlan &P = s_cover;
    P.interlaced = !f.tv || g_bTVInterlace;
    P.all = haveSource;
    memset(s_plans.made, 0, sizeof s_plans.made);
    s_plans.w = f.w;
    const int step = P.interlaced ? 1 : 2;
    for (int d = 0; d < f.h; d += step) {
        P.mask[d] = ActiveRegions(d, f.tv);
        bool cover = haveSource;
        if (cover) {
            cover = PlanFor(P.mask[d]).opaque;
            if (cover) {
                long long first = (long long)SourceRow(d) * s_src.sizeX;
                cover = first + s_src.colX[f.w - 1] <= s_src.maxIndex;
            }
        }
        P.row[d] = cover;
        if (step == 2 && d + 1 < f.h)
            P.row[d + 1] = cover;
        P.all = P.all && cover;
    }
}

// ---- Step 4: YUV to RGB through the picture controls -----------------------------------------

// Chroma after the hue/saturation factors, for every (U, V): U' | V' << 8.
// Rebuilt only when the factors change.
struct ChromaMap {
    bool made;
    signed char factors[16];
    unsigned short uv[65536];
};

ChromaMap s_chroma;

const unsigned short *ChromaTable()
{
    ChromaMap &M = s_chroma;
    signed char now[16];
    for (int q = 0; q < 4; q++) {
        now[q] = g_sMLC_HUECb_A[q];
        now[4 + q] = g_sMLC_HUECb_B[q];
        now[8 + q] = g_sMLC_HUECr_A[q];
        now[12 + q] = g_sMLC_HUECr_B[q];
    }
    if (M.made && memcmp(now, M.factors, sizeof now) == 0)
        return M.uv;
    for (int u = 0; u < 256; u++)
        for (int v = 0; v < 256; v++) {
            int cb = u - 128, cr = v - 128;
            int q = cb >= 0 ? (cr >= 0 ? 0 : 3) : (cr >= 0 ? 1 : 2);
            int u2 = ZOL_ClampByte((now[q] * cb + now[4 + q] * cr) / 64 + 128);
            int v2 = ZOL_ClampByte((now[8 + q] * cb + now[12 + q] * cr) / 64 + 128);
            M.uv[u | v << 8] = (unsigned short)(u2 | v2 << 8);
        }
    memcpy(M.factors, now, sizeof now);
    M.made = true;
    return M.uv;
}

// Sum / 256 truncated toward zero, then clamped to a byte.
inline unsigned char Channel(int sum) { return (unsigned char)ZOL_ClampByte(sum / 256); }

void ConvertRows(const Frame &f)
{
    // Y after brightness and contrast, as 298 (Y' - 16); chroma terms by U' and V'.
    int yTerm[256], rV[256], gU[256], gV[256], bU[256];
    const int bright = g_scYUVBrightness, contrast = g_ucYUVContrast + 8;
    for (int i = 0; i < 256; i++) {
        yTerm[i] = 298 * (ZOL_ClampByte((i + bright - 128) * contrast / 8 + 128) - 16);
        rV[i] = 409 * (i - 128);
        gU[i] = -100 * (i - 128);
        gV[i] = -208 * (i - 128);
        bU[i] = 517 * (i - 128);
    }
    const unsigned short *uv = ChromaTable();
    // Frames are mostly runs of one colour (the black of the clear, flat
    // layers): a pixel equal to the one before reuses its conversion.
    unsigned lastIn = ~0u;
    unsigned char b = 0, g = 0, r = 0;
    for (int y = 0; y < f.h; y++) {
        if (s_cover.row[y])
            continue;
        unsigned char *o = f.out + (size_t)y * f.w * 3;
        for (int x = 0; x < f.w; x++, o += 3) {
            const unsigned in = o[0] | o[1] << 8 | (unsigned)o[2] << 16;
            if (in != lastIn) {
                unsigned c = uv[o[1] | o[2] << 8];
                int yt = yTerm[o[0]], u2 = (int)(c & 0xFF), v2 = (int)(c >> 8);
                b = Channel(yt + bU[u2]);
                g = Channel(yt + gU[u2] + gV[v2]);
                r = Channel(yt + rV[v2]);
                lastIn = in;
            }
            o[0] = b;
            o[1] = g;
            o[2] = r;
        }
    }
}

// ---- Step 5 helpers: one RGB pixel onto the frame ----------------------------------------------

// Returns true when the pixel was written (for the scanline copy below it).
inline bool PutRGB(unsigned char *o, unsigned char *flag, unsigned c, unsigned mode, unsigned alpha, unsigned key)
{
    if (!*flag) {
        o[0] = (unsigned char)c;
        o[1] = (unsigned char)(c >> 8);
        o[2] = (unsigned char)(c >> 16);
        *flag = 1;
        return true;
    }
    unsigned a = (mode == 1 && c == key) ? 0 : alpha;
    if (a == 0)
        return false;
    if (a == 15) {
        o[0] = (unsigned char)c;
        o[1] = (unsigned char)(c >> 8);
        o[2] = (unsigned char)(c >> 16);
        return true;
    }
    unsigned na = 15 - a;
    o[0] = (unsigned char)((a * (c & 0xFF) + na * o[0]) / 15);
    o[1] = (unsigned char)((a * ((c >> 8) & 0xFF) + na * o[1]) / 15);
    o[2] = (unsigned char)((a * ((c >> 16) & 0xFF) + na * o[2]) / 15);
    return true;
}

} // namespace

// ---- Step 2: one part of a YUV plane ----------------------------------------------------------

int ZOL_LowLevelAPI_SoftRender_YUV_Layer(int plane, int topPart)
{
    Frame f;
    if (!ZOL_WinCurrentFrame(&f))
        return 0;
    const ZOL_YUVPlaneState &P = g_YUVPlane[plane ? 0 : 1];
    if (!P.enable)
        return 0;
    const ZOL_YUVScalerState &sc = g_YUVScaler[(plane ? 0 : 2) + (topPart ? 0 : 1)];
    const ZOL_YUVPart &part = topPart ? P.top : P.bottom;
    unsigned short r0 = topPart ? P.y1 : P.split, r1 = topPart ? P.split : P.y2;
    if (f.tv) {
        r0 = (unsigned short)(r0 * 2);
        r1 = (unsigned short)(r1 * 2);
    }
    const int xEnd = (int)P.x2 < f.w - 1 ? (int)P.x2 : f.w - 1;
    const int rEnd = (int)r1 < f.h ? (int)r1 : f.h;
    const long long stride = (long long)P.srcWidth * 2;
    const unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
    const bool mirror = part.mirror != 0;
    if ((int)P.x1 > xEnd)
        return 0;
    for (int r = r0; r < rEnd; r++) {
        long long s = ((long long)(r - r0) * sc.vstep) >> 10;
        if (f.tv)
            s = (s & ~1LL) + (r & 1);
        long long line = (long long)part.address + (part.flip ? -s * stride : s * stride);
        unsigned char *o = f.out + ((size_t)r * f.w + P.x1) * 3;
        unsigned char *flag = g_ucByteWriteOnPlane + (size_t)r * f.w + P.x1;
        long long acc = 0;
        for (int x = P.x1; x <= xEnd; x++, o += 3, flag++, acc += sc.hstep) {
            long long p = acc >> 10;
            long long pair = line + (mirror ? -(p >> 1) * 4 : (p >> 1) * 4);
            int phase = mirror ? 2 - (int)(p & 1) * 2 : (int)(p & 1) * 2;
            if (!Inside(pair, 4))
                continue;
            o[0] = mem[pair + phase];
            o[1] = mem[pair + 1];
            o[2] = mem[pair + 3];
            *flag = 1;
        }
    }
    return 0;
}

// ---- Step 5: the RGB layer -----------------------------------------------------------------------

namespace {

// Draws the RGB layer with the source and row plans of this frame.
void RGBLayer(const Frame &f)
{
    if (!s_src.depth)
        return;
    const CoverPlan &P = s_cover;
    const size_t rowBytes = (size_t)f.w * 3;
    unsigned key = g_ulRegionColorKey;
    if (s_src.depth == 16)
        key &= 0xF8FCF8;
    // The key is given as blue << 16 | green << 8 | red; colours here are the other way round.
    // A key wider than 24 bits matches no colour.
    key = key > 0xFFFFFF ? 0xFFFFFFFFu : ((key >> 16 & 0xFF) | (key & 0xFF00) | (key & 0xFF) << 16);

    static unsigned s_row[kMaxW];
    int fetchedRow = -1, fetchedCount = 0;
    int lastCoveredD = -2, lastCoveredSy = -1;
    static bool s_wrote[kMaxW];
    const int step = P.interlaced ? 1 : 2;
    for (int d = 0; d < f.h; d += step) {
        unsigned char *o = f.out + d * rowBytes;
        unsigned char *flags = g_ucByteWriteOnPlane + (size_t)d * f.w;
        const int sy = SourceRow(d);
        const bool nextRow = !P.interlaced && d + 1 < f.h;
        if (P.row[d]) {
            // Every pixel replaced: copy the row above when it shows the same source row.
            if (lastCoveredD == d - step && lastCoveredSy == sy && step == 1) {
                memcpy(o, o - rowBytes, rowBytes);
            } else if (!WriteRowDirect(sy, f, o)) {
                if (fetchedRow != sy) {
                    fetchedCount = FetchRow(sy, f.w, s_row);
                    fetchedRow = sy;
                }
                PackRow(o, s_row, fetchedCount);
            }
            memset(flags, 1, (size_t)f.w);
            if (nextRow) {
                HalveRow(o + rowBytes, o, (int)rowBytes);
                memset(flags + f.w, 1, (size_t)f.w);
            }
            lastCoveredD = d;
            lastCoveredSy = sy;
            continue;
        }
        const RowPlan &plan = PlanFor(P.mask[d]);
        const int ns = plan.n;
        const Segment *seg = plan.seg;
        bool anyDraw = false;
        for (int i = 0; i < ns; i++)
            anyDraw = anyDraw || seg[i].draw;
        if (!anyDraw)
            continue;
        if (fetchedRow != sy) {
            fetchedCount = FetchRow(sy, f.w, s_row);
            fetchedRow = sy;
        }
        if (nextRow)
            memset(s_wrote, 0, (size_t)f.w);
        for (int i = 0; i < ns; i++) {
            const Segment &s = seg[i];
            if (!s.draw)
                continue;
            int end = s.x1 < fetchedCount ? s.x1 : fetchedCount;
            for (int j = s.x0; j < end; j++) {
                bool wrote = PutRGB(o + j * 3, flags + j, s_row[j], s.mode, s.alpha, key);
                if (nextRow)
                    s_wrote[j] = wrote;
            }
        }
        if (nextRow) {
            unsigned char *n = o + rowBytes;
            unsigned char *nflags = flags + f.w;
            for (int j = 0; j < f.w; j++)
                if (s_wrote[j]) {
                    n[j * 3] = (unsigned char)(o[j * 3] >> 1);
                    n[j * 3 + 1] = (unsigned char)(o[j * 3 + 1] >> 1);
                    n[j * 3 + 2] = (unsigned char)(o[j * 3 + 2] >> 1);
                    nflags[j] = 1;
                }
        }
    }
}

} // namespace

int ZOL_LowLevelAPI_SoftRender_RGB_Layer_TestOptimize(void)
{
    Frame f;
    if (!ZOL_WinCurrentFrame(&f))
        return 0;
    PlanCover(f, PrepareSource(f));
    RGBLayer(f);
    return 0;
}

// ---- Step 6: the cursor ---------------------------------------------------------------------------

int ZOL_LowLevelAPI_SoftRender_Cursor_Layer(void)
{
    Frame f;
    if (!ZOL_WinCurrentFrame(&f) || !g_cursorLayer.enable)
        return 0;
    const ZOL_CursorState &C = g_cursorLayer;
    const int s = C.size ? 64 : 32;
    const int x = C.x, y = C.y;
    int cols, rows;   // image columns and output rows drawn
    int firstRow;     // output row of image row 0
    if (!f.tv) {
        cols = s < 320 - x ? s : 320 - x;
        rows = s < 240 - y ? s : 240 - y;
        firstRow = y;
    } else {
        cols = s < 720 - x ? s : 720 - x;
        rows = 2 * s < f.h - 2 * y ? 2 * s : f.h - 2 * y;
        firstRow = 2 * y;
    }
    if (cols > f.w - x)
        cols = f.w - x;
    if (cols <= 0 || rows <= 0)
        return 0;
    const long long rowBytes = s / 4, fieldBytes = (long long)s * s / 4;
    const long long image = C.offset & ~3u;
    const unsigned char *mem = g_GP2X_VIDEO_BASE_PTR;
    // Blend factors per colour: a = opacity nibble scaled to 0..240.
    unsigned col[2][4];
    const unsigned colours[2] = {C.colour2, C.colour1}; // pixel 0 = colour 2, pixel 1 = colour 1
    for (int k = 0; k < 2; k++) {
        unsigned a = (colours[k] >> 24) & 0xF0;
        col[k][0] = a;
        col[k][1] = ((colours[k] >> 16) & 0xFF) * a; // byte 0
        col[k][2] = ((colours[k] >> 8) & 0xFF) * a;  // byte 1
        col[k][3] = (colours[k] & 0xFF) * a;         // byte 2
    }
    for (int k = 0; k < rows; k++) {
        int outRow = firstRow + k;
        long long src = f.tv ? image + (k & 1) * fieldBytes + (k >> 1) * rowBytes : image + k * rowBytes;
        unsigned char *o = f.out + ((size_t)outRow * f.w + x) * 3;
        unsigned char *flag = g_ucByteWriteOnPlane + (size_t)outRow * f.w + x;
        for (int i = 0; i < cols; i++, o += 3) {
            flag[i] = 1;
            long long byte = src + (i >> 2);
            if (!Inside(byte, 1))
                continue;
            unsigned v = (mem[byte] >> ((i & 3) * 2)) & 3;
            if (v == 2)
                continue;
            if (v == 3) {
                o[0] = (unsigned char)~o[0];
                o[1] = (unsigned char)~o[1];
                o[2] = (unsigned char)~o[2];
                continue;
            }
            const unsigned *c = col[v];
            unsigned na = 240 - c[0];
            o[0] = (unsigned char)((o[0] * na + c[1]) / 240);
            o[1] = (unsigned char)((o[1] * na + c[2]) / 240);
            o[2] = (unsigned char)((o[2] * na + c[3]) / 240);
        }
    }
    return 0;
}

// ---- The whole composition ------------------------------------------------------------------------

namespace {

void ApplyGamma(const Frame &f)
{
    unsigned char gb[256], gg[256], gr[256];
    for (int i = 0; i < 256; i++) {
        gb[i] = (unsigned char)(g_ulGammaTable[i] >> 16);
        gg[i] = (unsigned char)(g_ulGammaTable[i] >> 8);
        gr[i] = (unsigned char)g_ulGammaTable[i];
    }
    const int n = f.w * f.h;
    unsigned char *o = f.out;
    for (int i = 0; i < n; i++, o += 3) {
        if (!g_ucByteWriteOnPlane[i])
            continue;
        o[0] = gb[o[0]];
        o[1] = gg[o[1]];
        o[2] = gr[o[2]];
    }
}

void DrawOSDAndSPU()
{
    if (g_bSPUonTopOfOSDLayer) {
        if (g_bOSDLayerEnable)
            ZOL_LowLevelAPI_SoftRender_OSD_Layer();
        if (g_bSPULayerEnable)
            ZOL_LowLevelAPI_SoftRender_SPU_Layer();
    } else {
        if (g_bSPULayerEnable)
            ZOL_LowLevelAPI_SoftRender_SPU_Layer();
        if (g_bOSDLayerEnable)
            ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    }
}

} // namespace

int ZOL_LowLevelAPI_SoftRender_Compose(void)
{
    Frame f;
    if (!ZOL_WinCurrentFrame(&f))
        return 0;
    bool haveSource = PrepareSource(f);
    PlanCover(f, haveSource);
    if (!s_cover.all) {
        // Some of the lower layers can show: clear, stack them, convert.
        ClearFrame(f);
        if (g_bYUVFirstPlanePriority) {
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(0, 1);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(0, 0);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 1);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 0);
        } else {
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 1);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 0);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(0, 1);
            ZOL_LowLevelAPI_SoftRender_YUV_Layer(0, 0);
        }
        DrawOSDAndSPU();
        ConvertRows(f);
    }
    // Otherwise the RGB layer replaces every pixel and sets every flag, so
    // nothing below it could reach the output.
    RGBLayer(f);
    ZOL_LowLevelAPI_SoftRender_Cursor_Layer();
    if (g_bEnableGamma)
        ApplyGamma(f);
    return 0;
}

int ZOL_LowLevelAPI_SoftRender(void)
{
    if (!g_Screen || !g_GP2X_VIDEO_BASE_PTR)
        return 0;
    ZOL_LowLevelAPI_SoftRender_Compose();
    return ZOL_LowLevelAPI_Present();
}
