// Software polygon renderer: projection, culling, depth order, clipping, the
// two fillers, flat and environment shading, and robustness against any mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "Matrix.h"
#include "Mesh.h"
#include "RecipDiv.h"
#include "Render3D.h"

namespace {

const unsigned short kBackground = 0x52BF;
const unsigned short kGuardValue = 0xDEAD;
const int kGuard = 4096;

TLVertex V(int x, int y, int u = 0, int v = 0)
{
    TLVertex t{};
    t.x = x;
    t.y = y;
    t.u = u;
    t.v = v;
    return t;
}

// A frame with guard zones before and after it, installed as the render target.
class Renderer : public ::testing::Test {
protected:
    int w = 0, h = 0;
    std::vector<unsigned short> buf;

    void SetUp() override { Use(320, 240); }

    void Use(int width, int height)
    {
        w = width;
        h = height;
        buf.assign((size_t)w * h + 2 * kGuard, kGuardValue);
        std::fill(buf.begin() + kGuard, buf.begin() + kGuard + (size_t)w * h, kBackground);
        g_3DPart_Screen = buf.data() + kGuard;
        g_3DPart_screenWidth = w;
        g_3DPart_screenHeight = h;
        WIDTH = w * 16;
        HEIGHT = h * 16;
    }
    unsigned short Pixel(int x, int y) const { return buf[kGuard + (size_t)y * w + x]; }
    bool GuardsIntact() const
    {
        for (int i = 0; i < kGuard; i++)
            if (buf[i] != kGuardValue || buf[buf.size() - 1 - i] != kGuardValue)
                return false;
        return true;
    }
    // Pixels that differ from the background, as a set of (x, y).
    std::vector<std::array<int, 2>> Drawn() const
    {
        std::vector<std::array<int, 2>> out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (Pixel(x, y) != kBackground)
                    out.push_back({x, y});
        return out;
    }

    // Model-view matrix under which a vertex at model z = 0 projects to
    // screen = model / 4 + centre exactly (view depth = height x 16, so the
    // projection factor is 1).
    std::array<int, 16> ScreenCamera() const
    {
        std::array<int, 16> m{};
        m[0] = m[5] = m[10] = m[15] = 1024;
        m[14] = h * 1024;
        return m;
    }
};

// Builds meshes whose vertices are given in screen coordinates (pixels x 16)
// for the renderer's ScreenCamera; depth moves a vertex nearer (< 0) or farther.
struct ScreenMesh {
    int width, height;
    std::vector<Vertex> vb;
    std::vector<TLVertex> tlvb;
    std::vector<unsigned short> ib;
    std::vector<Plane> planes;
    Mesh mesh{};

