// Lines, thick lines and sprites: end cases, rounding, and that nothing is
// ever written outside the frame whatever the coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "zol_draw.h"

namespace {

using Pixel = std::pair<int, int>;

// A frame with guard rows above and below it; any store outside the frame
// lands in a guard (or, for a row overrun, in a pixel the checks reject).
template <typename P>
struct Frame {
    static constexpr int kGuardRows = 4;
    static constexpr P kGuard = (P)0xA5A5A5A5u;
    int w, h;
    std::vector<P> buf;
    Frame(int w_, int h_, P fill = 0) : w(w_), h(h_), buf((size_t)w_ * (h_ + 2 * kGuardRows) + 64, kGuard)
    {
        for (int i = 0; i < w * h; i++)
            px()[i] = fill;
    }
    P *px() { return buf.data() + (size_t)w * kGuardRows; }
    P at(int x, int y) { return px()[x + w * y]; }
    bool GuardsIntact() const
    {
        for (size_t i = 0; i < buf.size(); i++) {
            const bool inFrame = i >= (size_t)w * kGuardRows && i < (size_t)w * (kGuardRows + h);
            if (!inFrame && buf[i] != kGuard)
                return false;
        }
        return true;
    }
    std::set<Pixel> Set(P background = 0)
    {
        std::set<Pixel> s;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (at(x, y) != background)
                    s.insert({x, y});
        return s;
    }
};

std::set<Pixel> Row(int y, int x0, int x1)
{
    std::set<Pixel> s;
    for (int x = x0; x <= x1; x++)
        s.insert({x, y});
    return s;
}
std::set<Pixel> Column(int x, int y0, int y1)
{
    std::set<Pixel> s;
    for (int y = y0; y <= y1; y++)
        s.insert({x, y});
    return s;
}
std::set<Pixel> Block(int x0, int x1, int y0, int y1)
{
    std::set<Pixel> s;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            s.insert({x, y});
    return s;
}

// ---- One-pixel lines --------------------------------------------------------------------------------

struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    std::set<Pixel> expected;
};

TEST(DrawLine, EndCasesOn320x240)
{
    const std::vector<LineCase> cases = {
        {"horizontal right to left", 10, 5, 3, 5, Row(5, 3, 10)},
        {"horizontal clipped both ends", -4, 5, 400, 5, Row(5, 0, 319)},
        {"horizontal left of the frame", -20, 5, -3, 5, {}},
        {"horizontal below the frame", 3, 240, 30, 240, {}},
        {"single point", 7, 8, 7, 8, {{7, 8}}},
        {"vertical clipped", 5, -10, 5, 300, Column(5, 0, 239)},
        {"vertical right of the frame", 320, 3, 320, 9, {}},
        {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"x major truncates", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"enters from the left", -10, 0, 10, 20, {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16},
                                                  {7, 17}, {8, 18}, {9, 19}, {10, 20}}},
        {"leaves at the bottom going left", 20, 230, 0, 250,
         {{20, 230}, {19, 231}, {18, 232}, {17, 233}, {16, 234}, {15, 235}, {14, 236}, {13, 237}, {12, 238},
          {11, 239}}},
        {"entirely above", 10, -50, 40, -20, {}},
        // Clipped where the slope is negative: the offset at the edge and
        // each step's are truncated toward zero, not floored.
        {"rises in from the left", -3, 6, 9, 0,
         {{0, 5}, {1, 5}, {2, 4}, {3, 4}, {4, 3}, {5, 3}, {6, 2}, {7, 2}, {8, 1}, {9, 1}}},
        {"comes down through the top leaning left", 6, -3, 0, 9,
         {{5, 0}, {5, 1}, {4, 2}, {4, 3}, {3, 4}, {3, 5}, {2, 6}, {2, 7}, {1, 8}, {1, 9}}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        Frame<unsigned short> f16(320, 240);
        ZOL_DrawLine16(f16.px(), 320, 240, c.x1, c.y1, c.x2, c.y2, 0xF81F);
        EXPECT_EQ(f16.Set(), c.expected);
        for (const Pixel &p : c.expected)
            EXPECT_EQ(f16.at(p.first, p.second), 0xF81F);
        Frame<unsigned> f32(320, 240);
        ZOL_DrawLine32(f32.px(), 320, 240, c.x1, c.y1, c.x2, c.y2, 0x12345678u);
        EXPECT_EQ(f32.Set(), c.expected);
        EXPECT_TRUE(f16.GuardsIntact() && f32.GuardsIntact());
    }
}

