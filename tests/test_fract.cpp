// The fractal maps: the first frame, the map clear and curve switch at the
// half, the grey of the fades at their edges, the scroll switch at 17000 ms,
// the speed rule for repeated times, the ribbon's band rule, and curves
// wrapping at the map edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dp_Fract.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowlevel.h"

namespace {

class Fract : public VideoMemoryTest {
protected:
    int saved1[4][14];
    static void SetUpTestSuite() { ZOL_PreCalc_SinCos(0, 0); }
    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        std::memcpy(saved1, g_fract1, sizeof saved1);
        ZOL_DP_Fract_Reset();
    }
    void TearDown() override
    {
        std::memcpy(g_fract1, saved1, sizeof saved1);
        s_ClearMapMiddlePart = 0;
        s_PrevAbsTime = 0;
        VideoMemoryTest::TearDown();
    }
    int MapCells() const
    {
        int n = 0;
        for (unsigned char c : g_ucMap)
            n += c != 0;
        return n;
    }
    const unsigned short *Shown() const { return (const unsigned short *)(mem + g_ulRGBVideoMemOffset); }
};

TEST_F(Fract, FirstFrameDrawsOneStepPerCurveOnBlack)
{
    std::memset(g_ucMap, 0x33, sizeof g_ucMap); // must be cleared
    std::memset(mem + ZOL_RGB_FRAME0, 0x55, 0x4C000 * 2);
    ZOL_DP_Fract_Paint(0, 34000, 0);
    EXPECT_EQ(g_nColorBitDepth, 16);
    // Three curves of one step: at most ten brush samples each, values in
    // their bands (16, 48, 64 up to base + 10).
    const int cells = MapCells();
    EXPECT_GT(cells, 10);
    EXPECT_LE(cells, 30);
    for (unsigned char c : g_ucMap)
        if (c) {
            ASSERT_TRUE((c >= 16 && c <= 26) || (c >= 48 && c <= 58) || (c >= 64 && c <= 74)) << (int)c;
        }
    const unsigned short *f = Shown();
    for (int i = 0; i < 320 * 240; i++)
        ASSERT_EQ(f[i], 0) << i;
    // Later the curves have many steps and the bands show.
    ZOL_DP_Fract_Paint(8000, 34000, 0);
    EXPECT_GT(MapCells(), 5000);
    int lit = 0;
    for (int i = 0; i < 320 * 240; i++)
        lit += Shown()[i] != Shown()[0];
    EXPECT_GT(lit, 320 * 240 / 10);
}

TEST_F(Fract, MapIsClearedOnceAtTheHalfAndTrailsStay)
{
    ZOL_DP_Fract_Paint(16983, 34000, 26);
    EXPECT_EQ(s_ClearMapMiddlePart, 0);
    std::memset(g_ucMap, 0x99, sizeof g_ucMap); // no curve writes 0x99
    ZOL_DP_Fract_Paint(17000, 34000, 26); // 17 ms later: 5..8 steps per curve on a cleared map
    EXPECT_EQ(s_ClearMapMiddlePart, 1);
    for (unsigned char c : g_ucMap)
        ASSERT_NE(c, 0x99);
    const int first = MapCells();
    EXPECT_GT(first, 20);
    EXPECT_LE(first, (5 + 6 + 7 + 8) * 10);
    std::vector<unsigned char> before(g_ucMap, g_ucMap + 65536);
    for (unsigned t = 17016; t < 18000; t += 16)
        ZOL_DP_Fract_Paint(t, 34000, 26);
    int kept = 0;
    for (int i = 0; i < 65536; i++)
        kept += before[i] != 0 && g_ucMap[i] != 0;
    EXPECT_EQ(kept, first); // trails are never erased
    EXPECT_GT(MapCells(), first * 10);
    EXPECT_NE(std::memcmp(saved1, g_fract1, sizeof saved1), 0); // curve state moved on
    // Later frames never clear again.
    std::memset(g_ucMap, 0x99, sizeof g_ucMap);
    ZOL_DP_Fract_Paint(18000, 34000, 26);
    EXPECT_GT(std::count(g_ucMap, g_ucMap + 65536, 0x99), 60000);
}