    ScreenMesh(int w, int h) : width(w), height(h) {}
    unsigned short Add(int sx, int sy, int depth = 0, int u = 0, int v = 0)
    {
        Vertex p{};
        p.x = 4 * (sx - 8 * width);
        p.y = 4 * (sy - 8 * height);
        p.z = depth;
        p.u = u;
        p.v = v;
        vb.push_back(p);
        return (unsigned short)(vb.size() - 1);
    }
    void Face(std::initializer_list<unsigned short> indices, Plane plane = {0, 0, 0, 0})
    {
        ib.push_back((unsigned short)indices.size());
        ib.insert(ib.end(), indices.begin(), indices.end());
        planes.push_back(plane);
    }
    // An axis-aligned square face in pixels, anticlockwise on the screen.
    void Square(int x0, int y0, int x1, int y1, Plane plane, int depth = 0)
    {
        const unsigned short a = Add(16 * x0, 16 * y0, depth), b = Add(16 * x0, 16 * y1, depth);
        const unsigned short c = Add(16 * x1, 16 * y1, depth), d = Add(16 * x1, 16 * y0, depth);
        Face({a, b, c, d}, plane);
    }
    const Mesh *Get(const unsigned short *texture = nullptr)
    {
        tlvb.assign(vb.size(), TLVertex{});
        mesh.vb = vb.data();
        mesh.tlvb = tlvb.data();
        mesh.ib = ib.data();
        mesh.numVertices = (unsigned)vb.size();
        mesh.numIndices = (unsigned)ib.size();
        mesh.texture = texture;
        mesh.planes = planes.data();
        mesh.numPlanes = (unsigned)planes.size();
        return &mesh;
    }
};

// With a white face, no ambient and the light along +z, a plane normal of
// nz = 16 x I gives intensity I; these are the colours of a few intensities.
Plane Lit(int intensity) { return {0, 0, 16 * intensity, 0}; }
const int kLightZ[3] = {0, 0, 4096};
const unsigned short kColour64 = 7 << 11 | 15 << 5 | 7;
const unsigned short kColour128 = 15 << 11 | 31 << 5 | 15;
const unsigned short kColour200 = 24 << 11 | 49 << 5 | 24;

void DrawFlat(const Mesh *mesh, const std::array<int, 16> &mv)
{
    RenderFlatMesh(mesh, mv.data(), kLightZ, 0xFFFFFF, 0);
}

TEST_F(Renderer, VertexStageProjectsAndCopiesOrComputesTextureCoordinates)
{
    const std::vector<Vertex> vb = {
        {64, 0, 0, 4096, 0, 0, 777, -5},
        {-64, -128, 0, 0, 0, 4096, 262144 * 3, 12},
        {0, 0, 0, 0, 4096, 0, 0, 0},
        {0, 0, 0, -4096, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    std::vector<TLVertex> tlvb(vb.size());
    const unsigned short ib[] = {3, 0, 1, 2};
    unsigned short texture[65536] = {};
    Mesh mesh{vb.data(), tlvb.data(), ib, (unsigned)vb.size(), 4, texture, nullptr, 0};
    FixedMatrix cam, id;
    const Transform camera = {1, 1, 1, 0, 0, 0, 0, 0, 300, 1}, identity = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    GetTransformMatrix(&camera, cam);
    GetTransformMatrix(&identity, id);

    // Focal length 240: (16, 0, 4800) -> k = 52428, x = 12 + 160 x 16.
    RenderTexMesh(&mesh, cam);
    EXPECT_EQ(tlvb[0].x, 2572);
    EXPECT_EQ(tlvb[0].y, 1920);
    EXPECT_EQ(tlvb[0].z, 4800);
    EXPECT_EQ(tlvb[0].u, 777);
    EXPECT_EQ(tlvb[0].v, -5);
    // Negative products shift arithmetically: -12.8 -> -13, -25.6 -> -26.
    EXPECT_EQ(tlvb[1].x, 2547);
    EXPECT_EQ(tlvb[1].y, 1894);
    EXPECT_EQ(tlvb[1].u, 262144 * 3);

    // Environment mapping: u, v = (n / |n| / 2 + 1/2) x 256 texels, with the
    // one-step inverse square root, which undershoots by about 0.17%: a
    // normal straight at +x reaches u = 261922 (texel column 255), not the
    // exact 262144; a normal along z, or no normal at all, maps to the centre.
    RenderEnvMesh(&mesh, cam, id);
    const int expected[5][2] = {{261922, 131072}, {131072, 131072}, {131072, 261922}, {221, 131072}, {131072, 131072}};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tlvb[i].u, expected[i][0]);
        EXPECT_EQ(tlvb[i].v, expected[i][1]);
    }
}

TEST_F(Renderer, CulledFacesStillAdvanceTheFaceNumber)
{
    ScreenMesh m(w, h);
    const unsigned short a = m.Add(16 * 20, 16 * 20), b = m.Add(16 * 20, 16 * 100), c = m.Add(16 * 100, 16 * 100);
    const unsigned short d = m.Add(16 * 200, 16 * 20), e = m.Add(16 * 200, 16 * 100), f = m.Add(16 * 280, 16 * 100);
    // Collinear first three vertices: zero area, although the fourth would make a triangle.
    const unsigned short p = m.Add(16 * 120, 16 * 20), q = m.Add(16 * 120, 16 * 60);
    const unsigned short r = m.Add(16 * 120, 16 * 100), s = m.Add(16 * 180, 16 * 100);
    m.Face({a, c, b}, Lit(64));     // clockwise: not drawn
    m.Face({p, q, r, s}, Lit(128)); // zero area: not drawn
    m.Face({d, e, f}, Lit(200));    // anticlockwise: drawn with plane 2
    DrawFlat(m.Get(), ScreenCamera());
    EXPECT_EQ(Pixel(30, 80), kBackground);
    EXPECT_EQ(Pixel(130, 80), kBackground);
    EXPECT_EQ(Pixel(210, 80), kColour200);
    for (const auto &p : Drawn())
        ASSERT_EQ(Pixel(p[0], p[1]), kColour200) << p[0] << "," << p[1];
}

TEST_F(Renderer, FacesArePaintedFarToNearAndEqualDepthsInReversedFaceOrder)
{
    struct Case {
        int depth0, depth1;
        unsigned short onTop;
    } cases[] = {
        {0, 0, kColour64},       // equal keys: the earlier face ends on top
        {-400, 400, kColour64},  // face 0 nearer
        {400, -400, kColour128}, // face 1 nearer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth0);
        Use(320, 240);
        ScreenMesh m(w, h);
        m.Square(100, 60, 200, 160, Lit(64), c.depth0);
        m.Square(140, 100, 240, 200, Lit(128), c.depth1);
        DrawFlat(m.Get(), ScreenCamera());
        EXPECT_EQ(Pixel(170, 130), c.onTop);
    }
}

TEST_F(Renderer, FlatColourFromPlaneLightColourAndAmbient)
{
    struct Case {
        Plane plane;
        std::array<int, 3> light;
        unsigned color;
        int ambient;
        unsigned short expected;
    } cases[] = {
        // Light facing away: ambient only. 0x66 x 64 >> 11 = 3, 0x88 x 64 >> 10 = 8, 0xFF x 64 >> 11 = 7.
        {{0, 0, 4096, 0}, {0, 0, -4096}, 0x6688FF, 64, 3 << 11 | 8 << 5 | 7},
        // Facing the light: intensity 64 + 256 = 320; blue saturates at 31.
        {{0, 0, -4096, 0}, {0, 0, -4096}, 0x6688FF, 64, 15 << 11 | 42 << 5 | 31},
        // Half-lit sideways: d = 2048 x 4096 >> 16 = 128.
        {{2048, 0, 0, 0}, {4096, 0, 0}, 0x102030, 0, 1 << 11 | 4 << 5 | 3},
        // Colour 0 stays black whatever the light.
        {{0, 0, -4096, 0}, {0, 0, -4096}, 0x000000, 64, 0},
        // Very bright: every channel saturates.
        {{0, 0, -4096, 0}, {0, 0, -4096}, 0xFFFFFF, 5000, 0xFFFF},
        // A negative intensity is black (it must not wrap around to full brightness).
        {{0, 0, 4096, 0}, {0, 0, -4096}, 0xFFFFFF, -100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.color << std::dec << " ambient " << c.ambient);
        Use(64, 64);
        ScreenMesh m(w, h);
        m.Square(10, 10, 30, 30, c.plane);
        RenderFlatMesh(m.Get(), ScreenCamera().data(), c.light.data(), c.color, c.ambient);
        EXPECT_EQ(Pixel(20, 20), c.expected);
    }
}

// Rectangles with pixel-exact corners fill exactly their pixels, flat (two
// pixels per store, odd starts and ends) and as two textured triangles, up
// to and including corners on the right and bottom bounds.
TEST_F(Renderer, RectanglesFillExactlyTheirPixels)
{
    const std::array<int, 4> rects[] = {
        {11, 5, 20, 9}, {10, 5, 19, 6}, {10, 3, 11, 4}, {0, 0, 320, 240}, {319, 239, 320, 240}, {300, 200, 320, 240},
    };
    unsigned short texture[65536];
    std::fill(std::begin(texture), std::end(texture), 0x1234);
    for (const auto &r : rects) {
        for (int textured = 0; textured < 2; textured++) {
            SCOPED_TRACE(::testing::Message() << r[0] << "," << r[1] << " - " << r[2] << "," << r[3]
                                              << (textured ? " textured" : " flat"));
            Use(320, 240);
            TLVertex tl = V(16 * r[0], 16 * r[1]), bl = V(16 * r[0], 16 * r[3]);
            TLVertex br = V(16 * r[2], 16 * r[3]), tr = V(16 * r[2], 16 * r[1]);
            if (textured) {
                RenderTriangleSub(&tl, &bl, &br, texture);
                RenderTriangleSub(&tl, &br, &tr, texture);
            } else {
                TLVertex *list[4] = {&tl, &bl, &br, &tr};
                RenderPolygonSub(list, 4, 0x1234);
            }
            const auto drawn = Drawn();
            EXPECT_EQ(drawn.size(), (size_t)(r[2] - r[0]) * (r[3] - r[1]));
            for (const auto &p : drawn)
                ASSERT_TRUE(p[0] >= r[0] && p[0] < r[2] && p[1] >= r[1] && p[1] < r[3]) << p[0] << "," << p[1];
            EXPECT_TRUE(GuardsIntact());
        }
    }
}

// Both fillers sample every edge on the bottom line of each pixel row
// (y = 16 row + 15) and fill from the left edge's pixel up to, but excluding,
// the right edge's pixel. Checked against exact edge positions, leaving out
// spans whose ends fall within a hair of a pixel boundary.
TEST_F(Renderer, EdgesAreSampledOnTheBottomLineOfEachRow)
{
    const TLVertex a = V(16 * 10 + 3, 16 * 5 + 7), b = V(16 * 30 + 9, 16 * 40 + 2), c = V(16 * 70 + 11, 16 * 12 + 5);
    auto edgeX = [](const TLVertex &p, const TLVertex &q, double y) { return p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y); };
    static unsigned short texture[65536];
    std::fill(std::begin(texture), std::end(texture), 0x0001);
    for (int textured = 0; textured < 2; textured++) {
        SCOPED_TRACE(textured ? "textured" : "flat");
        Use(320, 240);
        TLVertex ta = a, tb = b, tc = c;
        if (textured) {
            RenderTriangleSub(&ta, &tb, &tc, texture);
        } else {
            TLVertex *list[3] = {&ta, &tb, &tc};
            RenderPolygonSub(list, 3, 0x0001);
        }
        int checkedRows = 0;
        for (int row = 0; row < 60; row++) {
            const double y = 16.0 * row + 15;
            int x0 = 0, x1 = 0; // expected span [x0, x1)
            if (y >= a.y && y < b.y) {
                const double left = edgeX(a, b, y) / 16, right = (y < c.y ? edgeX(a, c, y) : edgeX(c, b, y)) / 16;
                if (std::fabs(left - std::round(left)) < 0.02 || std::fabs(right - std::round(right)) < 0.02)
                    continue;
                x0 = (int)std::floor(left);
                x1 = (int)std::floor(right);
            }
            for (int x = 0; x < w; x++)
                ASSERT_EQ(Pixel(x, row) != kBackground, x >= x0 && x < x1) << x << "," << row;
            checkedRows++;
        }
        EXPECT_GT(checkedRows, 50);
    }
}