TEST(DrawLine, ReversedLinesAreIdenticalAndContinuous)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> inside(0, 99), around(-150, 250);
    for (int i = 0; i < 500; i++) {
        const bool clip = i % 2;
        auto pick = [&] { return clip ? around(rng) : inside(rng); };
        const int x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
        Frame<unsigned short> a(100, 100), b(100, 100);
        ZOL_DrawLine16(a.px(), 100, 100, x1, y1, x2, y2, 1);
        ZOL_DrawLine16(b.px(), 100, 100, x2, y2, x1, y1, 1);
        ASSERT_EQ(a.Set(), b.Set()) << x1 << "," << y1 << " " << x2 << "," << y2;
        if (clip)
            continue;
        // Inside the frame: one pixel per major step, minor steps of at most 1, both ends drawn.
        const std::set<Pixel> s = a.Set();
        const bool xMajor = std::abs(x2 - x1) > std::abs(y2 - y1);
        ASSERT_EQ((int)s.size(), (xMajor ? std::abs(x2 - x1) : std::abs(y2 - y1)) + 1);
        // The end with the smaller major coordinate is exact; the slope's truncation
        // may leave the other end one step short on the minor axis.
        const bool firstStarts = xMajor ? x1 < x2 : y1 < y2;
        const Pixel start = firstStarts ? Pixel{x1, y1} : Pixel{x2, y2};
        const Pixel end = firstStarts ? Pixel{x2, y2} : Pixel{x1, y1};
        ASSERT_TRUE(s.count(start));
        ASSERT_TRUE(s.count(end) || s.count({end.first + (xMajor ? 0 : (start.first < end.first ? -1 : 1)),
                                             end.second + (xMajor ? (start.second < end.second ? -1 : 1) : 0)}));
        std::vector<int> minorByMajor(100, -1);
        for (const Pixel &p : s)
            minorByMajor[xMajor ? p.first : p.second] = xMajor ? p.second : p.first;
        const int lo = xMajor ? std::min(x1, x2) : std::min(y1, y2), hi = xMajor ? std::max(x1, x2) : std::max(y1, y2);
        for (int m = lo + 1; m <= hi; m++)
            ASSERT_LE(std::abs(minorByMajor[m] - minorByMajor[m - 1]), 1);
    }
}

// ---- Thick lines ---------------------------------------------------------------------------------------

