// Software polygon renderer.
//
// Pipeline per mesh call: vertex stage (transform, perspective projection,
// texture coordinates), face stage (back-face culling, depth keys), radix sort,
// then every visible face from far to near is clipped to the screen and filled.
//
// Fixed point: screen coordinates are pixels x 16, filler edges pixels x 65536,
// texture coordinates texels x 1024, normals 4096 = 1.0.
//
// Robustness: a face is skipped when one of its vertices is at or behind the
// camera or projects absurdly far away, when its indices leave the vertex
// buffer, when it has fewer than 3 or more than CLIP_CAPACITY vertices, when
// clipping would grow it beyond CLIP_CAPACITY, or when the sort buffer is full.
// Intermediate products that could exceed 32 bits are formed in 64 bits, new
// clip vertices are kept on their clip edge, and both fillers clamp every span
// to the frame, so no call writes outside the frame or reads outside its buffers.
#include "Render3D.h"
#include "RecipDiv.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

extern "C" {

unsigned short *g_3DPart_Screen = nullptr;
int g_3DPart_screenWidth = 0;
int g_3DPart_screenHeight = 0;
int WIDTH = 0;
int HEIGHT = 0;

ZSortItem zSortBuf[ZSORT_CAPACITY];
ZSortItem *zSorted[ZSORT_CAPACITY];
ZSortItem *zSortTemp[ZSORT_CAPACITY];
TLVertex *vertsbuf[CLIP_CAPACITY];
TLVertex *newVertsbuf[CLIP_CAPACITY];
TLVertex newVertices[CLIP_CAPACITY];

} // extern "C"