TEST_F(Renderer, ShapesWithinOnePixelRowDrawNothing)
{
    unsigned short texture[65536] = {};
    TLVertex a = V(16 * 10, 16 * 7 + 1), b = V(16 * 200, 16 * 7 + 9), c = V(16 * 100, 16 * 7 + 15);
    RenderTriangleSub(&a, &b, &c, texture);
    TLVertex *list[3] = {&a, &c, &b};
    RenderPolygonSub(list, 3, 0xFFFF);
    EXPECT_TRUE(Drawn().empty());
}

// Texture index = v texel x 256 + u texel; with u = x x 64 and v = y x 64 each
// texel is one pixel. Pixels sample their right edge on the bottom line of the
// row, so pixel (x, y) shows texel (x + 1, y). Offsets of whole turns of 256
// texels change nothing, and vertex order does not matter.
TEST_F(Renderer, TextureMappingIsAffineAndWraps)
{
    static unsigned short texture[65536];
    for (int i = 0; i < 65536; i++)
        texture[i] = (unsigned short)i;
    const std::array<int, 6> triangles[] = {
        {160, 160, 960, 480, 160, 800}, // middle vertex right of the long edge
        {960, 160, 160, 480, 960, 800}, // middle vertex left of the long edge
    };
    for (const auto &t : triangles) {
        std::vector<unsigned short> reference;
        const int offsets[][2] = {{0, 0}, {256 * 1024 * 3, -256 * 1024}, {-256 * 1024 * 7, 256 * 1024 * 2}};
        for (const auto &off : offsets) {
            for (int order = 0; order < 2; order++) {
                SCOPED_TRACE(::testing::Message() << "triangle " << t[2] << " offset " << off[0] << " order " << order);
                Use(320, 240);
                TLVertex a = V(t[0], t[1], t[0] * 64 + off[0], t[1] * 64 + off[1]);
                TLVertex b = V(t[2], t[3], t[2] * 64 + off[0], t[3] * 64 + off[1]);
                TLVertex c = V(t[4], t[5], t[4] * 64 + off[0], t[5] * 64 + off[1]);
                if (order)
                    RenderTriangleSub(&c, &b, &a, texture);
                else
                    RenderTriangleSub(&a, &b, &c, texture);
                const auto drawn = Drawn();
                EXPECT_GT(drawn.size(), 900u);
                for (const auto &p : drawn)
                    ASSERT_EQ(Pixel(p[0], p[1]), (p[1] << 8) + ((p[0] + 1) & 255)) << p[0] << "," << p[1];
                if (reference.empty())
                    reference = buf;
                else
                    EXPECT_TRUE(buf == reference);
            }
        }
    }

    // Slanted edges on every side: the steps are truncated, so allow one texel.
    Use(320, 240);
    TLVertex a = V(1600, 160, 1600 * 64, 160 * 64), b = V(3200, 1900, 3200 * 64, 1900 * 64);
    TLVertex c = V(400, 3000, 400 * 64, 3000 * 64);
    RenderTriangleSub(&a, &b, &c, texture);
    const auto drawn = Drawn();
    EXPECT_GT(drawn.size(), 10000u);
    for (const auto &p : drawn) {
        const int texel = Pixel(p[0], p[1]);
        ASSERT_LE(std::abs((texel & 255) - (p[0] + 1)), 1) << p[0] << "," << p[1];
        ASSERT_LE(std::abs((texel >> 8) - p[1]), 1) << p[0] << "," << p[1];
    }
}

