// Colour conversions, the hue table and the palette and picture-control setters.
#include <gtest/gtest.h>

#include <cmath>

#include "zol_lowLevelCommon.h"
#include "zol_lowlevel.h"

namespace {

struct RGB {
    int r, g, b;
};

struct RGBToYUY2Case {
    RGB in;
    unsigned yuy2;
};

TEST(Colour, RGBtoYUY2MatchesTheIntegerFormula)
{
    const RGBToYUY2Case cases[] = {
        {{0, 0, 0}, 0x80108010},       // Y0 = Y1 = 16, U = V = 128
        {{255, 255, 255}, 0x80EB80EB}, // Y 235
        {{255, 0, 0}, 0xF0525A52},     // Y 82, U 90, V 240
        {{0, 255, 0}, 0x22903690},     // Y 144, U 54, V 34
        {{0, 0, 255}, 0x6E29F029},     // Y 41, U 240, V 110
        {{128, 64, 32}, 0x9E546954},
        {{12, 200, 99}, 0x35827082},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.r << "," << c.in.g << "," << c.in.b);
        EXPECT_EQ(ZOL_RGBtoYUY2Color(c.in.r, c.in.g, c.in.b), c.yuy2);
    }
}

struct YUVToRGBCase {
    int y, u, v;
    RGB out;
};

TEST(Colour, YUY2toRGBTruncatesAndClamps)
{
    const YUVToRGBCase cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {235, 128, 128, {254, 254, 254}}, // 298 x 219 / 256 truncates
        {0, 128, 128, {0, 0, 0}},         // negative sums clamp to 0, never wrap
        {82, 90, 240, {255, 0, 0}},
        {145, 54, 34, {0, 255, 0}},
        {41, 240, 110, {0, 0, 255}},
        {180, 20, 200, {255, 174, 0}},
        {255, 255, 255, {255, 125, 255}}, // large sums clamp to 255
        {100, 0, 255, {255, 44, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
        // Y1 and the unused byte must not matter.
        unsigned w = (unsigned)c.y | (unsigned)c.u << 8 | 0x5Au << 16 | (unsigned)c.v << 24;
        int r = -1, g = -1, b = -1;
        EXPECT_EQ(ZOL_YUY2toRGBColor(w, &r, &g, &b), 0);
        EXPECT_EQ(r, c.out.r);
        EXPECT_EQ(g, c.out.g);
        EXPECT_EQ(b, c.out.b);

        // The YUVA form carries V in bits 16..23 and passes alpha through.
        unsigned yuva = (unsigned)c.y | (unsigned)c.u << 8 | (unsigned)c.v << 16 | 0xC3u << 24;
        int a = -1;
        EXPECT_EQ(ZOL_YUVAtoRGBAColor(yuva, &r, &g, &b, &a), 0);
        EXPECT_EQ(r, c.out.r);
        EXPECT_EQ(g, c.out.g);
        EXPECT_EQ(b, c.out.b);
        EXPECT_EQ(a, 0xC3);
    }
}

TEST(Colour, DualPixelFormsTakeChromaFromOnePixelEach)
{
    // Red (248, 0, 0) then green (0, 252, 0): Y0 and U from the first, Y1 and V from the second.
    EXPECT_EQ(ZOL_Dual16bitRGBtoYUY2Color(0xF800u | 0x07E0u << 16), 0x238F5B50u);
    // Widening does not replicate low bits: 0xFFFF is (248, 252, 248).
    unsigned y = ZOL_RGBtoYUY2Color(248, 252, 248);
    EXPECT_EQ(ZOL_Dual16bitRGBtoYUY2Color(0xFFFFFFFFu), y);

    // Both pixels share U and V, each with its own Y; packing truncates.
    unsigned dual = 0;
    EXPECT_EQ(ZOL_YUY2ColortoDual16bitRGB(81u | 90u << 8 | 145u << 16 | 34u << 24, &dual), 0);
    EXPECT_EQ(dual & 0xFFFF, 0x0520u);  // (0, 166, 0)
    EXPECT_EQ(dual >> 16, 0x0789u);     // (0, 241, 73)
}

TEST(Colour, YUVAPacksAlphaInTheTopByte)
{
    EXPECT_EQ(ZOL_RGBAtoYUVAColor(255, 0, 0, 0x7F), 0x7FF05A52u);
    EXPECT_EQ(ZOL_RGBAtoYUVAColor(0, 0, 0, 0), 0x00808010u);
}

TEST(Colour, OSDPaletteFromRGBKeepsAlphaAndClipsAtTheEnd)
{
    const unsigned rgba[3] = {0xFFFF0000u, 0x80000000u, 0x1200FF00u};
    ZOL_SetOSDPaletteUsingRGB(10, rgba, 3);
    EXPECT_EQ(g_ulOSDPalette[10], 0xFFF05A52u);
    EXPECT_EQ(g_ulOSDPalette[11], 0x80808010u);
    EXPECT_EQ(g_ulOSDPalette[12], 0x12223690u);

    // Entries past 255 are dropped, not written beyond the table.
    unsigned guard = g_ulOSDPalette[0];
    ZOL_SetOSDPaletteUsingRGB(255, rgba, 3);
    EXPECT_EQ(g_ulOSDPalette[255], 0xFFF05A52u);
    EXPECT_EQ(g_ulOSDPalette[0], guard);
}

TEST(Colour, HueTableIsTruncatedSine)
{
    EXPECT_EQ(g_scHUETable[0], 0);
    EXPECT_EQ(g_scHUETable[1], 3);
    EXPECT_EQ(g_scHUETable[20], 59);
    EXPECT_EQ(g_scHUETable[64], 127);
    EXPECT_EQ(g_scHUETable[128], 0);
    EXPECT_EQ(g_scHUETable[129], -3);
    EXPECT_EQ(g_scHUETable[192], -127);
    for (int k = 0; k < 256; k++)
        EXPECT_EQ(g_scHUETable[k], (int)std::trunc(127.0 * std::sin(2.0 * M_PI * k / 256.0)))
            << "entry " << k;
}

struct HueCase {
    unsigned quadrant;
    int saturation, hue;
    int cbA, cbB, crA, crB;
};

TEST(Colour, SaturationAndHueSetFourFactorsOfOneQuadrant)
{
    const HueCase cases[] = {
        {0, 128, 0, 63, 0, 0, 63},      // the start-up state
        {1, 255, 64, 0, 126, -127, 0},  // a quarter turn: arithmetic shift rounds -126.5 down
        {6, 255, 0, 126, 0, 0, 126},    // quadrant 6 is quadrant 2
        {3, 0, 77, 0, 0, 0, 0},
        {3, 200, 20, 87, 46, -47, 87},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "quadrant " << c.quadrant << " hue " << c.hue);
        for (int q = 0; q < 4; q++)
            g_sMLC_HUECb_A[q] = g_sMLC_HUECb_B[q] = g_sMLC_HUECr_A[q] = g_sMLC_HUECr_B[q] = 99;
        ZOL_SetYUVSaturationAndHUE(c.quadrant, (unsigned char)c.saturation, (unsigned char)c.hue);
        unsigned q = c.quadrant & 3;
        EXPECT_EQ(g_sMLC_HUECb_A[q], c.cbA);
        EXPECT_EQ(g_sMLC_HUECb_B[q], c.cbB);
        EXPECT_EQ(g_sMLC_HUECr_A[q], c.crA);
        EXPECT_EQ(g_sMLC_HUECr_B[q], c.crB);
        for (unsigned other = 0; other < 4; other++)
            EXPECT_EQ(g_sMLC_HUECb_A[other], other == q ? c.cbA : 99) << "quadrant " << other;
    }
}