namespace {

enum Mode { kFlat, kTextured, kEnvironment };

// Largest frame side: height << 20 (the projection's numerator) must fit in 32 bits.
const int kMaxFrameSide = 2047;
// Projected coordinates beyond this are out of range (their differences and
// products must stay well inside 64 bits).
const long long kMaxScreenCoord = 1LL << 30;

// Longest edge (in the clipped coordinate) that the clipper interpolates with a
// 16.16 fraction; on such edges a new vertex lands exactly on its clip edge.
const long long kMaxLerpSpan = 32768;

// Per vertex index (indices are 16-bit): set when the vertex projected in range.
unsigned char s_vertexOk[65536];
// Clip codes, parallel to vertsbuf and newVertsbuf.
int s_vertsCodes[CLIP_CAPACITY];
int s_newVertsCodes[CLIP_CAPACITY];

bool TargetOk()
{
    return g_3DPart_Screen && g_3DPart_screenWidth > 0 && g_3DPart_screenWidth <= kMaxFrameSide &&
           g_3DPart_screenHeight > 0 && g_3DPart_screenHeight <= kMaxFrameSide;
}

bool MeshOk(const Mesh *mesh)
{
    return mesh && (mesh->numVertices == 0 || (mesh->vb && mesh->tlvb)) &&
           (mesh->numIndices == 0 || mesh->ib);
}

// Environment-map coordinates of a rotated normal n: u, v = 0.5 x n.x / |n| + 0.5
// and 0.5 x n.y / |n| + 0.5, scaled to 0..256 texels, with the one-step fast
// inverse square root.
void EnvCoords(const int *n, int *u, int *v)
{
    // The squared length is exact in 64 bits (each square is at most 2^62).
    const unsigned long long sq = (unsigned long long)((long long)n[0] * n[0]) +
                                  (unsigned long long)((long long)n[1] * n[1]) +
                                  (unsigned long long)((long long)n[2] * n[2]);
    const float s = (float)sq;
    int bits;
    memcpy(&bits, &s, sizeof bits);
    const int guess = 0x5F3759DF - (bits >> 1);
    float y;
    memcpy(&y, &guess, sizeof y);
    y = y * (1.5f - 0.5f * s * y * y);
    const float k = y * 0.5f;
    *u = TruncateToInt(((float)n[0] * k + 0.5f) * 1024.0f * 256.0f);
    *v = TruncateToInt(((float)n[1] * k + 0.5f) * 1024.0f * 256.0f);
}

// n / d truncated toward zero, in 32-bit arithmetic whenever both fit (the
// handheld divides 64-bit numbers in a long library routine).
inline long long Div(long long n, long long d)
{
    if (n >= INT_MIN && n <= INT_MAX && d > -RECIP_DIV_LIMIT && d < RECIP_DIV_LIMIT && d != 0 && d != -1)
        return RecipDiv((int)n, (int)d);
    if (n >= INT_MIN && n <= INT_MAX && d >= INT_MIN && d <= INT_MAX && d != -1)
        return (int)n / (int)d;
    return n / d;
}

// Entries and coordinates below 2^20 in size: MatrixMulVec3's sums then fit
// 42 bits and its results 30, so it neither saturates nor needs its guards,
// and the plain 64-bit sum gives the same numbers (the usual case: the
// handheld forms it in four multiply-accumulates).
const int kSmall = 1 << 20;

bool Small(int v) { return v > -kSmall && v < kSmall; }

bool SmallMatrix(const int *m)
{
    for (int i = 0; i < 16; i++)
        if ((i & 3) != 3 && !Small(m[i]))
            return false;
    return true;
}

// MatrixMulVec3(out, in, m), with m known to be a small matrix.
inline void MulVec3(int *out, const int *in, const int *m)
{
    if (!Small(in[0]) || !Small(in[1]) || !Small(in[2])) {
        MatrixMulVec3(out, in, m);
        return;
    }
    const long long x = in[0], y = in[1], z = in[2];
    for (int k = 0; k < 3; k++)
        out[k] = (int)((m[k] * x + m[4 + k] * y + m[8 + k] * z + m[12 + k] * 64LL) >> 12);
}

void VertexStage(const Mesh *mesh, const int *modelView, Mode mode, const int *normalMatrix)
{
    const bool smallView = SmallMatrix(modelView);
    const bool smallNormal = mode == kEnvironment && SmallMatrix(normalMatrix);
    const long long focal = g_3DPart_screenHeight;
    const long long cx = (long long)g_3DPart_screenWidth * 8;
    const long long cy = focal * 8;
    const unsigned count = mesh->numVertices;
    for (unsigned i = 0; i < count; i++) {
        const Vertex &src = mesh->vb[i];
        TLVertex &dst = mesh->tlvb[i];
        int p[3];
        if (smallView)
            MulVec3(p, &src.x, modelView);
        else
            MatrixMulVec3(p, &src.x, modelView);
        dst.z = p[2];
        bool ok = false;
        if (p[2] > 0) {
            const int k = (int)Div((long long)focal << 20, p[2]); // focal <= 2047: fits 32 bits
            const long long sx = (((long long)p[0] * k) >> 16) + cx;
            const long long sy = (((long long)p[1] * k) >> 16) + cy;
            if (sx >= -kMaxScreenCoord && sx <= kMaxScreenCoord && sy >= -kMaxScreenCoord &&
                sy <= kMaxScreenCoord) {
                dst.x = (int)sx;
                dst.y = (int)sy;
                ok = true;
            }
        }
        if (!ok)
            dst.x = dst.y = 0;
        if (i < 65536)
            s_vertexOk[i] = ok;

        if (mode == kTextured) {
            dst.u = src.u;
            dst.v = src.v;
        } else if (mode == kEnvironment) {
            int n[3];
            if (smallNormal)
                MulVec3(n, &src.nx, normalMatrix);
            else
                MatrixMulVec3(n, &src.nx, normalMatrix);
            EnvCoords(n, &dst.u, &dst.v);
        }
    }
}

// Culls back faces and fills zSortBuf; returns the number of visible faces.
unsigned FaceStage(const Mesh *mesh)
{
    const unsigned short *ib = mesh->ib;
    const unsigned long long numIndices = mesh->numIndices;
    const unsigned numVertices = mesh->numVertices;
    const TLVertex *tlvb = mesh->tlvb;
    unsigned count = 0, face = 0;
    for (unsigned long long pos = 0; pos < numIndices; face++) {
        const unsigned n = ib[pos];
        const unsigned long long next = pos + n + 1;
        if (n < 3 || n > CLIP_CAPACITY || next > numIndices || count == ZSORT_CAPACITY) {
            pos = next;
            continue;
        }
        bool ok = true;
        unsigned long long key = 0;
        for (unsigned k = 1; k <= n; k++) {
            const unsigned index = ib[pos + k];
            if (index >= numVertices || !s_vertexOk[index]) {
                ok = false;
                break;
            }
            key += (unsigned)tlvb[index].z; // every z is positive here
        }
        if (ok) {
            const TLVertex &p0 = tlvb[ib[pos + 1]], &p1 = tlvb[ib[pos + 2]], &p2 = tlvb[ib[pos + 3]];
            const long long lhs = (long long)(p1.x - p0.x) * (p2.y - p0.y);
            const long long rhs = (long long)(p2.x - p0.x) * (p1.y - p0.y);
            if (lhs < rhs) {
                ZSortItem &item = zSortBuf[count++];
                item.key = (int)(unsigned)(key > 0xFFFFFFFFull ? 0xFFFFFFFFull : key);
                item.mesh = mesh;
                item.pos = (unsigned)pos;
                item.face = face;
            }
        }
        pos = next;
    }
    return count;
}

// (t0 + t1 + t2) >> 16 for products of 32-bit values (|t| <= 2^62): the sum
// of the quarters cannot overflow and tells whether the exact sum fits in 64
// bits; if it does not, the result saturates.
long long DotShift16(long long t0, long long t1, long long t2)
{
    const long long quarters = (t0 >> 2) + (t1 >> 2) + (t2 >> 2);
    if (quarters >= (1LL << 60))
        return LLONG_MAX >> 16;
    if (quarters <= -(1LL << 60))
        return LLONG_MIN >> 16;
    return (long long)((unsigned long long)t0 + (unsigned long long)t1 + (unsigned long long)t2) >> 16;
}

// (a x b) >> shift modulo 2^(64 - shift): exact whenever the product fits in
// 64 bits; used for texture coordinates, which only matter modulo 2^32.
long long WrapMulShift(long long a, long long b, int shift)
{
    return (long long)((unsigned long long)a * (unsigned long long)b) >> shift;
}

// Whether x, x + step, ..., x + step x count all fit in 32 bits.
inline bool Fits32(long long x, long long step, long long count)
{
    const long long limit = 1LL << 30;
    if (x <= -limit || x >= limit || step <= -limit || step >= limit || count >= limit)
        return false;
    const long long endX = x + step * count;
    return endX > INT_MIN && endX < INT_MAX;
}

// 16-bit RGB565 colour of a flat face.
unsigned short FlatColor(const Plane &p, const int *light, unsigned color, int ambient)
{
    const long long d = DotShift16((long long)p.nx * light[0], (long long)p.ny * light[1],
                                   (long long)p.nz * light[2]);
    long long intensity = (long long)ambient + (d > 0 ? d : 0);
    if (intensity < 0) // a negative intensity is black, not a wrapped-around bright colour
        intensity = 0;
    if (intensity > 0xFFFFFF)
        intensity = 0xFFFFFF;
    const unsigned long long i = (unsigned long long)intensity;
    unsigned long long r5 = (((color >> 16) & 255) * i) >> 11;
    unsigned long long g6 = (((color >> 8) & 255) * i) >> 10;
    unsigned long long b5 = ((color & 255) * i) >> 11;
    if (r5 > 31)
        r5 = 31;
    if (g6 > 63)
        g6 = 63;
    if (b5 > 31)
        b5 = 31;
    return (unsigned short)(r5 << 11 | g6 << 5 | b5);
}

void DrawMesh(const Mesh *mesh, const int *modelView, Mode mode, const int *normalMatrix, const int *light,
              unsigned color, int ambient)
{
    if (!TargetOk() || !MeshOk(mesh))
        return;
    if (mode != kFlat && !mesh->texture)
        return;
    VertexStage(mesh, modelView, mode, normalMatrix);
    const unsigned count = FaceStage(mesh);
    ZSortRadix(count);

    TLVertex *list[CLIP_CAPACITY];
    for (unsigned s = count; s-- > 0;) {
        const ZSortItem &item = *zSorted[s];
        if (mode == kFlat && (!mesh->planes || item.face >= mesh->numPlanes))
            continue;
        const unsigned short *face = mesh->ib + item.pos;
        const int n = face[0];
        for (int k = 0; k < n; k++)
            list[k] = &mesh->tlvb[face[k + 1]];
        int clipped = 0;
        TLVertex **poly = ClipPoly(list, n, &clipped);
        if (!poly)
            continue;
        if (mode == kFlat) {
            const unsigned short c = FlatColor(mesh->planes[item.face], light, color, ambient);
            int top = 0;
            for (int k = 1; k < clipped; k++)
                if (poly[k]->y < poly[top]->y)
                    top = k;
            TLVertex *rotated[CLIP_CAPACITY];
            for (int k = top; k < clipped; k++)
                rotated[k - top] = poly[k];
            for (int k = 0; k < top; k++)
                rotated[clipped - top + k] = poly[k];
            RenderPolygonSub(rotated, clipped, c);
        } else {
            for (int k = 2; k < clipped; k++)
                RenderTriangleSub(poly[0], poly[k - 1], poly[k], mesh->texture);
        }
    }
}

int ClipCode(const TLVertex *v)
{
    int code = 0;
    if (v->x < 0)
        code |= 1;
    else if (v->x > WIDTH)
        code |= 2;
    if (v->y < 0)
        code |= 4;
    else if (v->y > HEIGHT)
        code |= 8;
    return code;
}

// a.f + (b.f - a.f) x t with t in 1/65536, rounded.
int Lerp(int a, int b, long long t)
{
    return (int)(a + ((((long long)b - a) * t + 0x8000) >> 16));
}

// The same with t in 0..1 as a double, for edges beyond kMaxLerpSpan.
int LerpFar(int a, int b, double t)
{
    const long long r = a + std::llround(((double)b - a) * t);
    const long long lo = a < b ? a : b, hi = a < b ? b : a;
    return (int)(r < lo ? lo : r > hi ? hi : r);
}

// Writes pixels x0 .. x1-1 of one row (already inside the frame): an odd first
// pixel alone, then two pixels per 32-bit store, then a last single pixel.
// (A row that is not word-aligned takes 16-bit stores throughout.)
inline void FillSpan(unsigned short *line, int x0, int x1, unsigned short color)
{
    if (x0 & 1)
        line[x0++] = color;
    if ((reinterpret_cast<uintptr_t>(line) & 3) == 0) {
        // Known word alignment lets each copy be one store.
        const unsigned pair = (unsigned)color | ((unsigned)color << 16);
        unsigned char *out = static_cast<unsigned char *>(__builtin_assume_aligned(line + x0, 4));
        const int pairs = (x1 - x0) >> 1;
        for (int n = 0; n < pairs; n++)
            memcpy(out + 4 * n, &pair, sizeof pair);
        x0 += pairs << 1;
    } else {
        for (; x0 + 1 < x1; x0++)
            line[x0] = color;
    }
    if (x0 < x1)
        line[x0] = color;
}

} // namespace