// Clipping: one case per screen edge, each the same triangle turned to that
// edge. The vertex outside is replaced by two new ones on the edge, with u and
// v interpolated (here u and v are affine in x, y, so the new values are exact).
TEST_F(Renderer, ClipAtEachEdgeInterpolatesNewVertices)
{
    // Canonical case against x >= 0: A(-64, 1000) outside, B(192, 600), C(192, 1400).
    // Edge C->A: t = 0.75 -> (0, 1100); edge A->B: t = 0.25 -> (0, 900). Result C, N1, N2, B.
    using Map = std::array<int, 2> (*)(int, int);
    const struct {
        const char *edge;
        Map map;
    } edges[] = {
        {"left", [](int x, int y) { return std::array<int, 2>{x, y}; }},
        {"right", [](int x, int y) { return std::array<int, 2>{320 * 16 - x, y}; }},
        {"top", [](int x, int y) { return std::array<int, 2>{y, x}; }},
        {"bottom", [](int x, int y) { return std::array<int, 2>{y, 240 * 16 - x}; }},
    };
    auto uOf = [](const std::array<int, 2> &p) { return 3 * p[0] + 2 * p[1] + 5000; };
    auto vOf = [](const std::array<int, 2> &p) { return -p[0] + 7 * p[1]; };
    for (const auto &e : edges) {
        SCOPED_TRACE(e.edge);
        const std::array<int, 2> pa = e.map(-64, 1000), pb = e.map(192, 600), pc = e.map(192, 1400);
        TLVertex a = V(pa[0], pa[1], uOf(pa), vOf(pa)), b = V(pb[0], pb[1], uOf(pb), vOf(pb));
        TLVertex c = V(pc[0], pc[1], uOf(pc), vOf(pc));
        TLVertex *list[3] = {&a, &b, &c};
        int count = -1;
        TLVertex **out = ClipPoly(list, 3, &count);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(count, 4);
        EXPECT_EQ(out[0], &c);
        EXPECT_EQ(out[3], &b);
        const std::array<int, 2> n1 = e.map(0, 1100), n2 = e.map(0, 900);
        for (const auto &[got, want] : {std::make_pair(out[1], n1), std::make_pair(out[2], n2)}) {
            EXPECT_EQ(got->x, want[0]);
            EXPECT_EQ(got->y, want[1]);
            EXPECT_EQ(got->u, uOf(want));
            EXPECT_EQ(got->v, vOf(want));
            EXPECT_TRUE(got >= newVertices && got < newVertices + CLIP_CAPACITY);
        }
    }
}

