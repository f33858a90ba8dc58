// Builds the 3D scenes' meshes and textures as initialised C data:
//   gen_scene3d OUTPUT_DIR [PREVIEW_DIR]
// writes OUTPUT_DIR/scene3d_data.cpp; with PREVIEW_DIR it also writes both
// textures there as PPM pictures.
//
// Meshes (model units; stored as units x 64, normals 4096 = 1, texture
// coordinates texels x 1024; every face a triangle whose corners run
// anticlockwise seen from outside):
//   spiraaltje    a strip of triangles wound into a flat spiral (the background)
//   spikeball     a geodesic ball with 32 collared spikes
//   zol, kalmeth, ostrel           the names as extruded, bevelled lettering
//   zolback, kalmethback, ostrelback  slightly larger black slabs behind them
// Every mesh is checked here before it is written: no degenerate faces, the
// solid ones closed (each edge met once in each direction, so no cracks) and
// every piece enclosing a positive volume (faces turned outwards).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

[[noreturn]] void Fail(const std::string &msg)
{
    std::fprintf(stderr, "gen_scene3d: %s\n", msg.c_str());
    std::exit(1);
}

// ---- Small vector maths ------------------------------------------------------------------

struct P2 {
    double x, y;
};
struct P3 {
    double x, y, z;
};

P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator*(P2 a, double k) { return {a.x * k, a.y * k}; }
double Cross(P2 a, P2 b) { return a.x * b.y - a.y * b.x; }
double Dot(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
P2 Normalize(P2 a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l};
}

P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(P3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P3 Normalize(P3 a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
P3 Lerp(P3 a, P3 b, double t) { return a + (b - a) * t; }

// ---- Mesh under construction -------------------------------------------------------------

struct GVert {
    P3 p, n;
    double u, v; // texels
};

struct GMesh {
    std::vector<GVert> verts;
    std::vector<std::array<int, 3>> tris;

    int Add(P3 p, P3 n, double u = 0, double v = 0)
    {
        verts.push_back({p, n, u, v});
        return (int)verts.size() - 1;
    }
    void Tri(int a, int b, int c) { tris.push_back({a, b, c}); }
};

// ---- Fixed-point form and the checks -----------------------------------------------------

struct FVert {
    int x, y, z, nx, ny, nz, u, v;
};

int Fix(double value, double scale) { return (int)std::lround(value * scale); }

std::vector<FVert> Quantize(const GMesh &m)
{
    std::vector<FVert> out;
    for (const GVert &g : m.verts) {
        const P3 n = Normalize(g.n);
        out.push_back({Fix(g.p.x, 64), Fix(g.p.y, 64), Fix(g.p.z, 64), (int)(n.x * 4096), (int)(n.y * 4096),
                       (int)(n.z * 4096), Fix(g.u, 1024), Fix(g.v, 1024)});
    }
    return out;
}

using Key = std::tuple<int, int, int>;

Key PosKey(const FVert &v) { return Key(v.x, v.y, v.z); }

// Checks the quantised mesh; closed meshes must be watertight and turned outwards,
// open ones (the spiral) must face +z.
void Check(const std::string &name, const GMesh &m, bool closed)
{
    const std::vector<FVert> q = Quantize(m);
    std::map<std::pair<Key, Key>, int> edges;
    for (const auto &t : m.tris) {
        const FVert &a = q[t[0]], &b = q[t[1]], &c = q[t[2]];
        const long long ax = b.x - a.x, ay = b.y - a.y, az = b.z - a.z;
        const long long bx = c.x - a.x, by = c.y - a.y, bz = c.z - a.z;
        const long long nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        if (nx == 0 && ny == 0 && nz == 0)
            Fail(name + ": degenerate face");
        if (!closed && nz <= 0)
            Fail(name + ": face turned away from the viewer");
        for (int k = 0; k < 3; k++)
            edges[{PosKey(q[t[k]]), PosKey(q[t[(k + 1) % 3]])}]++;
    }
    if (!closed)
        return;
    for (const auto &e : edges) {
        if (e.second != 1)
            Fail(name + ": an edge is used twice in one direction");
        auto back = edges.find({e.first.second, e.first.first});
        if (back == edges.end() || back->second != 1)
            Fail(name + ": open edge (crack)");
    }
    double volume = 0;
    for (const auto &t : m.tris) {
        const FVert &a = q[t[0]], &b = q[t[1]], &c = q[t[2]];
        volume += Dot(P3{(double)a.x, (double)a.y, (double)a.z},
                      Cross(P3{(double)b.x, (double)b.y, (double)b.z}, P3{(double)c.x, (double)c.y, (double)c.z}));
    }
    if (volume <= 0)
        Fail(name + ": faces turned inwards");
}

// ---- Polygon triangulation ---------------------------------------------------------------

double Area(const std::vector<P2> &c)
{
    double a = 0;
    for (size_t i = 0; i < c.size(); i++)
        a += Cross(c[i], c[(i + 1) % c.size()]);
    return a / 2;
}

bool SegmentsCross(P2 a, P2 b, P2 c, P2 d)
{
    const double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
    const double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
    return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9)) &&
           ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}