extern "C" void ZSortRadix(unsigned count)
{
    if (count > ZSORT_CAPACITY)
        count = ZSORT_CAPACITY;
    unsigned offsets[4][256];
    memset(offsets, 0, sizeof offsets);
    for (unsigned i = 0; i < count; i++) {
        const unsigned key = (unsigned)zSortBuf[i].key;
        zSorted[i] = &zSortBuf[i];
        offsets[0][key & 255]++;
        offsets[1][(key >> 8) & 255]++;
        offsets[2][(key >> 16) & 255]++;
        offsets[3][key >> 24]++;
    }
    for (int b = 0; b < 4; b++) {
        unsigned sum = 0;
        for (int i = 0; i < 256; i++) {
            const unsigned c = offsets[b][i];
            offsets[b][i] = sum;
            sum += c;
        }
    }
    ZSortItem **src = zSorted, **dst = zSortTemp;
    for (int b = 0; b < 4; b++) {
        unsigned *offset = offsets[b];
        const int shift = 8 * b;
        for (unsigned i = 0; i < count; i++) {
            ZSortItem *item = src[i];
            dst[offset[((unsigned)item->key >> shift) & 255]++] = item;
        }
        ZSortItem **t = src;
        src = dst;
        dst = t;
    }
}

extern "C" void RenderFlatMesh(const Mesh *mesh, const FixedMatrix modelView, const int *light, unsigned color,
                               int ambient)
{
    if (!light)
        return;
    DrawMesh(mesh, modelView, kFlat, nullptr, light, color, ambient);
}

