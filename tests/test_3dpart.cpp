// The 3D logo scenes: which scene plays when, the in-and-out schedules, the
// torus's invisible start, double buffering and frame set-up, and the shape
// of every built-in mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "Render3D.h"
#include "dp_3dpart.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowlevel.h"

namespace {

const unsigned FRAME_A = 0x220000, FRAME_B = 0x26C000;

class ThreeDPart : public VideoMemoryTest {
protected:
    static void SetUpTestSuite()
    {
        ZOL_PreCalc_SinCos(0, 0);
        ZOLKALMETH_DP_3DPart_Init(0);
    }
    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        ZOLKALMETH_DP_3DPart_Reset();
    }
    // Draws part time t into a private 320x240 frame.
    std::vector<unsigned short> Loop(unsigned t)
    {
        std::vector<unsigned short> frame(320 * 240, 0);
        g_3DPart_Screen = frame.data();
        g_3DPart_screenWidth = 320;
        g_3DPart_screenHeight = 240;
        WIDTH = 320 * 16;
        HEIGHT = 240 * 16;
        loop(t);
        return frame;
    }
};

// Every render call rewrites its mesh's transformed vertices, which shows
// which meshes a frame drew.
TEST_F(ThreeDPart, EachTenSecondsShowsTheNextScene)
{
    Mesh *const foreground[] = {&torus, &zol, &zolback, &kalmeth, &kalmethback, &ostrel, &ostrelback, &spikeball};
    const struct {
        unsigned t;
        std::vector<Mesh *> drawn;
    } cases[] = {
        {0, {&torus}},          {9999, {&torus}},      {10000, {&zol, &zolback}}, {19999, {&zol, &zolback}},
        {20000, {&kalmeth, &kalmethback}}, {30000, {&ostrel, &ostrelback}}, {39999, {&ostrel, &ostrelback}},
        {40000, {&spikeball}},  {49999, {&spikeball}}, {50000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        for (Mesh *m : foreground)
            memset(m->tlvb, 0x5A, m->numVertices * sizeof(TLVertex));
        memset(spiraaltje.tlvb, 0x5A, spiraaltje.numVertices * sizeof(TLVertex));
        Loop(c.t);
        EXPECT_NE(spiraaltje.tlvb[0].z, 0x5A5A5A5A) << "the spiral is always drawn";
        for (Mesh *m : foreground) {
            const bool expected = std::find(c.drawn.begin(), c.drawn.end(), m) != c.drawn.end();
            EXPECT_EQ(m->tlvb[0].z != 0x5A5A5A5A, expected) << "mesh with " << m->numVertices << " vertices";
        }
    }
}

// The torus grows for 1.5 s and shrinks from 8.5 s; logos come up from 300
// units below and sink back; the ball comes from 400 units right and leaves
// 400 units left. Scene time t' = t mod 10000.
TEST_F(ThreeDPart, InAndOutSchedules)
{
    const struct {
        unsigned t;
        float Transform::*field;
        float expected, tolerance;
    } cases[] = {
        {0, &Transform::sx, 0.0f, 0.0f},          {1499, &Transform::sx, 1.99866f, 0.0001f},
        {1500, &Transform::sx, 2.0f, 0.0f},       {8500, &Transform::sx, 2.0f, 0.0f},
        {8501, &Transform::sx, 1.99867f, 0.0001f}, {9999, &Transform::sx, 0.0013f, 0.0001f},
        {10000, &Transform::ty, 300, 0},          {10750, &Transform::ty, 150, 1},
        {11499, &Transform::ty, 0, 1},            {11500, &Transform::ty, 0, 0},
        {18500, &Transform::ty, 0, 0},            {18501, &Transform::ty, 0, 1},
        {19999, &Transform::ty, 300, 1},          {40000, &Transform::tx, 400, 0},
        {41499, &Transform::tx, 0, 1},            {41500, &Transform::tx, 0, 0},
        {48500, &Transform::tx, 0, 0},            {48501, &Transform::tx, 0, 1},
        {49999, &Transform::tx, -400, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        Loop(c.t);
        EXPECT_NEAR(transform.*c.field, c.expected, c.tolerance);
    }
    // The logos turn their face to the camera, the other objects stay unturned about y.
    Loop(15000);
    EXPECT_FLOAT_EQ(transform.ry, 3.14159265f);
    Loop(45000);
    EXPECT_EQ(transform.ry, 0.0f);
    EXPECT_EQ(transform.sx, 0.5f);
}

// At t = 0 the torus has no size: its faces have no area and all are culled,
// so the frame is what it would be without the torus.
TEST_F(ThreeDPart, TorusIsInvisibleAtTheStart)
{
    const unsigned indices = torus.numIndices;
    torus.numIndices = 0;
    const std::vector<unsigned short> without0 = Loop(0), without300 = Loop(300);
    torus.numIndices = indices;
    EXPECT_EQ(Loop(0), without0);
    EXPECT_NE(Loop(300), without300) << "a torus of scale 0.4 is seen";
}

// Every frame repaints all of its pixels and nothing past them; regions and
// depth are set up, and the size comes from the first Paint after Init or Reset.
TEST_F(ThreeDPart, FrameSetUpAndGeometryFromTheFirstPaint)
{
    const struct {
        unsigned first, later;
        int width, height;
    } cases[] = {{0, 26, 320, 240}, {12, 0, 360, 240}, {26, 0, 360, 288}};
    unsigned short *const a = (unsigned short *)(mem + FRAME_A);
    unsigned short *const b = (unsigned short *)(mem + FRAME_B);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        ZOLKALMETH_DP_3DPart_Reset();
        ZOL_ModifyRGBbpp(8);
        for (int i = 0; i < 0x4C000 / 2; i++)
            a[i] = b[i] = 0xDEAD;
        ZOLKALMETH_DP_3DPart_Paint(12345, 50000, c.first);
        ZOLKALMETH_DP_3DPart_Paint(12361, 50000, c.later);
        EXPECT_EQ(g_3DPart_screenWidth, c.width);
        EXPECT_EQ(g_3DPart_screenHeight, c.height);
        EXPECT_EQ(WIDTH, c.width * 16);
        EXPECT_EQ(HEIGHT, c.height * 16);
        EXPECT_EQ(g_nColorBitDepth, 16);
        EXPECT_TRUE(g_RGBLayerRegion[4].enable && g_RGBLayerRegion[4].show);
        for (int r = 0; r < 4; r++)
            EXPECT_FALSE(g_RGBLayerRegion[r].enable) << "region " << r + 1;
        const int n = c.width * c.height;
        for (unsigned short *f : {a, b}) {
            EXPECT_EQ(std::count(f, f + n, 0xDEAD), 0) << "pixels left unpainted";
            EXPECT_EQ(std::count(f + n, f + 0x4C000 / 2, 0xDEAD), 0x4C000 / 2 - n) << "written past the frame";
            EXPECT_GT(std::count(f, f + n, 0x52BF), 0) << "background";
        }
    }
}

// A program run draws its first frame into 0x220000 and shows it, the second
// into 0x26C000: checked in a fresh process, where the part has not painted yet.
TEST_F(ThreeDPart, FirstFrameOfARunGoesToTheFirstBuffer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsigned short *const a = (unsigned short *)(mem + FRAME_A);
            unsigned short *const b = (unsigned short *)(mem + FRAME_B);
            ZOLKALMETH_DP_3DPart_Paint(0, 50000, 0);
            const bool first = g_ulRGBVideoMemOffset == FRAME_A && a[0] != 0 && b[0] == 0;
            ZOLKALMETH_DP_3DPart_Paint(16, 50000, 0);
            const bool second = g_ulRGBVideoMemOffset == FRAME_B && b[0] != 0;
            ZOLKALMETH_DP_3DPart_Paint(33, 50000, 0);
            const bool third = g_ulRGBVideoMemOffset == FRAME_A;
            std::exit(first && second && third ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- The built-in meshes -----------------------------------------------------------------

struct Stored {
    const char *name;
    Mesh *mesh;
    bool closed;   // a solid: watertight, faces turned outwards
    bool textured; // carries texture coordinates over 0..256 texels
};

const Stored kStored[] = {
    {"spiraaltje", &spiraaltje, false, false}, {"spikeball", &spikeball, true, false},
    {"zol", &zol, true, true},                 {"zolback", &zolback, true, false},
    {"kalmeth", &kalmeth, true, true},         {"kalmethback", &kalmethback, true, false},
    {"ostrel", &ostrel, true, true},           {"ostrelback", &ostrelback, true, false},
};

using Pos = std::tuple<int, int, int>;

Pos At(const Mesh &m, unsigned i) { return Pos(m.vb[i].x, m.vb[i].y, m.vb[i].z); }

// Faces as triangles of vertex indices; fails the test on anything else.
std::vector<std::array<unsigned, 3>> Triangles(const Mesh &m)
{
    std::vector<std::array<unsigned, 3>> tris;
    for (unsigned pos = 0; pos < m.numIndices; pos += 4) {
        EXPECT_EQ(m.ib[pos], 3u) << "face " << tris.size();
        EXPECT_LE(pos + 4, m.numIndices);
        if (m.ib[pos] != 3 || pos + 4 > m.numIndices)
            break;
        std::array<unsigned, 3> t = {m.ib[pos + 1], m.ib[pos + 2], m.ib[pos + 3]};
        for (unsigned i : t)
            EXPECT_LT(i, m.numVertices);
        tris.push_back(t);
    }
    return tris;
}

// Turned outwards means: every edge of a solid is met exactly once in each
// direction (no crack, no flipped neighbour) and each separate piece encloses
// a positive volume. The open spiral faces the camera (+z before the scene's
// half turn about x).
TEST_F(ThreeDPart, StoredMeshesFaceOutwardsWithUnitPlanes)
{
    for (const Stored &s : kStored) {
        SCOPED_TRACE(s.name);
        const Mesh &m = *s.mesh;
        const auto tris = Triangles(m);
        ASSERT_FALSE(tris.empty());
        ASSERT_EQ(m.numPlanes, tris.size());
        for (size_t f = 0; f < tris.size(); f++) {
            const Plane &p = m.planes[f];
            const double len = std::sqrt((double)p.nx * p.nx + (double)p.ny * p.ny + (double)p.nz * p.nz);
            EXPECT_NEAR(len, 4096.0, 4.0) << "plane " << f;
            if (!s.closed) {
                EXPECT_GT(p.nz, 0) << "face " << f;
            }
        }
        for (unsigned i = 0; i < m.numVertices; i++) {
            const Vertex &v = m.vb[i];
            EXPECT_NEAR(std::sqrt((double)v.nx * v.nx + (double)v.ny * v.ny + (double)v.nz * v.nz), 4096.0, 4.0);
            if (s.textured) {
                EXPECT_TRUE(v.u >= 0 && v.u <= 262144 && v.v >= 0 && v.v <= 262144) << "vertex " << i;
            } else {
                EXPECT_EQ(v.u, 0);
                EXPECT_EQ(v.v, 0);
            }
        }
        if (!s.closed)
            continue;

        std::map<std::pair<Pos, Pos>, int> edges;
        for (const auto &t : tris)
            for (int k = 0; k < 3; k++)
                edges[{At(m, t[k]), At(m, t[(k + 1) % 3])}]++;
        int bad = 0;
        for (const auto &e : edges)
            if (e.second != 1 || !edges.count({e.first.second, e.first.first}))
                bad++;
        EXPECT_EQ(bad, 0) << "edges not met once each way";

        // Pieces: faces joined through shared edges.
        std::vector<size_t> parent(tris.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](size_t x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        std::map<std::pair<Pos, Pos>, size_t> owner;
        for (size_t f = 0; f < tris.size(); f++)
            for (int k = 0; k < 3; k++) {
                Pos a = At(m, tris[f][k]), b = At(m, tris[f][(k + 1) % 3]);
                if (b < a)
                    std::swap(a, b);
                auto it = owner.find({a, b});
                if (it == owner.end())
                    owner[{a, b}] = f;
                else
                    parent[find(f)] = find(it->second);
            }
        std::map<size_t, double> volume;
        for (size_t f = 0; f < tris.size(); f++) {
            const Vertex &a = m.vb[tris[f][0]], &b = m.vb[tris[f][1]], &c = m.vb[tris[f][2]];
            volume[find(f)] += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) +
                               (double)a.y * ((double)b.z * c.x - (double)b.x * c.z) +
                               (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
        }
        for (const auto &v : volume)
            EXPECT_GT(v.second, 0.0) << "a piece is turned inside out";
    }
}

// The black backing of the names: across the middle rows of each name no
// hairline of background (a gap under 2 model units) runs on between black
// parts for 5 units of height, as one would between two letters' slabs that
// nearly touch. (The tip of a notch passes through such widths for a few rows.)
TEST(Scene3D, NameBackingsHaveNoHairlineSeams)
{
    const struct {
        const char *name;
        const Mesh *mesh;
    } backs[] = {{"ZOLVANE", &zolback}, {"KALMETH", &kalmethback}, {"OSTREL", &ostrelback}};
    const double unit = 64; // vertex coordinates are model units x 64
    for (const auto &b : backs) {
        SCOPED_TRACE(b.name);
        const Mesh &m = *b.mesh;
        std::vector<std::pair<double, double>> hairlines; // (row, x) of every hairline gap
        for (double row = -14; row <= 14; row += 0.5) {
            const double y = row * unit;
            // The x ranges the faces towards the viewer cover on this row.
            std::vector<std::pair<double, double>> spans;
            for (unsigned i = 0; i + 3 < m.numIndices; i += 4) {
                const Vertex *v[3] = {&m.vb[m.ib[i + 1]], &m.vb[m.ib[i + 2]], &m.vb[m.ib[i + 3]]};
                if (v[0]->nz < 4000 || v[1]->nz < 4000 || v[2]->nz < 4000)
                    continue;
                double lo = 1e30, hi = -1e30;
                for (int e = 0; e < 3; e++) {
                    const Vertex *a = v[e], *c = v[(e + 1) % 3];
                    if ((a->y - y) * (c->y - y) > 0 || a->y == c->y)
                        continue;
                    const double x = a->x + (c->x - a->x) * (y - a->y) / (double)(c->y - a->y);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
                if (lo <= hi)
                    spans.push_back({lo, hi});
            }
            std::sort(spans.begin(), spans.end());
            double end = spans.empty() ? 0 : spans[0].second;
            for (const auto &sp : spans) {
                const double gap = (sp.first - end) / unit;
                if (gap > 0.01 && gap < 2.0)
                    hairlines.push_back({row, end / unit});
                end = std::max(end, sp.second);
            }
        }
        for (const auto &[row, x] : hairlines) {
            int rows = 0;
            for (const auto &other : hairlines)
                rows += std::fabs(other.second - x) < 3.0;
            EXPECT_LT(rows, 10) << "a seam at x " << x << " around y " << row;
        }
    }
}

} // namespace