TEST_F(Renderer, ClipBoundsAreInclusiveAndWholeFacesAreRejectedOrPassed)
{
    // On the right and bottom bounds: inside, returned unchanged.
    TLVertex a = V(0, 0), b = V(0, HEIGHT), c = V(WIDTH, HEIGHT);
    TLVertex *list[3] = {&a, &b, &c};
    int count = 0;
    TLVertex **out = ClipPoly(list, 3, &count);
    ASSERT_EQ(out, vertsbuf);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[2], &c);

    // One unit beyond: clipped, every vertex back within the bounds.
    c.x = WIDTH + 1;
    out = ClipPoly(list, 3, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 4);
    for (int i = 0; i < count; i++)
        EXPECT_TRUE(out[i]->x >= 0 && out[i]->x <= WIDTH && out[i]->y >= 0 && out[i]->y <= HEIGHT);

    // Entirely left of the screen: rejected. Across a corner: five vertices.
    TLVertex l0 = V(-10, 5), l1 = V(-1, 3000), l2 = V(-300, 900);
    TLVertex *left[3] = {&l0, &l1, &l2};
    EXPECT_EQ(ClipPoly(left, 3, &count), nullptr);
    EXPECT_EQ(count, 0);
    TLVertex k0 = V(-160, 800), k1 = V(800, 800), k2 = V(800, -160);
    TLVertex *corner[3] = {&k0, &k1, &k2};
    out = ClipPoly(corner, 3, &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 5);
    // Crossing edges but outside the screen (beyond the top-left corner): nothing remains.
    TLVertex m0 = V(-160, 100), m1 = V(100, -160), m2 = V(-500, -500);
    TLVertex *miss[3] = {&m0, &m1, &m2};
    EXPECT_EQ(ClipPoly(miss, 3, &count), nullptr);
}

