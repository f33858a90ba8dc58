// The parts that keep a timeline entry without a time window: the splash logo,
// the particles, the line physic strands and the test part.
#include <gtest/gtest.h>

#include <map>

#include <cstring>
#include <string>
#include <vector>

#include "dp_linePhysic.h"
#include "dp_particles.h"
#include "dp_splashzol.h"
#include "dp_testPart.h"
#include "zol_basictools.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowlevel.h"

namespace {

class DormantPart : public VideoMemoryTest {
protected:
    static void SetUpTestSuite() { ZOL_PreCalc_SinCos(0, 0); }
    unsigned short *Px16(unsigned offset) { return (unsigned short *)(mem + offset); }
    std::string ConsoleRow(int row)
    {
        std::string s;
        for (int x = 0; x < 40; x++) {
            unsigned char c = g_ucZOL_DBG_CHAR_SCREEN[row * 40 + x];
            s += c ? (char)c : ' ';
        }
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

// ---- Splash logo --------------------------------------------------------------------

TEST(SplashStrip, BandsSaturateAndNegativeStartsDrawOnlyFromZero)
{
    std::vector<unsigned char> strip(3 * 100, 0);
    const ZOL_ColorStop white[2] = {{0, 0xFFFFFF}, {10000, 0xFFFFFF}};
    // Starts 20 before the strip: the ramp from black covers -20..-1, so pixel 0
    // is already white and nothing is written before the strip.
    const ZOL_ColorStop ramp[2] = {{2000, 0x804020}, {10000, 0x804020}};
    ZOL_DP_SplashZol_DrawColorStrip(strip.data(), 100, -20, 100, ramp, 2);
    EXPECT_EQ(strip[0], 0x20);
    EXPECT_EQ(strip[1], 0x40);
    EXPECT_EQ(strip[2], 0x80);
    EXPECT_EQ(strip[3 * 79 + 2], 0x80);
    EXPECT_EQ(strip[3 * 80 + 2], 0) << "the band ends at -20 + 100";
    // Three overlapping white bands never pass 255, and a band reaching past the
    // strip stops before its last pixel.
    for (int k = 0; k < 3; k++)
        ZOL_DP_SplashZol_DrawColorStrip(strip.data(), 100, 50, 500, white, 2);
    EXPECT_EQ(strip[3 * 60 + 2], 255);
    EXPECT_EQ(strip[3 * 98], 255);
    EXPECT_EQ(strip[3 * 99], 0);
}

TEST(SplashStrip, GradientRunsFromBlackThroughEachStop)
{
    std::vector<unsigned char> strip(3 * 20, 0);
    const ZOL_ColorStop stops[2] = {{5000, 0x0000A0}, {10000, 0x000000}};
    ZOL_DP_SplashZol_DrawColorStrip(strip.data(), 20, 0, 20, stops, 2);
    // 0..9: black to 0xA0 in ten steps of 16; 10..18 (the end capped at 19): back down.
    EXPECT_EQ(strip[0], 0);
    EXPECT_EQ(strip[3 * 5], 80);
    EXPECT_EQ(strip[3 * 10], 0xA0);
    EXPECT_EQ(strip[3 * 11], 0xA0 - 0xA0 / 9) << "the second segment is 9 long";
}

TEST_F(DormantPart, LogoRunsWrapAtColumn359AndThePanelKeepsTheMiddle320)
{
    std::vector<unsigned char> strip(3 * 1390, 0);
    // Strip position k for band 15 offset o is (o * 85) >> 8; o = 9 -> k = 2.
    strip[3 * 2 + 2] = 0x80; // red 128
    const unsigned short pixel = (unsigned short)(15 << 12 | 15 << 8 | 9);
    const unsigned short red = (unsigned short)(((0x80 * 15) << 4) & 0xF800);
    // Skip to column 358, two pixels (358, 359), then one on the next row's column 0,
    // a skip of 20 and a pixel at column 21.
    const unsigned short code[] = {358, pixel, pixel, pixel, 20, pixel, 0};

    ZOL_DrawSingleSegment(0, 0x100000, code, strip.data(), 1390);
    unsigned short *wide = Px16(0x100000);
    EXPECT_EQ(wide[358], red);
    EXPECT_EQ(wide[359], red);
    EXPECT_EQ(wide[360], red);
    EXPECT_EQ(wide[360 + 21], red);
    EXPECT_EQ(wide[357], 0);
    EXPECT_EQ(wide[361], 0);

    ZOL_DrawSingleSegment(1, 0x200001, code, strip.data(), 1390); // odd offsets round down
    unsigned short *panel = Px16(0x200000);
    EXPECT_EQ(panel[320 + 1], red) << "column 21 lands on panel column 1";
    EXPECT_EQ(panel[320 + 0], 0) << "logo column 0 is cut";
    for (int x = 0; x < 320; x++)
        EXPECT_EQ(panel[x], 0) << "logo columns 358 and 359 are cut, x=" << x;
}

TEST_F(DormantPart, SplashClearsFrameZeroOnceAndDrawsOnlyAtTimeZero)
{
    memset(mem + 0x220000, 0x55, 360 * 288 * 2 + 16);
    ZOL_DP_SplashZol_Init(26);
    ZOL_DP_SplashZol_Paint(5, 0, 26);
    EXPECT_EQ(mem[0x220000 + 360 * 288 * 2 - 1], 0);
    EXPECT_EQ(mem[0x220000 + 360 * 288 * 2], 0x55) << "only one 360x288 frame is cleared";
    int lit = 0;
    for (int i = 0; i < 360 * 288; i++)
        lit += Px16(0x220000)[i] != 0;
    EXPECT_EQ(lit, 0) << "nothing is drawn after time 0";

    ZOL_DP_SplashZol_Paint(0, 0, 26);
    int top = 288, bottom = -1;
    for (int y = 0; y < 288; y++)
        for (int x = 0; x < 360; x++)
            if (Px16(0x220000)[y * 360 + x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(top, 108);
    EXPECT_LE(bottom, 108 + 38);
    EXPECT_GT(bottom - top, 25) << "the logo is 39 rows high";
    EXPECT_EQ(g_ulRGBVideoMemOffset, 0x220000u);
}

// ---- Particles ----------------------------------------------------------------------

TEST(ParticlesRange, AppearDisappearAndStopAfterTheLastScene)
{
    struct Case {
        unsigned t;
        int first, last;
    } cases[] = {
        {0, 0, -500},        {999, 0, 0},      {1000, 0, 0},         {2500, 0, 750},
        {4000, 0, 1500},     {4001, 0, 1500},   {6999, 0, 1500},      {7000, 0, 1500},
        {8500, 750, 1500},   {9999, 1500, 1500}, {10000, 0, -500},    {29999, 1500, 1500},
        {30000, 0, -500},    {96999, 0, 1500},  {97000, 0, 1500},     {98500, 750, 1500},
        {99999, 1500, 1500}, {100000, 1, 0},    {4000000000u, 1, 0},
    };
    for (const Case &c : cases) {
        int first = -7, last = -7;
        ZOL_DP_Particles_VisibleRange(c.t, &first, &last);
        EXPECT_EQ(first, c.first) << "t=" << c.t;
        EXPECT_EQ(last, c.last) << "t=" << c.t;
    }
}

class Particles : public DormantPart {
protected:
    void SetUp() override
    {
        DormantPart::SetUp();
        memset(g_sprdef, 0, sizeof g_sprdef);
        ZOL_DP_Particles_Reset();
    }
    void TearDown() override
    {
        memset(g_sprdef, 0, sizeof g_sprdef);
        DormantPart::TearDown();
    }
    // Non-zero bytes of both OSD areas' pixels and both RGB frames.
    int Written(int O, int H, int W)
    {
        int n = 0;
        for (unsigned area : {0x15000Cu, 0x18300Cu})
            for (int i = 0; i < O * H; i++)
                n += mem[area + i] != 0;
        for (unsigned frame : {0x220000u, 0x26C000u})
            for (int i = 0; i < W * H; i++)
                n += mem[frame + i] != 0;
        return n;
    }
};

TEST_F(Particles, WithoutAShapeEveryFrameIsClearedAndEmpty)
{
    for (unsigned mode : {0u, 26u}) {
        const int W = mode ? 360 : 320, H = mode == 26 ? 288 : 240, O = mode ? 720 : 320;
        ZOL_DP_Particles_Reset();
        memset(mem + 0x150000, 0x77, 0x80000);
        memset(mem + 0x220000, 0x77, 0x90000);
        for (unsigned t : {0u, 5000u, 15000u, 25000u, 50000u, 100000u}) {
            ZOL_DP_Particles_Paint(t, 0, mode);
            ZOL_DP_Particles_Paint(t + 17, 0, mode);
        }
        EXPECT_EQ(Written(O, H, W), 0) << "mode " << mode;
    }
    EXPECT_EQ(g_ulOSDHeaderEvenField, g_ulOSDHeaderOddField);
}

TEST_F(Particles, ScenePalettesAndOneColourRangePerScene)
{
    ZOL_DP_Particles_Paint(5000, 0, 0);
    const unsigned scene1 = g_ulOSDPalette[63];
    ZOL_DP_Particles_Paint(15000, 0, 0);
    EXPECT_NE(g_ulOSDPalette[63], scene1) << "scene 2 loads its own ramp";
    ZOL_DP_Particles_Paint(40000, 0, 0);
    const unsigned scene4 = g_ulOSDPalette[20];
    ZOL_DP_Particles_Paint(150000, 0, 0);
    EXPECT_EQ(g_ulOSDPalette[20], scene4) << "after the last scene the palette stays";
}

TEST_F(Particles, AShapePutInTheTableDrawsOnlyInsideTheOsdArea)
{
    for (int r = 0; r < 8; r++) {
        g_sprdef[r][0] = -4000; // far to the left: must never leave the area
        g_sprdef[r][1] = 9000;
    }
    memset(mem + 0x150000 - 64, 0xAB, 64);
    memset(mem + 0x18300C + 720 * 288, 0xCD, 64);
    ZOL_DP_Particles_Paint(20000 + 5000, 0, 26);
    ZOL_DP_Particles_Paint(20000 + 5017, 0, 26);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(mem[0x150000 - 64 + i], 0xAB);
        EXPECT_EQ(mem[0x18300C + 720 * 288 + i], 0xCD);
    }
    // A small square shape does show up.
    for (int r = 0; r < 8; r++) {
        g_sprdef[r][0] = 0;
        g_sprdef[r][1] = 2;
    }
    ZOL_DP_Particles_Paint(20000 + 5034, 0, 26);
    int lit = 0;
    for (int i = 0; i < 720 * 288; i++)
        lit += mem[0x15000C + i] != 0;
    EXPECT_GT(lit, 1000);
}

// Scene 4 with a one-pixel shape: every particle whose pixel no other one
// shares shows there in its own colour, (i mod 32) + 1, at the place the
// scene's rule gives.
TEST_F(Particles, FourthSceneColoursEachParticleByItsIndex)
{
    g_sprdef[0][0] = 0;
    g_sprdef[0][1] = 1;
    const int t = 40000 - 30000, W = 320, H = 240;
    ZOL_DP_Particles_Paint(40000, 0, 0);
    const unsigned char *area = mem + g_ulOSDHeaderEvenField + 12;
    std::map<int, std::vector<int>> byOffset;
    for (int i = 0; i < 1500; i++) {
        const int x = _intcos(140 - (i >> 5), t + 40 * i, 5000) + 156;
        const int y = _intsin((x >> 6) + _intcos(25, 3 * t + 4 * i, 10000) + 50, t + 120 * i, 5000) -
                      _intsin(20, t + 8192 * i, 15000) / 16 + 120;
        if (y >= 0 && y < H && x >= 0 && x < W)
            byOffset[y * W + x].push_back(i);
    }
    int checked = 0;
    for (const auto &[offset, particles] : byOffset)
        if (particles.size() == 1) {
            EXPECT_EQ(area[offset], particles[0] % 32 + 1) << "particle " << particles[0];
            checked++;
        }
    EXPECT_GT(checked, 500);
}

// ---- Line physic and test part ---------------------------------------------------------

TEST_F(DormantPart, FrameRateIsZeroDuringTheFirstSecondThenCountsFrames)
{
    for (unsigned t = 0; t < 1000; t += 100) {
        ZOL_DP_LinePhysic_Paint(t, 0, 0);
        EXPECT_EQ(ConsoleRow(20), " FPS=0") << t;
    }
    ZOL_DP_LinePhysic_Paint(1000, 0, 0);
    EXPECT_EQ(ConsoleRow(20), " FPS=10");
}

TEST_F(DormantPart, TestPartPrintsItsTime)
{
    ZOL_DP_TestPart_Paint(12345, 0, 12);
    EXPECT_EQ(ConsoleRow(3), ".Time: 12.3") << "the line feed after the rate starts the next row at column 0";
    EXPECT_EQ(ConsoleRow(2).substr(0, 5), " FPS=");
}

TEST_F(DormantPart, StrandsRiseFromTheBottomAndTheFanStaysInsideTheFrame)
{
    ZOL_DP_LinePhysic_Reset();
    ZOL_DP_LinePhysic_Paint(0, 0, 12);
    const unsigned shown = g_ulRGBVideoMemOffset;
    // Row 239 under the first strand's start (x = 150) is white.
    EXPECT_EQ(Px16(shown)[239 * 360 + 150], 0xFFFF);
    EXPECT_NE(Px16(shown)[239 * 360 + 210], 0);

    // The fan at its widest (B near 96) on 360x240: the frames after the shown
    // one stay untouched.
    const unsigned guard = 0x26C000 + 360 * 240 * 2;
    memset(mem + guard, 0x5A, 4096);
    memset(mem + 0x220000 + 360 * 240 * 2, 0x5A, 4096);
    for (unsigned t = 0; t < 7500; t += 25) {
        ZOL_DP_TestPart_Paint(t, 0, 12);
    }
    for (int i = 0; i < 4096; i++) {
        ASSERT_EQ(mem[guard + i], 0x5A);
        ASSERT_EQ(mem[0x220000 + 360 * 240 * 2 + i], 0x5A);
    }
    // The band's top row at t = 0 is 120, with the colour of v = 7.
    ZOL_DP_TestPart_Paint(0, 0, 12);
    EXPECT_EQ(Px16(g_ulRGBVideoMemOffset)[120 * 360 + 300], (unsigned short)(7 | 7 << 7 | 7 << 11));
}

} // namespace