TEST(Colour, TableSettersStoreAndStayInsideTheirTables)
{
    const unsigned values[4] = {0x11, 0x22, 0x33, 0x44};
    unsigned gamma0 = g_ulGammaTable[0];
    ZOL_SetGamma(254, values, 4);
    EXPECT_EQ(g_ulGammaTable[254], 0x11u);
    EXPECT_EQ(g_ulGammaTable[255], 0x22u);
    EXPECT_EQ(g_ulGammaTable[0], gamma0);

    ZOL_SetPalette(3, values, 2);
    EXPECT_EQ(g_ulRGBColorTable[3], 0x11u);
    EXPECT_EQ(g_ulRGBColorTable[4], 0x22u);

    ZOL_SetSPUColor(15, 0xABCDEF01u);
    EXPECT_EQ(g_ulSPUColorPalette[15], 0xABCDEF01u);
    ZOL_SetSPUColor(16, 0x12345678u); // no 17th entry: ignored
    EXPECT_EQ(g_ulSPUColorPalette[15], 0xABCDEF01u);

    ZOL_SetYUVBrightness(-5);
    ZOL_SetYUVContrast(200);
    ZOL_EnableGamma(1);
    EXPECT_EQ(g_scYUVBrightness, -5);
    EXPECT_EQ(g_ucYUVContrast, 200);
    EXPECT_EQ(g_bEnableGamma, 1);
    ZOL_SetYUVBrightness(0);
    ZOL_SetYUVContrast(0);
    ZOL_EnableGamma(0);
}

} // namespace