// A polygon that clipping grows beyond the work buffers is skipped; one that
// fits is clipped normally. Coordinates far beyond the 16.16 range of the
// interpolation still give vertices exactly on the edge.
TEST_F(Renderer, ClipWorkBufferLimitsAndFarCoordinates)
{
    auto polygon = [](int n, std::vector<TLVertex> &store, std::vector<TLVertex *> &list) {
        const double r = 1600.0, cx = r - 4, cy = 1900;
        store.resize(n);
        list.resize(n);
        for (int k = 0; k < n; k++) {
            const double a = 2 * M_PI * k / n; // vertex 0 points left, 4 units past x = 0
            store[k] = V((int)std::lround(cx - r * std::cos(a)), (int)std::lround(cy + r * std::sin(a)));
            list[k] = &store[k];
        }
    };
    std::vector<TLVertex> store;
    std::vector<TLVertex *> list;
    int count = 0;
    polygon(63, store, list);
    ASSERT_NE(ClipPoly(list.data(), 63, &count), nullptr);
    EXPECT_EQ(count, 64);
    polygon(64, store, list);
    EXPECT_EQ(ClipPoly(list.data(), 64, &count), nullptr);
    polygon(65, store, list);
    EXPECT_EQ(ClipPoly(list.data(), 65, &count), nullptr);

    TLVertex a = V(-2000000000, 1000, 0, 0), b = V(2000, 1200, 262144, 0), c = V(2000, 1800, 0, 262144);
    TLVertex *far[3] = {&a, &b, &c};
    TLVertex **out = ClipPoly(far, 3, &count);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(out[i]->x >= 0 && out[i]->x <= WIDTH) << out[i]->x;
        EXPECT_TRUE(out[i]->y >= 1000 && out[i]->y <= 1800) << out[i]->y;
    }
    EXPECT_EQ(out[1]->x, 0);
    EXPECT_EQ(out[2]->x, 0);
}