extern "C" void RenderTexMesh(const Mesh *mesh, const FixedMatrix modelView)
{
    DrawMesh(mesh, modelView, kTextured, nullptr, nullptr, 0, 0);
}

extern "C" void RenderEnvMesh(const Mesh *mesh, const FixedMatrix modelView, const FixedMatrix normalMatrix)
{
    DrawMesh(mesh, modelView, kEnvironment, normalMatrix, nullptr, 0, 0);
}

extern "C" TLVertex **ClipPoly(TLVertex **list, int n, int *outCount)
{
    *outCount = 0;
    if (!list || n < 3 || n > CLIP_CAPACITY)
        return nullptr;

    int orCode = 0, andCode = 15;
    for (int i = 0; i < n; i++) {
        vertsbuf[i] = list[i];
        const int code = ClipCode(list[i]);
        s_vertsCodes[i] = code;
        orCode |= code;
        andCode &= code;
    }
    if (andCode)
        return nullptr;
    if (!orCode) {
        *outCount = n;
        return vertsbuf;
    }

    TLVertex **cur = vertsbuf, **next = newVertsbuf;
    int *curCodes = s_vertsCodes, *nextCodes = s_newVertsCodes;
    int used = 0; // entries of newVertices taken by this call
    for (int plane = 0; plane < 4; plane++) {
        const int bit = 1 << plane;
        if (!(orCode & bit))
            continue;
        const bool onX = plane < 2;
        const bool lower = (plane & 1) == 0; // x >= 0 or y >= 0
        const int bound = plane == 1 ? WIDTH : plane == 3 ? HEIGHT : 0;
        int m = 0;
        orCode = 0;
        andCode = 15;
        for (int i = 0; i < n; i++) {
            TLVertex *a = cur[i == 0 ? n - 1 : i - 1];
            TLVertex *b = cur[i];
            const int aCode = curCodes[i == 0 ? n - 1 : i - 1];
            const bool aIn = !(aCode & bit);
            const bool bIn = !(curCodes[i] & bit);
            if (aIn) {
                if (m == CLIP_CAPACITY)
                    return nullptr;
                next[m] = a;
                nextCodes[m++] = aCode;
                orCode |= aCode;
                andCode &= aCode;
            }
            if (aIn != bIn) {
                if (m == CLIP_CAPACITY || used == CLIP_CAPACITY)
                    return nullptr;
                const long long ac = onX ? a->x : a->y, bc = onX ? b->x : b->y;
                TLVertex *nv = &newVertices[used++];
                int &c = onX ? nv->x : nv->y;
                if (bc - ac <= kMaxLerpSpan && ac - bc <= kMaxLerpSpan) {
                    const long long t = Div(((long long)bound - ac) * 65536, bc - ac);
                    nv->x = Lerp(a->x, b->x, t);
                    nv->y = Lerp(a->y, b->y, t);
                    nv->z = Lerp(a->z, b->z, t);
                    nv->u = Lerp(a->u, b->u, t);
                    nv->v = Lerp(a->v, b->v, t);
                    // Rounding leaves the clipped coordinate on the bound, or
                    // inside it by a fraction: never outside.
                    if (lower ? c < bound : c > bound)
                        c = bound;
                } else {
                    // An edge thousands of pixels long: 16 fraction bits of t
                    // are too coarse, so interpolate in double precision.
                    const double t = (double)(bound - ac) / (double)(bc - ac);
                    nv->x = LerpFar(a->x, b->x, t);
                    nv->y = LerpFar(a->y, b->y, t);
                    nv->z = LerpFar(a->z, b->z, t);
                    nv->u = LerpFar(a->u, b->u, t);
                    nv->v = LerpFar(a->v, b->v, t);
                    c = bound;
                }
                const int code = ClipCode(nv);
                next[m] = nv;
                nextCodes[m++] = code;
                orCode |= code;
                andCode &= code;
            }
        }
        TLVertex **t = cur;
        cur = next;
        next = t;
        int *tc = curCodes;
        curCodes = nextCodes;
        nextCodes = tc;
        n = m;
        if (n < 3 || andCode)
            return nullptr;
    }
    *outCount = n;
    return cur;
}