TEST_F(Fract, ScrollStepsHalveFrom17000)
{
    std::memset(g_ucMap, 0, sizeof g_ucMap);
    g_ucMap[0] = 26; // one marked cell at column 0, row 0
    std::vector<unsigned short> frame(320 * 240);
    struct Case {
        unsigned t;
        int row;
    } cases[] = {{16999, 256 - ((16999 >> 4) & 255)}, {17000, 256 - ((17000 >> 5) & 255)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        RenderMapOpt(c.t, frame.data(), 320, 240, 0, 0);
        const int col = (256 - (_intsin(200, (int)c.t, 12000) + 200) % 256) % 256;
        const unsigned short mark = frame[c.row * 320 + col];
        EXPECT_NE(mark, 0);
        int count = 0;
        for (unsigned short p : frame)
            count += p == mark;
        EXPECT_EQ(count, col + 256 < 320 ? 2 : 1); // tiled across the width
    }
}

// The grey behind the bands follows the fades: black in, dark grey 56, up
// to 160 at the half, 159 after it, dark again, up to 240 at the end. Each
// frame is painted as one frame's step on a fresh map, so the grey fills
// nearly the whole frame.
TEST_F(Fract, BackgroundGreyFollowsTheFadesAtTheirEdges)
{
    struct Case {
        unsigned t;
        unsigned short grey; // RGB565
    } cases[] = {{0, 0x0000},     {500, 0x18E3},   {999, 0x39C7},   {1000, 0x39C7},  {16000, 0x39C7},
                 {16999, 0xA514}, {17000, 0x9CF3}, {17999, 0x39C7}, {33000, 0x39C7}, {33999, 0xF79E}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        std::memset(g_ucMap, 0, sizeof g_ucMap);
        s_ClearMapMiddlePart = c.t >= 17000;
        s_PrevAbsTime = c.t;
        ZOL_DP_Fract_Paint(c.t, 34000, 0);
        const unsigned short *f = Shown();
        EXPECT_GT(std::count(f, f + 320 * 240, c.grey), 320 * 240 / 2);
    }
}

TEST_F(Fract, RepeatedTimeAdvancesAsOneFrame)
{
    s_ClearMapMiddlePart = 1;
    ZOL_DP_Fract_Paint(20000, 34000, 0);
    int expected[4][14];
    std::memcpy(expected, g_fract1, sizeof expected);
    for (auto &R : expected)
        DrawCustomMap(R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8], R[9], &R[10], &R[11], &R[12], &R[13]);
    ZOL_DP_Fract_Paint(20000, 34000, 0);
    EXPECT_EQ(std::memcmp(expected, g_fract1, sizeof expected), 0);
    // A clock that went back moves nothing.
    std::memcpy(expected, g_fract1, sizeof expected);
    ZOL_DP_Fract_Paint(19000, 34000, 0);
    EXPECT_EQ(std::memcmp(expected, g_fract1, sizeof expected), 0);
}

TEST_F(Fract, RibbonOverwritesOtherBandsAndRaisesItsOwn)
{
    // Heading 0 at t = 0 with no bend: two pixels to the right per step, a
    // vertical ribbon. From column 254 the second step lands on column 2.
    struct Case {
        unsigned char fill;
        int base;
        bool overwritten;
    } cases[] = {{42, 16, true}, {26, 16, false}, {17, 16, true}, {0, 64, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.fill);
        std::memset(g_ucMap, c.fill, sizeof g_ucMap);
        int x = 254 << 8, y = 1 << 8, unused = 0;
        DrawCustomMap2(2, 5, 2, c.base, 0, 0, 0, 0, 0, 0, &x, &y, &unused, &unused, 0);
        EXPECT_EQ(x, 254 << 8); // the start point is only read
        // Column 2, rows 1 - 5 .. 1 + 4, wrapping over the top edge to rows 252..255.
        const int rows[] = {252, 253, 254, 255, 0, 1, 2, 3, 4, 5};
        for (int j = 0; j < 10; j++) {
            const int value = (5 - std::abs(j - 5)) * 2 + c.base;
            const unsigned char cell = g_ucMap[rows[j] * 256 + 2];
            if (c.overwritten && !(c.fill >= value && (c.fill & 0xF0) == c.base))
                EXPECT_EQ(cell, value) << rows[j];
            else
                EXPECT_EQ(cell, c.fill) << rows[j];
        }
        EXPECT_EQ(g_ucMap[128 * 256 + 128], c.fill);
    }
}

// The second-half curve's state, stepped with the shared sine wrappers in
// 32-bit wrap-around arithmetic (headings far past any turn count).
void ReferenceCurve(int steps, const int *R, int &x, int &y, int &H, int &S)
{
    auto add = [](int a, int b) { return (int)((unsigned)a + (unsigned)b); };
    for (int i = 0; i < steps; i++) {
        const int v = _intcos(R[4], i, R[6]) + R[5];
        const int w = _intsin(R[7], i, R[9]) + R[8];
        x = add(x, _intcos(256, H, 0x7FFF));
        y = add(y, _intsin(256, H, 0x7FFF));
        S = add(S, v);
        const int s = add(_intsin(w, S >> 6, 0xFFFF), H);
        H = add(s, (s >> 8) & 0x7FFF);
    }
}

TEST_F(Fract, HugeHeadingsWrapAndTheCurveWalksOnePixelPerStep)
{
    for (int r = 0; r < 4; r++)
        for (int start : {0, 123456789, INT_MAX - 5000, INT_MIN + 77}) {
            SCOPED_TRACE(testing::Message() << "record " << r << " from " << start);
            const int *R = g_fract1[r];
            int x = R[10], y = R[11], H = start, S = -start;
            int ex = x, ey = y, eH = H, eS = S;
            ReferenceCurve(300, R, ex, ey, eH, eS);
            DrawCustomMap(300, R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8], R[9], &x, &y, &H, &S);
            ASSERT_EQ(x, ex);
            ASSERT_EQ(y, ey);
            ASSERT_EQ(H, eH);
            ASSERT_EQ(S, eS);
        }

    std::memset(g_ucMap, 0, sizeof g_ucMap);
    int x = 250 << 8, y = 250 << 8, H = INT_MAX - 0x100, S = INT_MAX - 10;
    DrawCustomMap(40, 5, 2, 32, 933, 17304, 100, 1600, 857, 500, &x, &y, &H, &S);
    EXPECT_NE(H, INT_MAX - 0x100);
    EXPECT_LE(std::abs(x - (250 << 8)), 40 * 257);
    EXPECT_LE(std::abs(y - (250 << 8)), 40 * 257);
    EXPECT_GT(MapCells(), 40);
    // Coordinates far outside the map still land inside it.
    int bx = INT_MIN + 100, by = INT_MAX - 100;
    DrawCustomMap(10, 5, 2, 64, 933, 17304, 100, 1600, 857, 500, &bx, &by, &H, &S);
    EXPECT_GT(MapCells(), 50);
}

} // namespace