// The renderer's division by small divisors through reciprocals equals the
// truncating division: the extreme numerators and divisors, both signs, and
// numerators just below and at multiples of the divisor, where an estimate
// one too high would show.
TEST(RecipDivision, EqualsTruncatingDivision)
{
    std::vector<int> divisors = {1, 2, 3, 7, 15, 16, 17, 255, 4095, 4096, 4097, 5119, 8190, RECIP_DIV_LIMIT - 1};
    std::vector<int> numerators = {0, 1, -1, 2, -2, 65535, 65536, -65536, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    std::mt19937 rng(40);
    for (int i = 0; i < 200; i++) {
        divisors.push_back(1 + (int)(rng() % (RECIP_DIV_LIMIT - 1)));
        numerators.push_back((int)rng());
    }
    for (int d : divisors) {
        std::vector<long long> near = {(long long)INT_MAX / d * d, (long long)INT_MIN / d * d};
        for (int k = 1; k < 40; k++)
            near.push_back((long long)(rng() % 70000) * d);
        for (const int dd : {d, -d}) {
            for (long long base : near)
                for (long long n : {base - 1, base, base + 1})
                    if (n >= INT_MIN && n <= INT_MAX && !(n == INT_MIN && dd == -1))
                        ASSERT_EQ(RecipDiv((int)n, dd), (int)n / dd) << n << " / " << dd;
            for (int n : numerators)
                if (!(n == INT_MIN && dd == -1))
                    ASSERT_EQ(RecipDiv(n, dd), n / dd) << n << " / " << dd;
        }
    }
}

TEST(ZSort, RadixSortIsStableAndUnsigned)
{
    std::mt19937 rng(7);
    const unsigned n = 2000;
    const int special[] = {0, 1, -1, INT_MIN, INT_MAX, 0x00FFFFFF, 0x01000000, 0x0000FF00, 0x00010000};
    for (unsigned i = 0; i < n; i++) {
        const unsigned r = rng();
        zSortBuf[i].key = i % 3 == 0 ? special[r % 9] : i % 3 == 1 ? (int)(r % 50) * 0x01010101 : (int)r;
        zSortBuf[i].face = i;
    }
    ZSortRadix(n);
    std::vector<ZSortItem *> expected(n);
    for (unsigned i = 0; i < n; i++)
        expected[i] = &zSortBuf[i];
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ZSortItem *a, const ZSortItem *b) { return (unsigned)a->key < (unsigned)b->key; });
    for (unsigned i = 0; i < n; i++)
        ASSERT_EQ(zSorted[i], expected[i]) << i;
}

TEST_F(Renderer, FacesAtOrBehindTheCameraAreSkipped)
{
    ScreenMesh m(w, h);
    // View depth = 16 x 240 + depth / 4: depth -15360 puts a vertex on the camera plane, less behind it.
    const unsigned short a = m.Add(16 * 20, 16 * 20), b = m.Add(16 * 20, 16 * 100, -15360);
    const unsigned short c = m.Add(16 * 100, 16 * 100), d = m.Add(16 * 100, 16 * 20, -40000);
    m.Face({a, b, c}, Lit(64));
    m.Face({a, c, d}, Lit(64));
    m.Square(200, 20, 260, 80, Lit(128));
    DrawFlat(m.Get(), ScreenCamera());
    const auto drawn = Drawn();
    EXPECT_EQ(drawn.size(), 60u * 60u);
    EXPECT_EQ(Pixel(230, 50), kColour128);
}

// More visible faces than the sort buffer holds: the rest are skipped.
TEST_F(Renderer, SortBufferOverflowSkipsFaces)
{
    ScreenMesh m(w, h);
    m.Square(10, 10, 20, 20, Lit(64));
    for (int i = 0; i < ZSORT_CAPACITY + 5000; i++)
        m.Face({0, 1, 2}, Lit(128));
    m.Square(30, 10, 40, 20, Lit(200)); // beyond the capacity: never drawn
    DrawFlat(m.Get(), ScreenCamera());
    EXPECT_EQ(Pixel(18, 12), kColour64);
    EXPECT_EQ(Pixel(12, 18), kColour128); // the triangles are nearer (three vertices sum to less than four)
    EXPECT_EQ(Pixel(35, 15), kBackground);
    EXPECT_TRUE(GuardsIntact());
}