extern "C" void RenderPolygonSub(TLVertex **list, int n, unsigned short color565)
{
    if (!list || n < 3 || !TargetOk())
        return;
    unsigned short *const screen = g_3DPart_Screen;
    const int width = g_3DPart_screenWidth, height = g_3DPart_screenHeight;

    // The left edge walks 1, 2, ... and the right edge n-1, n-2, ... (index n
    // is vertex 0 again). Both advance in the first pass, and after that a
    // pass starts only while left < right, so left never passes n - 1 and
    // right never drops below 0.
    int left = 0, right = n;
    long long leftEndY = list[0]->y, rightEndY = leftEndY;
    long long leftX = list[0]->x, rightX = leftX;
    long long xl = 0, xr = 0, leftSlope = 0, rightSlope = 0;
    long long row = leftEndY >> 4;
    while (left < right) {
        if ((leftEndY >> 4) <= row) {
            const TLVertex *v = list[++left];
            const long long dy = v->y - leftEndY;
            if (dy > 0) {
                leftSlope = Div((v->x - leftX) * 65536, dy);
                xl = leftX * 4096 + (((15 - (leftEndY & 15)) * leftSlope) >> 4);
                leftEndY = v->y;
            }
            leftX = v->x;
        }
        if ((rightEndY >> 4) <= row) {
            const TLVertex *v = list[--right];
            const long long dy = v->y - rightEndY;
            if (dy > 0) {
                rightSlope = Div((v->x - rightX) * 65536, dy);
                xr = rightX * 4096 + (((15 - (rightEndY & 15)) * rightSlope) >> 4);
                rightEndY = v->y;
            }
            rightX = v->x;
        }
        const long long end = (leftEndY < rightEndY ? leftEndY : rightEndY) >> 4;
        if (row < 0 && row < end) { // rows above the frame: step over them at once
            const long long skip = (end < 0 ? end : 0) - row;
            xl += leftSlope * skip;
            xr += rightSlope * skip;
            row += skip;
        }
        // The rows of this stretch inside the frame, in 32-bit arithmetic
        // when no edge position leaves it on the way (the usual case; the
        // handheld steps 64-bit numbers in pairs of instructions).
        const long long last = end < height ? end : height;
        if (row >= 0 && row < last && Fits32(xl, leftSlope, last - row) && Fits32(xr, rightSlope, last - row)) {
            const int rows = (int)(last - row);
            int ixl = (int)xl, ixr = (int)xr;
            const int ls = (int)leftSlope, rs = (int)rightSlope;
            unsigned short *line = screen + row * width;
            for (int n = rows; n > 0; n--, line += width) {
                int x0 = ixl >> 16, x1 = ixr >> 16;
                if (x0 < 0)
                    x0 = 0;
                if (x1 > width)
                    x1 = width;
                if (x0 < x1)
                    FillSpan(line, x0, x1, color565);
                ixl += ls;
                ixr += rs;
            }
            xl += leftSlope * rows;
            xr += rightSlope * rows;
            row += rows;
        }
        for (; row < end; row++) {
            if (row >= height)
                return;
            long long x0 = xl >> 16, x1 = xr >> 16;
            if (x0 < 0)
                x0 = 0;
            if (x1 > width)
                x1 = width;
            if (x0 < x1)
                FillSpan(screen + row * width, (int)x0, (int)x1, color565);
            xl += leftSlope;
            xr += rightSlope;
        }
        row = end;
    }
}