TEST(DrawLineW, AxisAlignedAndPointCases)
{
    struct Case {
        const char *name;
        int x1, y1, x2, y2, t;
        std::set<Pixel> expected;
    } cases[] = {
        {"vertical thickness 2", 3, 10, 3, 20, 2, Block(2, 3, 10, 20)},
        {"vertical thickness 1", 3, 20, 3, 10, 1, Column(3, 10, 20)},
        {"horizontal thickness 18", 50, 11, 5, 11, 18, Block(5, 50, 2, 19)},
        {"point thickness 5", 10, 10, 10, 10, 5, Row(10, 8, 12)},
        {"vertical clipped left", 0, -5, 0, 300, 4, Block(0, 1, 0, 99)},
        {"horizontal clipped top", -9, 0, 500, 0, 3, Block(0, 99, 0, 1)},
        {"thickness 0", 10, 10, 10, 30, 0, {}},
        {"vertical beyond the right", 101, 3, 101, 9, 2, {}},
        {"vertical whose half reaches in", 101, 3, 101, 9, 4, Block(99, 99, 3, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Frame<unsigned short> f(100, 100);
        ZOL_DrawLineW16(f.px(), 100, 100, c.x1, c.y1, c.x2, c.y2, c.t, 0x07E0);
        EXPECT_EQ(f.Set(), c.expected);
        Frame<unsigned char> f8(100, 100);
        ZOL_DrawLineW8(f8.px(), 100, 100, c.x1, c.y1, c.x2, c.y2, c.t, 0x5A);
        EXPECT_EQ(f8.Set(), c.expected);
        EXPECT_TRUE(f.GuardsIntact() && f8.GuardsIntact());
    }
}

TEST(DrawLineW, DiagonalCornersAndRounding)
{
    // (20,20)-(30,30), thickness 4: len 14, unit 46811, corner offsets 1, so the
    // corners sort to top (21,19), middles (19,21) and (31,29), bottom (29,31).
    Frame<unsigned short> f(64, 64);
    ZOL_DrawLineW16(f.px(), 64, 64, 20, 20, 30, 30, 4, 0xFFFF);
    const std::set<Pixel> s = f.Set();
    auto row = [&](int y) {
        std::set<Pixel> r;
        for (const Pixel &p : s)
            if (p.second == y)
                r.insert(p);
        return r;
    };
    EXPECT_EQ(row(18), std::set<Pixel>{});
    EXPECT_EQ(row(19), Row(19, 21, 21));
    EXPECT_EQ(row(20), Row(20, 21, 22));
    EXPECT_EQ(row(21), Row(21, 20, 23));
    EXPECT_EQ(row(22), Row(22, 21, 24));
    EXPECT_FALSE(row(30).empty());
    EXPECT_EQ(row(31), std::set<Pixel>{}); // the bottom corner's row is not filled
    // The same line drawn the other way round covers the same band.
    Frame<unsigned short> g(64, 64);
    ZOL_DrawLineW16(g.px(), 64, 64, 30, 30, 20, 20, 4, 0xFFFF);
    EXPECT_NEAR((double)g.Set().size(), (double)s.size(), 6.0);
}

TEST(DrawLineW, CornersAboveTheFrameFillFromRowZero)
{
    Frame<unsigned short> f(120, 80);
    ZOL_DrawLineW16(f.px(), 120, 80, 10, -30, 90, 50, 12, 0xFFFF);
    EXPECT_TRUE(f.GuardsIntact());
    const std::set<Pixel> s = f.Set();
    ASSERT_FALSE(s.empty());
    // Row 0 is filled where the band crosses it: around x = 10 + 30 = 40.
    bool row0 = false;
    for (const Pixel &p : s)
        row0 |= p.second == 0 && p.first > 25 && p.first < 55;
    EXPECT_TRUE(row0);
}

// ---- Sprites ---------------------------------------------------------------------------------------------------

TEST(DrawSprite, ClipsOnEverySideAndHonoursTheKey)
{
    const unsigned char sprite[12] = {1, 2, 0, 4, 5, 0, 7, 8, 9, 10, 11, 12}; // 4 x 3
    Frame<unsigned char> f(10, 8);
    ZOL_DrawSprite8(f.px(), 10, 8, -2, 6, sprite, 4, 3, 1, 0);
    // Columns 2..3 of sprite rows 0..1 land at (0..1, 6..7); the key byte 0 is left out.
    EXPECT_EQ(f.Set(), (std::set<Pixel>{{1, 6}, {0, 7}, {1, 7}}));
    EXPECT_EQ(f.at(1, 6), 4);
    EXPECT_EQ(f.at(0, 7), 7);

    Frame<unsigned char> g(10, 8, 0xEE);
    ZOL_DrawSprite8(g.px(), 10, 8, 8, -1, sprite, 4, 3, 0, 0);
    EXPECT_EQ(g.at(8, 0), 5);
    EXPECT_EQ(g.at(9, 0), 0); // unkeyed: zero is copied
    EXPECT_EQ(g.at(9, 1), 10);
    EXPECT_EQ(g.Set(0xEE).size(), 4u);

    Frame<unsigned short> w(10, 8);
    ZOL_DrawSpriteW8(w.px(), 10, 8, 3, 2, sprite, 4, 3, 1, 0);
    EXPECT_EQ(w.at(3, 2), 0x0101);
    EXPECT_EQ(w.at(6, 4), 12 * 257);
    EXPECT_EQ(w.Set().size(), 10u);
    EXPECT_TRUE(f.GuardsIntact() && g.GuardsIntact() && w.GuardsIntact());
}

TEST(DrawAdvSprite, IdentityMapCopiesAndAlphaBlends)
{
    std::vector<unsigned> sprite(16, 0xFF112233u);
    sprite[5] = 0x00FFFFFFu;  // transparent
    sprite[6] = 0x80FF0000u;  // half red
    sprite[15] = 0xF0FFFFFFu; // nearly opaque white
    Frame<unsigned> f(20, 20, 0x000000FFu);
    ZOL_Draw_AdvSprite(f.px(), 20, 20, 10, 10, sprite.data(), 4, 4, 16384, 0, 0, 16384);
    // Centre (2,2) of the sprite on (10,10): the sprite covers 8..11 x 8..11.
    std::set<Pixel> covered = Block(8, 11, 8, 11);
    covered.erase({9, 9}); // the transparent texel
    EXPECT_EQ(f.Set(0x000000FFu), covered);
    EXPECT_EQ(f.at(8, 8), 0x112233u);
    EXPECT_EQ(f.at(9, 9), 0x0000FFu);
    const unsigned mix = f.at(10, 9);
    EXPECT_NEAR((int)(mix >> 16), 0x78, 8);
    EXPECT_EQ((mix >> 8) & 0xFF, 0u);
    EXPECT_NEAR((int)(mix & 0xFF), 0x70, 8);
    // A nearly opaque white pixel stays nearly white.
    const unsigned white = f.at(11, 11);
    EXPECT_GE(white >> 16, 0xE0u);
    EXPECT_GE((white >> 8) & 0xFF, 0xE0u);
    EXPECT_TRUE(f.GuardsIntact());
}

// ---- Arbitrary coordinates never leave the frame ----------------------------------------------------------

int Coordinate(std::mt19937 &rng, int size)
{
    switch (rng() % 5) {
    case 0: return (int)(rng() % (unsigned)(size + 1)) - 1;
    case 1: return (int)(rng() % 400) - 200;
    case 2: return (int)(rng() % 200001) - 100000;
    case 3: return (int)rng();
    default: return (rng() & 1) ? INT_MAX - (int)(rng() % 3) : INT_MIN + (int)(rng() % 3);
    }
}

bool Moderate(std::initializer_list<int> v)
{
    for (int c : v)
        if (c < -(1 << 20) || c > (1 << 20))
            return false;
    return true;
}

// Distance from pixel p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TEST(DrawClipping, RandomPrimitivesStayInsideTheFrame)
{
    std::mt19937 rng(2024);
    const int G = 64; // offset of the reference frame
    for (int iter = 0; iter < 3000; iter++) {
        const int W = 1 + rng() % 48, H = 1 + rng() % 48;
        const int x1 = Coordinate(rng, W), y1 = Coordinate(rng, H), x2 = Coordinate(rng, W), y2 = Coordinate(rng, H);
        const int t = (rng() % 8 == 0) ? (int)(rng() % 2000) - 1000 : (int)(rng() % 40);
        SCOPED_TRACE(::testing::Message() << W << "x" << H << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                          << ") t=" << t);
        switch (iter % 4) {
        case 0: {
            Frame<unsigned short> f(W, H);
            ZOL_DrawLine16(f.px(), W, H, x1, y1, x2, y2, 0xFFFF);
            ASSERT_TRUE(f.GuardsIntact());
            if (Moderate({x1, y1, x2, y2}) && std::max(std::abs(x2 - x1), std::abs(y2 - y1)) < 60000) {
                for (const Pixel &p : f.Set())
                    ASSERT_LT(SegmentDistance(p.first, p.second, x1, y1, x2, y2), 2.0)
                        << "pixel " << p.first << "," << p.second;
            }
            break;
        }
        case 1: {
            Frame<unsigned> f(W, H);
            ZOL_DrawLine32(f.px(), W, H, x1, y1, x2, y2, 0xFFFFFFFFu);
            ASSERT_TRUE(f.GuardsIntact());
            break;
        }
        case 2: {
            // Thick lines are translation invariant: the frame must match the same
            // window of a larger frame holding the line shifted by G. (Column 0 is
            // left out: the left edge rounds outward on both sides of x = 0, so a
            // span starting just left of 0 reaches column 0 here and not there.)
            Frame<unsigned short> f(W, H);
            ZOL_DrawLineW16(f.px(), W, H, x1, y1, x2, y2, t, 0xFFFF);
            ASSERT_TRUE(f.GuardsIntact());
            Frame<unsigned char> f8(W, H);
            ZOL_DrawLineW8(f8.px(), W, H, x1, y1, x2, y2, t, 0xFF);
            ASSERT_TRUE(f8.GuardsIntact());
            if (Moderate({x1, y1, x2, y2})) {
                Frame<unsigned short> big(W + 2 * G, H + 2 * G);
                ZOL_DrawLineW16(big.px(), W + 2 * G, H + 2 * G, x1 + G, y1 + G, x2 + G, y2 + G, t, 0xFFFF);
                for (int y = 0; y < H; y++)
                    for (int x = 1; x < W; x++)
                        ASSERT_EQ(f.at(x, y), big.at(x + G, y + G)) << x << "," << y;
            }
            break;
        }
        default: {
            const int sw = 1 + rng() % 20, sh = 1 + rng() % 20;
            std::vector<unsigned char> s8(sw * sh);
            std::vector<unsigned> s32(sw * sh);
            for (int i = 0; i < sw * sh; i++) {
                s8[i] = (unsigned char)(1 + rng() % 255);
                s32[i] = rng();
            }
            Frame<unsigned char> a(W, H);
            ZOL_DrawSprite8(a.px(), W, H, x1, y1, s8.data(), sw, sh, (int)(rng() & 1), s8[0]);
            Frame<unsigned short> b(W, H);
            ZOL_DrawSpriteW8(b.px(), W, H, x1, y1, s8.data(), sw, sh, 0, 0);
            const int terms[4] = {Coordinate(rng, 40000), Coordinate(rng, 40000), Coordinate(rng, 40000),
                                  Coordinate(rng, 40000)};
            Frame<unsigned> c(W, H, 0x00404040u);
            ZOL_Draw_AdvSprite(c.px(), W, H, x2, y2, s32.data(), sw, sh, terms[0], terms[1], terms[2], terms[3]);
            ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact() && c.GuardsIntact());
            if (Moderate({x1, y1, x2, y2})) {
                Frame<unsigned short> bigB(W + 2 * G, H + 2 * G);
                ZOL_DrawSpriteW8(bigB.px(), W + 2 * G, H + 2 * G, x1 + G, y1 + G, s8.data(), sw, sh, 0, 0);
                Frame<unsigned> bigC(W + 2 * G, H + 2 * G, 0x00404040u);
                ZOL_Draw_AdvSprite(bigC.px(), W + 2 * G, H + 2 * G, x2 + G, y2 + G, s32.data(), sw, sh, terms[0],
                                   terms[1], terms[2], terms[3]);
                for (int y = 0; y < H; y++)
                    for (int x = 0; x < W; x++) {
                        ASSERT_EQ(b.at(x, y), bigB.at(x + G, y + G)) << x << "," << y;
                        ASSERT_EQ(c.at(x, y), bigC.at(x + G, y + G)) << x << "," << y;
                    }
            }
        }
        }
    }
}

} // namespace