// Random meshes, matrices, lights and render targets: whatever is passed,
// nothing outside the frame is written.
TEST_F(Renderer, RandomMeshesNeverWriteOutsideTheFrame)
{
    std::mt19937 rng(20240607);
    auto uniform = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
    auto anyInt = [&](int maxBits) {
        const long long mag = 1LL << uniform(0, maxBits);
        return (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, uniform(-mag, mag)));
    };
    static unsigned short texture[65536];
    for (int i = 0; i < 65536; i++)
        texture[i] = (unsigned short)(i * 2654435761u >> 16);

    int framesDrawn = 0; // the meshes must actually reach the fillers
    for (int iter = 0; iter < 600; iter++) {
        SCOPED_TRACE(iter);
        // Half the meshes sit around the camera's view (some vertices behind
        // it, many faces crossing the edges), the others anywhere at all,
        // drawn into frames of any size with any clip bounds.
        const bool nearView = uniform(0, 1);
        if (nearView) {
            Use((int)uniform(32, 96), (int)uniform(24, 80));
        } else {
            Use((int)uniform(1, 96), (int)uniform(1, 80));
            if (uniform(0, 1)) {
                WIDTH = anyInt(14);
                HEIGHT = anyInt(14);
            }
        }
        const int nv = (int)uniform(3, 24);
        std::vector<Vertex> vb(nv);
        const int bits = nearView ? 13 : (int)uniform(4, 31);
        for (Vertex &v : vb)
            v = {anyInt(bits), anyInt(bits), anyInt(bits), anyInt(13), anyInt(13), anyInt(13), anyInt(31), anyInt(31)};
        std::vector<TLVertex> tlvb(nv);
        std::vector<unsigned short> ib;
        const int faces = (int)uniform(1, 30);
        for (int f = 0; f < faces; f++) {
            const int roll = (int)uniform(0, 29);
            const int n = roll == 0 ? (int)uniform(0, 2) : roll == 1 ? (int)uniform(60, 70) : (int)uniform(3, 6);
            ib.push_back((unsigned short)n);
            for (int k = 0; k < n; k++)
                ib.push_back((unsigned short)(uniform(0, 60) == 0 ? uniform(0, 65535) : uniform(0, nv - 1)));
        }
        const unsigned numIndices = uniform(0, 9) == 0 ? (unsigned)uniform(0, (long long)ib.size()) : (unsigned)ib.size();
        std::vector<Plane> planes((size_t)uniform(0, faces));
        for (Plane &p : planes)
            p = {anyInt(uniform(0, 1) ? 13 : 31), anyInt(13), anyInt(31), 0};
        Mesh mesh{vb.data(), tlvb.data(), ib.data(), (unsigned)nv, numIndices, texture, planes.data(),
                  (unsigned)planes.size()};

        FixedMatrix mv, nm;
        auto angle = [&]() { return (float)uniform(-10000, 10000) / 1000.0f; };
        auto scale = [&](int lo, int hi) { return std::pow(10.0f, (float)uniform(lo, hi) / 100.0f); };
        if (nearView) {
            const Transform t = {scale(-50, 50), scale(-50, 50), scale(-50, 50), angle(), angle(), angle(),
                                 (float)uniform(-100, 100), (float)uniform(-100, 100), (float)uniform(-50, 600), 1};
            GetTransformMatrix(&t, mv);
        } else if (uniform(0, 1)) {
            const Transform t = {scale(-200, 200), scale(-200, 200), scale(-200, 200), angle(), angle(), angle(),
                                 (float)anyInt(12), (float)anyInt(12), (float)anyInt(12), 1};
            GetTransformMatrix(&t, mv);
        } else {
            for (int &e : mv)
                e = anyInt(31);
        }
        for (int &e : nm)
            e = anyInt(uniform(0, 1) ? 11 : 31);
        const int light[3] = {anyInt(31), anyInt(13), anyInt(31)};

        RenderFlatMesh(&mesh, mv, light, (unsigned)anyInt(31), anyInt(31));
        RenderTexMesh(&mesh, mv);
        RenderEnvMesh(&mesh, mv, nm);
        ASSERT_TRUE(GuardsIntact());
        framesDrawn += !Drawn().empty();

        // The fillers on their own, with unclipped vertices anywhere.
        std::vector<TLVertex> raw(8);
        std::vector<TLVertex *> list(8);
        for (int k = 0; k < 8; k++) {
            raw[k] = V(anyInt(31), anyInt(31), anyInt(31), anyInt(31));
            list[k] = &raw[k];
        }
        RenderPolygonSub(list.data(), (int)uniform(3, 8), 0x0F0F);
        RenderTriangleSub(&raw[0], &raw[1], &raw[2], texture);
        ASSERT_TRUE(GuardsIntact());
    }
    EXPECT_GT(framesDrawn, 150);
}

TEST_F(Renderer, NothingIsDrawnWithoutAUsableTarget)
{
    ScreenMesh m(w, h);
    m.Square(10, 10, 50, 50, Lit(64));
    const Mesh *mesh = m.Get();
    g_3DPart_Screen = nullptr;
    DrawFlat(mesh, ScreenCamera());
    g_3DPart_Screen = buf.data() + kGuard;
    g_3DPart_screenHeight = 0;
    DrawFlat(mesh, ScreenCamera());
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(GuardsIntact());
}

} // namespace