extern "C" void RenderTriangleSub(const TLVertex *a, const TLVertex *b, const TLVertex *c,
                                  const unsigned short *texture)
{
    if (!a || !b || !c || !texture || !TargetOk())
        return;
    unsigned short *const screen = g_3DPart_Screen;
    const int width = g_3DPart_screenWidth, height = g_3DPart_screenHeight;

    if (b->y < a->y) {
        const TLVertex *t = a;
        a = b;
        b = t;
    }
    if (c->y < a->y) {
        const TLVertex *t = a;
        a = c;
        c = t;
    }
    if (c->y < b->y) {
        const TLVertex *t = b;
        b = c;
        c = t;
    }
    const long long x0 = a->x, y0 = a->y, u0 = a->u, v0 = a->v;
    const long long x1 = b->x, y1 = b->y, u1 = b->u, v1 = b->v;
    const long long x2 = c->x, y2 = c->y, u2 = c->u, v2 = c->v;

    const long long rows1 = (y1 >> 4) - (y0 >> 4);
    const long long rows2 = (y2 >> 4) - (y1 >> 4);
    if (rows1 + rows2 == 0)
        return;

    const long long slope01 = y1 == y0 ? 0 : Div((x1 - x0) * 65536, y1 - y0);
    long long slope02 = 0, dudy = 0, dvdy = 0;
    if (y2 != y0) {
        slope02 = Div((x2 - x0) * 65536, y2 - y0);
        dudy = Div((u2 - u0) * 16, y2 - y0);
        dvdy = Div((v2 - v0) * 16, y2 - y0);
    }
    // The long edge at the middle vertex's height gives the step along a row.
    const long long xm = x0 + ((slope02 * (y1 - y0)) >> 16);
    long long dudx = 0, dvdx = 0;
    if (xm != x1) {
        dudx = Div((u0 + ((dudy * (y1 - y0)) >> 4) - u1) * 16, xm - x1);
        dvdx = Div((v0 + ((dvdy * (y1 - y0)) >> 4) - v1) * 16, xm - x1);
    }
    // Step per row at a fixed x.
    dudy = (long long)((unsigned long long)dudy - (unsigned long long)WrapMulShift(dudx, slope02, 16));
    dvdy = (long long)((unsigned long long)dvdy - (unsigned long long)WrapMulShift(dvdx, slope02, 16));

    const bool middleLeft = x1 < xm;
    long long leftSlope = middleLeft ? slope01 : slope02;
    long long rightSlope = middleLeft ? slope02 : slope01;

    const long long p = 15 - (y0 & 15);
    long long xl = x0 * 4096 + ((leftSlope * p) >> 4);
    long long xr = x0 * 4096 + ((rightSlope * p) >> 4);
    const long long e = ((xl >> 12) & ~15LL) - x0;
    // Texture coordinates run modulo 2^32: only bits 10..17 select a texel.
    unsigned u = (unsigned)((unsigned long long)u0 + (unsigned long long)WrapMulShift(dudy, p, 4) +
                            (unsigned long long)WrapMulShift(dudx, e, 4));
    unsigned v = (unsigned)((unsigned long long)v0 + (unsigned long long)WrapMulShift(dvdy, p, 4) +
                            (unsigned long long)WrapMulShift(dvdx, e, 4));
    const unsigned du = (unsigned)dudx, dv = (unsigned)dvdx;
    const unsigned duRow = (unsigned)dudy, dvRow = (unsigned)dvdy;
    long long prevStart = xl >> 16;
    long long row = y0 >> 4;

    for (int half = 0; half < 2; half++) {
        long long rows = rows1;
        if (half == 1) {
            if (rows2 <= 0)
                break;
            const long long slope12 = Div((x2 - x1) * 65536, y2 - y1);
            const long long x = x1 * 4096 + (((15 - (y1 & 15)) * slope12) >> 4);
            if (middleLeft) {
                leftSlope = slope12;
                xl = x;
            } else {
                rightSlope = slope12;
                xr = x;
            }
            rows = rows2;
        }
        if (row < 0 && rows > 0) { // rows above the frame: step over them at once
            const long long skip = -row < rows ? -row : rows;
            xl += leftSlope * skip;
            xr += rightSlope * skip;
            u += duRow * (unsigned)skip; // the column corrections telescope into
            v += dvRow * (unsigned)skip; // the next drawn row's start - prevStart
            row += skip;
            rows -= skip;
        }
        for (; rows > 0; rows--, row++) {
            if (row >= height)
                return;
            const long long start = xl >> 16;
            u += du * (unsigned)(start - prevStart);
            v += dv * (unsigned)(start - prevStart);
            long long x = start, xEnd = xr >> 16;
            unsigned uu = u, vv = v;
            if (x < 0) {
                uu += du * (unsigned)(-x);
                vv += dv * (unsigned)(-x);
                x = 0;
            }
            if (xEnd > width)
                xEnd = width;
            // Byte offsets of the texel: ((uu >> 10) & 255) x 2 + ((vv >> 2) & 0xFF00) x 2.
            const unsigned char *texels = reinterpret_cast<const unsigned char *>(texture);
            unsigned short *out = screen + row * width + x;
            for (int n = x < xEnd ? (int)(xEnd - x) : 0; n > 0; n--) {
                uu += du;
                vv += dv;
                *out++ = *reinterpret_cast<const unsigned short *>(texels + (((uu >> 9) & 0x1FE) + ((vv >> 1) & 0x1FE00)));
            }
            xl += leftSlope;
            xr += rightSlope;
            u += duRow;
            v += dvRow;
            prevStart = start;
        }
    }
}