bool InsideContour(const std::vector<P2> &c, P2 p)
{
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
        if ((c[i].y > p.y) != (c[j].y > p.y) &&
            p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
            in = !in;
    return in;
}

// Triangulates an outer contour (anticlockwise) with holes (clockwise) by ear
// clipping after joining each hole to the outline with a bridge. Triangles
// index the contours' points in order (outer first, then each hole) and run
// anticlockwise.
std::vector<std::array<int, 3>> Triangulate(const std::vector<std::vector<P2>> &contours)
{
    std::vector<P2> pts;
    std::vector<std::vector<int>> idx;
    for (const auto &c : contours) {
        std::vector<int> l;
        for (const P2 &p : c) {
            l.push_back((int)pts.size());
            pts.push_back(p);
        }
        idx.push_back(l);
    }
    std::vector<int> poly = idx[0];
    std::vector<size_t> holes;
    for (size_t h = 1; h < idx.size(); h++)
        holes.push_back(h);
    auto maxX = [&](size_t h) {
        double m = -1e30;
        for (int i : idx[h])
            m = std::max(m, pts[i].x);
        return m;
    };
    std::sort(holes.begin(), holes.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
    std::vector<bool> joined(idx.size(), false);
    for (size_t h : holes) {
        int mi = 0;
        for (int k = 1; k < (int)idx[h].size(); k++)
            if (pts[idx[h][k]].x > pts[idx[h][mi]].x)
                mi = k;
        const P2 M = pts[idx[h][mi]];
        int best = -1;
        double bestD = 1e30;
        for (int pi = 0; pi < (int)poly.size(); pi++) {
            const P2 P = pts[poly[pi]];
            const double d = Dot(P - M, P - M);
            if (d >= bestD)
                continue;
            bool ok = true;
            for (size_t k = 0; k < poly.size() && ok; k++)
                ok = !SegmentsCross(M, P, pts[poly[k]], pts[poly[(k + 1) % poly.size()]]);
            for (size_t o = 1; o < idx.size() && ok; o++) {
                if (joined[o])
                    continue;
                for (size_t k = 0; k < idx[o].size() && ok; k++)
                    ok = !SegmentsCross(M, P, pts[idx[o][k]], pts[idx[o][(k + 1) % idx[o].size()]]);
            }
            const P2 mid = (M + P) * 0.5;
            if (ok && !InsideContour(contours[0], mid))
                ok = false;
            for (size_t o = 1; o < idx.size() && ok; o++)
                if (InsideContour(contours[o], mid))
                    ok = false;
            if (ok) {
                best = pi;
                bestD = d;
            }
        }
        if (best < 0)
            Fail("no bridge to a hole");
        std::vector<int> merged(poly.begin(), poly.begin() + best + 1);
        for (size_t k = 0; k <= idx[h].size(); k++)
            merged.push_back(idx[h][(mi + k) % idx[h].size()]);
        merged.push_back(poly[best]);
        merged.insert(merged.end(), poly.begin() + best + 1, poly.end());
        poly = merged;
        joined[h] = true;
    }

    std::vector<std::array<int, 3>> tris;
    auto same = [&](int a, int b) { return pts[a].x == pts[b].x && pts[a].y == pts[b].y; };
    while (poly.size() > 3) {
        const int n = (int)poly.size();
        int bestEar = -1;
        double bestScore = -1;
        for (int i = 0; i < n; i++) {
            const int a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            const P2 A = pts[a], B = pts[b], C = pts[c];
            if (Cross(B - A, C - B) <= 1e-9)
                continue;
            bool empty = true;
            for (int k = 0; k < n && empty; k++) {
                const int p = poly[k];
                if (same(p, a) || same(p, b) || same(p, c))
                    continue;
                const P2 P = pts[p];
                if (Cross(B - A, P - A) >= -1e-9 && Cross(C - B, P - B) >= -1e-9 && Cross(A - C, P - C) >= -1e-9)
                    empty = false;
            }
            if (!empty)
                continue;
            // Prefer well-shaped ears: the smallest angle as large as possible.
            auto angle = [](P2 p, P2 q, P2 r) {
                const P2 d1 = Normalize(q - p), d2 = Normalize(r - p);
                return std::acos(std::clamp(Dot(d1, d2), -1.0, 1.0));
            };
            const double score = std::min({angle(A, B, C), angle(B, C, A), angle(C, A, B)});
            if (score > bestScore) {
                bestScore = score;
                bestEar = i;
            }
        }
        if (bestEar < 0)
            Fail("polygon cannot be triangulated");
        tris.push_back({poly[(bestEar + n - 1) % n], poly[bestEar], poly[(bestEar + 1) % n]});
        poly.erase(poly.begin() + bestEar);
    }
    tris.push_back({poly[0], poly[1], poly[2]});
    return tris;
}

// Moves every edge of a contour by d to its right (away from the material for
// an anticlockwise outline or a clockwise hole); negative d moves inwards.
std::vector<P2> Offset(const std::vector<P2> &c, double d)
{
    std::vector<P2> out;
    const size_t n = c.size();
    for (size_t i = 0; i < n; i++) {
        const P2 a = c[(i + n - 1) % n], b = c[i], e = c[(i + 1) % n];
        const P2 d1 = Normalize(b - a), d2 = Normalize(e - b);
        const P2 n1 = {d1.y, -d1.x}, n2 = {d2.y, -d2.x};
        const P2 m = Normalize(n1 + n2);
        double len = d / Dot(m, n1);
        len = std::clamp(len, -3 * std::fabs(d), 3 * std::fabs(d));
        out.push_back(b + m * len);
    }
    return out;
}

// ---- Lettering ---------------------------------------------------------------------------

// Glyphs on a grid 100 units high (baseline 0), strokes about 22 units wide.
// A point's third value cuts its corner off by that length.
struct GP {
    double x, y, cut;
};
struct Glyph {
    char c;
    double width;
    std::vector<std::vector<GP>> contours; // outline first, then holes
};

const std::vector<Glyph> &Font()
{
    static const std::vector<Glyph> font = {
        {'Z', 74, {{{0, 0, 0}, {74, 0, 6}, {74, 22, 0}, {35, 22, 0}, {74, 76, 0}, {74, 100, 0},
                    {0, 100, 6}, {0, 78, 0}, {39, 78, 0}, {0, 24, 0}}}},
        {'O', 78, {{{0, 0, 20}, {78, 0, 20}, {78, 100, 20}, {0, 100, 20}},
                   {{22, 22, 6}, {22, 78, 6}, {56, 78, 6}, {56, 22, 6}}}},
        {'L', 62, {{{0, 0, 6}, {62, 0, 0}, {62, 22, 0}, {22, 22, 0}, {22, 100, 0}, {0, 100, 0}}}},
        {'V', 80, {{{28, 0, 0}, {52, 0, 0}, {80, 100, 0}, {56, 100, 0}, {40, 43, 0}, {24, 100, 0}, {0, 100, 0}}}},
        {'A', 84, {{{0, 0, 0}, {23, 0, 0}, {27.5, 20, 0}, {56.5, 20, 0}, {61, 0, 0}, {84, 0, 0}, {60, 100, 0},
                    {24, 100, 0}},
                   {{33, 41, 0}, {41, 76, 0}, {43, 76, 0}, {51, 41, 0}}}},
        {'N', 76, {{{0, 0, 0}, {22, 0, 0}, {22, 56, 0}, {54, 0, 0}, {76, 0, 0}, {76, 100, 0}, {54, 100, 0},
                    {54, 44, 0}, {22, 100, 0}, {0, 100, 0}}}},
        {'E', 64, {{{0, 0, 6}, {64, 0, 0}, {64, 22, 0}, {22, 22, 0}, {22, 39, 0}, {54, 39, 0}, {54, 61, 0},
                    {22, 61, 0}, {22, 78, 0}, {64, 78, 0}, {64, 100, 0}, {0, 100, 6}}}},
        {'K', 78, {{{0, 0, 0}, {22, 0, 0}, {22, 36, 0}, {50, 0, 0}, {78, 0, 0}, {38, 52, 0}, {76, 100, 0},
                    {48, 100, 0}, {22, 66, 0}, {22, 100, 0}, {0, 100, 0}}}},
        {'M', 92, {{{0, 0, 0}, {22, 0, 0}, {22, 60, 0}, {38, 34, 0}, {54, 34, 0}, {70, 60, 0}, {70, 0, 0},
                    {92, 0, 0}, {92, 100, 0}, {70, 100, 0}, {46, 62, 0}, {22, 100, 0}, {0, 100, 0}}}},
        {'T', 76, {{{27, 0, 0}, {49, 0, 0}, {49, 78, 0}, {76, 78, 0}, {76, 100, 0}, {0, 100, 0}, {0, 78, 0},
                    {27, 78, 0}}}},
        {'H', 76, {{{0, 0, 0}, {22, 0, 0}, {22, 39, 0}, {54, 39, 0}, {54, 0, 0}, {76, 0, 0}, {76, 100, 0},
                    {54, 100, 0}, {54, 61, 0}, {22, 61, 0}, {22, 100, 0}, {0, 100, 0}}}},
        {'S', 70, {{{0, 0, 0}, {70, 0, 14}, {70, 61, 14}, {22, 61, 0}, {22, 78, 0}, {70, 78, 0}, {70, 100, 0},
                    {0, 100, 14}, {0, 39, 14}, {48, 39, 0}, {48, 22, 0}, {0, 22, 0}}}},
        {'R', 74, {{{0, 0, 0}, {22, 0, 0}, {22, 38, 0}, {38, 38, 0}, {50, 0, 0}, {74, 0, 0}, {61, 43, 0},
                    {72, 52, 10}, {72, 100, 16}, {0, 100, 0}},
                   {{22, 58, 0}, {22, 80, 0}, {50, 80, 6}, {50, 58, 6}}}},
    };
    return font;
}

const Glyph &FindGlyph(char c)
{
    for (const Glyph &g : Font())
        if (g.c == c)
            return g;
    Fail(std::string("no glyph for ") + c);
}

// Applies the corner cuts and makes outlines anticlockwise and holes clockwise.
std::vector<std::vector<P2>> Shape(const Glyph &g, double dx)
{
    std::vector<std::vector<P2>> out;
    for (size_t ci = 0; ci < g.contours.size(); ci++) {
        const auto &c = g.contours[ci];
        std::vector<P2> pts;
        const size_t n = c.size();
        for (size_t i = 0; i < n; i++) {
            const P2 p = {c[i].x + dx, c[i].y};
            if (c[i].cut <= 0) {
                pts.push_back(p);
                continue;
            }
            const P2 prev = {c[(i + n - 1) % n].x + dx, c[(i + n - 1) % n].y};
            const P2 next = {c[(i + 1) % n].x + dx, c[(i + 1) % n].y};
            pts.push_back(p + Normalize(prev - p) * c[i].cut);
            pts.push_back(p + Normalize(next - p) * c[i].cut);
        }
        const double a = Area(pts);
        if ((ci == 0) != (a > 0))
            std::reverse(pts.begin(), pts.end());
        out.push_back(pts);
    }
    return out;
}

struct LetterStyle {
    double scale;      // model units per glyph unit
    double front;      // z of the face
    double back;       // z of the rear
    double bevel;      // width (and depth) of the chamfer around the face
    double backGrow;   // how far the black slab reaches beyond the letters
    double backFront;  // z of the slab's face
    double backRear;   // z of the slab's rear
};

// Texture columns carry the shading (dark at 0, highlights near 255) and rows
// the colour gradient from the top of the lettering (row 0) to its foot.
const P3 kLetterLight = Normalize(P3{-0.45, 0.6, 0.66});

double ShadeColumn(P3 normal)
{
    const double d = Dot(Normalize(normal), kLetterLight);
    return std::clamp(24.0 + 224.0 * std::max(0.0, d), 2.0, 253.0);
}

// Adds a quad (corners anticlockwise from outside) as two triangles with one
// shading column.
void Quad(GMesh &m, P3 a, P3 b, P3 c, P3 d, bool textured, double top, double height)
{
    const P3 n = Normalize(Cross(b - a, c - a));
    const double u = textured ? ShadeColumn(n) : 0;
    auto row = [&](P3 p) { return textured ? 0.5 + 255.0 * (top - p.y) / height : 0.0; };
    const int i0 = m.Add(a, n, u, row(a)), i1 = m.Add(b, n, u, row(b));
    const int i2 = m.Add(c, n, u, row(c)), i3 = m.Add(d, n, u, row(d));
    m.Tri(i0, i1, i2);
    m.Tri(i0, i2, i3);
}

// A flat cap from contours at height z; up = faces +z, else -z (reversed).
void Cap(GMesh &m, const std::vector<std::vector<P2>> &contours, double z, bool up, bool textured, double left,
         double width, double top, double height)
{
    std::vector<P2> pts;
    for (const auto &c : contours)
        pts.insert(pts.end(), c.begin(), c.end());
    const auto tris = Triangulate(contours);
    const P3 n = {0, 0, up ? 1.0 : -1.0};
    const int base = (int)m.verts.size();
    for (const P2 &p : pts) {
        double u = 0, v = 0;
        if (textured) {
            // The face's column sweeps a little from left to right.
            u = ShadeColumn(n) + 18.0 * (0.5 - (p.x - left) / width);
            v = 0.5 + 255.0 * (top - p.y) / height;
        }
        m.Add({p.x, p.y, z}, n, u, v);
    }
    for (const auto &t : tris) {
        if (up)
            m.Tri(base + t[0], base + t[1], base + t[2]);
        else
            m.Tri(base + t[0], base + t[2], base + t[1]);
    }
}

// The sides between two copies of contours: 'low' at z0 and 'high' at z1 (z0 < z1).
void Band(GMesh &m, const std::vector<std::vector<P2>> &low, double z0, const std::vector<std::vector<P2>> &high,
          double z1, bool textured, double top, double height)
{
    for (size_t ci = 0; ci < low.size(); ci++) {
        const auto &a = low[ci], &b = high[ci];
        const size_t n = a.size();
        for (size_t i = 0; i < n; i++) {
            const size_t j = (i + 1) % n;
            Quad(m, {a[i].x, a[i].y, z0}, {a[j].x, a[j].y, z0}, {b[j].x, b[j].y, z1}, {b[i].x, b[i].y, z1},
                 textured, top, height);
        }
    }
}

// Extra space between two letters (negative: closer), for pairs whose shapes
// leave a hole between them.
double Kern(char a, char b)
{
    if (a == 'L' && (b == 'V' || b == 'T'))
        return -12;
    if ((a == 'V' && b == 'A') || (a == 'A' && b == 'V'))
        return -15;
    return 0;
}

// A black slab of the backing from its outline.
void Slab(GMesh &back, const std::vector<std::vector<P2>> &outline, const LetterStyle &s)
{
    Cap(back, outline, s.backFront, true, false, 0, 1, 0, 1);
    Band(back, outline, s.backRear, outline, s.backFront, false, 0, 1);
    Cap(back, outline, s.backRear, false, false, 0, 1, 0, 1);
}

// Where the horizontal line at y crosses the outline: the leftmost or the
// rightmost crossing; false when it misses.
bool Reach(const std::vector<P2> &c, double y, bool rightmost, double *x)
{
    bool found = false;
    for (size_t i = 0; i < c.size(); i++) {
        const P2 a = c[i], b = c[(i + 1) % c.size()];
        if ((a.y - y) * (b.y - y) > 0 || a.y == b.y)
            continue;
        const double at = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        if (!found || (rightmost ? at > *x : at < *x))
            *x = at;
        found = true;
    }
    return found;
}

// Bridges between two neighbouring slabs (left, right): on every unit row
// where the gap between them is under kClearGap (a hairline that the
// rasteriser shows as a dotted seam), a band from inside one slab to inside
// the other; consecutive rows make one outline, anticlockwise.
std::vector<std::vector<P2>> Bridges(const std::vector<P2> &left, const std::vector<P2> &right)
{
    const double kClearGap = 2.5, kInside = 0.5, kStep = 1.0;
    double y0 = 1e30, y1 = -1e30;
    for (const P2 &p : left) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    std::vector<std::vector<P2>> out;
    std::vector<P2> up, down; // the right edge rising, the left edge
    auto flush = [&] {
        if (up.size() >= 2) {
            std::vector<P2> outline = up;
            outline.insert(outline.end(), down.rbegin(), down.rend());
            // Points on one straight vertical edge add nothing.
            std::vector<P2> simple;
            for (size_t i = 0; i < outline.size(); i++) {
                const P2 a = outline[(i + outline.size() - 1) % outline.size()], b = outline[i],
                         c = outline[(i + 1) % outline.size()];
                if (std::fabs((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x)) > 1e-9)
                    simple.push_back(b);
            }
            if (Area(simple) < 0)
                std::reverse(simple.begin(), simple.end());
            out.push_back(simple);
        }
        up.clear();
        down.clear();
    };
    for (double y = std::ceil(y0); y <= y1; y += kStep) {
        double a, b;
        if (!Reach(left, y, true, &a) || !Reach(right, y, false, &b) || b - a >= kClearGap || b - a < 0.1 - kInside) {
            flush();
            continue;
        }
        up.push_back({b + kInside, y});
        down.push_back({a - kInside, y});
    }
    flush();
    return out;
}

void Word(const std::string &text, const LetterStyle &s, GMesh &logo, GMesh &back)
{
    std::vector<std::vector<P2>> slabs;
    const double gap = 11;
    double width = -gap;
    for (size_t i = 0; i < text.size(); i++)
        width += FindGlyph(text[i]).width + gap + (i ? Kern(text[i - 1], text[i]) : 0);
    double pen = -width / 2;
    const double left = -width / 2 * s.scale, fullWidth = width * s.scale;
    const double top = 50 * s.scale, height = 100 * s.scale;
    for (size_t i = 0; i < text.size(); i++) {
        const Glyph &g = FindGlyph(text[i]);
        if (i)
            pen += Kern(text[i - 1], text[i]);
        auto contours = Shape(g, pen);
        pen += g.width + gap;
        for (auto &ct : contours)
            for (P2 &p : ct)
                p = {p.x * s.scale, (p.y - 50) * s.scale};

        std::vector<std::vector<P2>> inset;
        for (const auto &ct : contours)
            inset.push_back(Offset(ct, -s.bevel));
        const double ridge = s.front - s.bevel;
        Cap(logo, inset, s.front, true, true, left, fullWidth, top, height);
        Band(logo, contours, ridge, inset, s.front, true, top, height);
        Band(logo, contours, s.back, contours, ridge, true, top, height);
        Cap(logo, contours, s.back, false, true, left, fullWidth, top, height);

        // The black slab follows the outline only: holes stay filled.
        slabs.push_back(Offset(contours[0], s.backGrow));
        Slab(back, {slabs.back()}, s);
    }
    // Where neighbouring slabs come closer than a clear gap, a bridge closes
    // the space between them: no hairline of background between letters.
    for (size_t i = 1; i < slabs.size(); i++)
        for (const std::vector<P2> &bridge : Bridges(slabs[i - 1], slabs[i]))
            Slab(back, {bridge}, s);
}

// ---- Spiral and spiked ball --------------------------------------------------------------

// A strip of 320 triangles (322 vertices) wound four and a half times round
// the centre: inner corners on one spiral, outer corners half a step further
// on a wider one, so the band reads as a row of teeth. The outer corners rise
// and fall in turn, so neighbouring teeth lean different ways and catch the
// light differently.
GMesh Spiral()
{
    GMesh m;
    const int steps = 160;
    const double turns = 4.5, r0 = 5, r1 = 68;
    const double dt = turns * 2 * kPi / steps;
    for (int i = 0; i <= steps; i++) {
        const double t = i * dt, th = t + dt / 2;
        const double ri = r0 + (r1 - r0) * t / (turns * 2 * kPi);
        const double ro = r0 + (r1 - r0) * th / (turns * 2 * kPi);
        const double w = 1.2 + 0.075 * ro;
        const P3 in = {std::cos(t) * (ri - w * 0.4), std::sin(t) * (ri - w * 0.4), 3.0};
        const P3 out = {std::cos(th) * (ro + w * 0.6), std::sin(th) * (ro + w * 0.6), i % 2 ? 4.3 : 3.4};
        m.Add(in, {0, 0, 1});
        m.Add(out, {0, 0, 1});
    }
    for (int i = 0; i < steps; i++) {
        const int in0 = 2 * i, out0 = 2 * i + 1, in1 = 2 * i + 2, out1 = 2 * i + 3;
        m.Tri(in0, out0, in1);
        m.Tri(out0, out1, in1);
    }
    return m;
}

// A geodesic ball (icosahedron, each face split into 6 x 6) with a spike on
// each of the 12 corners and 20 face centres. A spike replaces the fan around
// its vertex by a raised collar and a long cone.
GMesh SpikeBall()
{
    const double R = 170, collarR = 188, tipR = 305, collarAt = 0.72;
    const double g = (1 + std::sqrt(5.0)) / 2;
    const std::vector<P3> ico = {{-1, g, 0}, {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                                 {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    const std::vector<std::array<int, 3>> faces = {
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    const int n = 6;
    std::vector<P3> pos;
    std::map<Key, int> lookup;
    auto vertex = [&](P3 p) {
        p = Normalize(p);
        const Key k(std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6));
        auto it = lookup.find(k);
        if (it != lookup.end())
            return it->second;
        pos.push_back(p);
        lookup[k] = (int)pos.size() - 1;
        return (int)pos.size() - 1;
    };
    std::vector<std::array<int, 3>> tris;
    std::vector<int> spikes;
    for (const auto &f : faces) {
        const P3 A = Normalize(ico[f[0]]), B = Normalize(ico[f[1]]), C = Normalize(ico[f[2]]);
        auto at = [&](int i, int j) { return vertex(A + (B - A) * ((double)i / n) + (C - A) * ((double)j / n)); };
        for (int i = 0; i < n; i++)
            for (int j = 0; i + j < n; j++) {
                tris.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j < n - 1)
                    tris.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        spikes.push_back(at(n / 3, n / 3));
    }
    for (const P3 &c : ico)
        spikes.push_back(vertex(c));
    for (auto &t : tris) { // outwards
        const P3 nrm = Cross(pos[t[1]] - pos[t[0]], pos[t[2]] - pos[t[0]]);
        if (Dot(nrm, pos[t[0]]) < 0)
            std::swap(t[1], t[2]);
    }

    std::vector<P3> outPos;
    for (const P3 &p : pos)
        outPos.push_back(p * R);
    std::vector<bool> removed(pos.size(), false);
    std::vector<std::array<int, 3>> outTris;
    std::vector<bool> used(tris.size(), false);
    for (int s : spikes) {
        // The ring of neighbours, in the fan's order.
        std::map<int, int> next;
        for (size_t k = 0; k < tris.size(); k++) {
            const auto &t = tris[k];
            for (int e = 0; e < 3; e++)
                if (t[e] == s) {
                    next[t[(e + 1) % 3]] = t[(e + 2) % 3];
                    used[k] = true;
                }
        }
        std::vector<int> ring = {next.begin()->first};
        while ((int)ring.size() < (int)next.size())
            ring.push_back(next[ring.back()]);
        if (next[ring.back()] != ring.front())
            Fail("spike ring is not closed");
        const P3 axis = pos[s];
        std::vector<int> collar;
        for (int r : ring) {
            outPos.push_back(Normalize(Lerp(axis, pos[r], collarAt)) * collarR);
            collar.push_back((int)outPos.size() - 1);
        }
        outPos.push_back(axis * tipR);
        const int tip = (int)outPos.size() - 1;
        const size_t k = ring.size();
        for (size_t i = 0; i < k; i++) {
            const size_t j = (i + 1) % k;
            outTris.push_back({ring[i], ring[j], collar[j]});
            outTris.push_back({ring[i], collar[j], collar[i]});
            outTris.push_back({collar[i], collar[j], tip});
        }
        removed[s] = true;
    }
    for (size_t k = 0; k < tris.size(); k++)
        if (!used[k])
            outTris.push_back(tris[k]);

    // Drop the spike centres and renumber.
    GMesh m;
    std::vector<int> remap(outPos.size(), -1);
    for (size_t i = 0; i < outPos.size(); i++)
        if (i >= removed.size() || !removed[i])
            remap[i] = m.Add(outPos[i], Normalize(outPos[i]));
    for (const auto &t : outTris)
        m.Tri(remap[t[0]], remap[t[1]], remap[t[2]]);
    return m;
}

// ---- Textures ----------------------------------------------------------------------------

unsigned short Rgb565(double r, double g, double b)
{
    auto c = [](double v, int bits) {
        const int max = (1 << bits) - 1;
        return std::clamp((int)std::lround(v / 255.0 * max), 0, max);
    };
    return (unsigned short)(c(r, 5) << 11 | c(g, 6) << 5 | c(b, 5));
}

P3 Ramp(const std::vector<std::pair<double, P3>> &keys, double t)
{
    if (t <= keys.front().first)
        return keys.front().second;
    for (size_t i = 1; i < keys.size(); i++)
        if (t <= keys[i].first) {
            const double f = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            const double s = f * f * (3 - 2 * f);
            return Lerp(keys[i - 1].second, keys[i].second, s);
        }
    return keys.back().second;
}

// Rows: a molten-gold sunset from pale gold at the top of the lettering through
// orange to a bright rim, a dark horizon, then deep red into violet at the foot.
// Columns: shading from deep shadow (0) through the lit face (about 170) to a
// white glint (255).
std::vector<unsigned short> Gradient()
{
    const std::vector<std::pair<double, P3>> rows = {
        {0.00, {255, 252, 225}}, {0.16, {255, 232, 140}}, {0.36, {252, 178, 52}}, {0.50, {255, 132, 30}},
        {0.535, {255, 226, 160}}, {0.55, {90, 20, 24}},   {0.63, {178, 36, 40}},  {0.80, {226, 48, 110}},
        {1.00, {112, 26, 168}}};
    std::vector<unsigned short> t(65536);
    for (int y = 0; y < 256; y++) {
        const P3 base = Ramp(rows, y / 255.0);
        for (int x = 0; x < 256; x++) {
            const double k = 0.18 + 0.92 * x / 255.0;
            P3 c = base * k;
            const double glint = std::clamp((x - 200) / 55.0, 0.0, 1.0);
            c = Lerp(c, P3{255, 255, 255}, 0.7 * glint * glint);
            t[y * 256 + x] = Rgb565(c.x, c.y, c.z);
        }
    }
    return t;
}

// A chrome ball's view: texel (x, y) belongs to the normal whose x and y are
// (x / 128 - 1, y / 128 - 1), facing the viewer (y down). The colour is what
// that normal reflects of a world with a blue sky, a bright horizon, a dark
// grey floor and a sun up behind the viewer's left shoulder.
std::vector<unsigned short> EnvMap()
{
    const P3 sun = Normalize(P3{-0.55, -0.65, -0.55});
    const std::vector<std::pair<double, P3>> sky = {
        {0.00, {250, 250, 255}}, {0.06, {190, 225, 255}}, {0.30, {70, 140, 235}}, {1.00, {10, 30, 110}}};
    const std::vector<std::pair<double, P3>> ground = {
        {0.00, {24, 20, 22}}, {0.06, {96, 84, 80}}, {0.40, {150, 136, 124}}, {1.00, {52, 46, 48}}};
    std::vector<unsigned short> t(65536);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            double nx = (x + 0.5) / 128.0 - 1, ny = (y + 0.5) / 128.0 - 1;
            double rr = nx * nx + ny * ny;
            if (rr > 0.999) {
                const double k = std::sqrt(0.999 / rr);
                nx *= k;
                ny *= k;
                rr = 0.999;
            }
            const P3 nrm = {nx, ny, -std::sqrt(1 - rr)};
            const P3 d = {0, 0, 1};
            const P3 r = d - nrm * (2 * Dot(d, nrm));
            const double up = -r.y;
            P3 c = up >= 0 ? Ramp(sky, up) : Ramp(ground, -up);
            const double s = std::max(0.0, Dot(r, sun));
            c = c + P3{255, 240, 210} * (std::pow(s, 400.0) * 1.2 + std::pow(s, 12.0) * 0.35);
            t[y * 256 + x] = Rgb565(c.x, c.y, c.z);
        }
    return t;
}

// ---- Output ------------------------------------------------------------------------------

void WriteMesh(FILE *out, const std::string &name, const GMesh &m)
{
    const std::vector<FVert> q = Quantize(m);
    std::fprintf(out, "\nconst Vertex %svb[%zu] = {\n", name.c_str(), q.size());
    for (const FVert &v : q)
        std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d, %d},\n", v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
    std::fprintf(out, "};\nconst unsigned short %sib[%zu] = {\n", name.c_str(), m.tris.size() * 4);
    for (const auto &t : m.tris)
        std::fprintf(out, "    3, %d, %d, %d,\n", t[0], t[1], t[2]);
    std::fprintf(out, "};\nTLVertex %stlvb[%zu];\n", name.c_str(), q.size());
    std::fprintf(out, "Mesh %s = {%svb, %stlvb, %sib, %zuu, %zuu, 0, 0, 0};\n", name.c_str(), name.c_str(),
                 name.c_str(), name.c_str(), q.size(), m.tris.size() * 4);
}

void WriteTexture(FILE *out, const std::string &name, const std::vector<unsigned short> &t)
{
    std::fprintf(out, "\nconst unsigned short %s[65536] = {\n", name.c_str());
    for (int i = 0; i < 65536; i++)
        std::fprintf(out, "%s0x%04X,%s", i % 16 ? " " : "    ", t[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
}

bool WritePpm(const std::string &path, const std::vector<unsigned short> &t)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n256 256\n255\n");
    for (unsigned short p : t) {
        const unsigned char rgb[3] = {(unsigned char)(((p >> 11) & 31) * 255 / 31),
                                      (unsigned char)(((p >> 5) & 63) * 255 / 63), (unsigned char)((p & 31) * 255 / 31)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_scene3d OUTPUT_DIR [PREVIEW_DIR]\n");
        return 2;
    }
    const std::string dir = argv[1];

    struct Named {
        std::string name;
        GMesh mesh;
        bool closed;
    };
    std::vector<Named> meshes;
    meshes.push_back({"spiraaltje", Spiral(), false});
    meshes.push_back({"spikeball", SpikeBall(), true});

    const LetterStyle style = {0.56, 11.0, -11.0, 3.4, 2.6, 7.0, -13.0};
    const struct {
        const char *name, *text;
    } words[] = {{"zol", "ZOLVANE"}, {"kalmeth", "KALMETH"}, {"ostrel", "OSTREL"}};
    for (const auto &w : words) {
        GMesh logo, back;
        Word(w.text, style, logo, back);
        meshes.push_back({w.name, logo, true});
        meshes.push_back({std::string(w.name) + "back", back, true});
    }

    for (const Named &n : meshes) {
        Check(n.name, n.mesh, n.closed);
        if (n.mesh.verts.size() > 65535)
            Fail(n.name + ": too many vertices");
    }

    const std::string path = dir + "/scene3d_data.cpp";
    FILE *out = std::fopen(path.c_str(), "w");
    if (!out)
        Fail("cannot write " + path);
    std::fprintf(out, "// Generated by gen_scene3d: meshes and textures of the 3D scenes.\n");
    std::fprintf(out, "#include \"dp_3dpart.h\"\n\nextern \"C\" {\n");
    for (const Named &n : meshes) {
        WriteMesh(out, n.name, n.mesh);
        std::printf("gen_scene3d: %-12s %4zu vertices, %4zu faces\n", n.name.c_str(), n.mesh.verts.size(),
                    n.mesh.tris.size());
    }
    const std::vector<unsigned short> gradient = Gradient(), env = EnvMap();
    WriteTexture(out, "gradient256", gradient);
    WriteTexture(out, "envmaptex", env);
    std::fprintf(out, "\n} // extern \"C\"\n");
    if (std::fclose(out) != 0)
        Fail("cannot write " + path);

    if (argc == 3) {
        const std::string preview = argv[2];
        if (!WritePpm(preview + "/gradient256.ppm", gradient) || !WritePpm(preview + "/envmaptex.ppm", env))
            Fail("cannot write the previews into " + preview);
    }
    return 0;
}
