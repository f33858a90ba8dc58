// The glowing blobs: the kernel, clipping of the blob windows at every frame
// edge with the row-parity rule, the black frames at both ends, and the
// palette morph around its first switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dp_iiblobs.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowlevel.h"

namespace {

class IIBlobs : public VideoMemoryTest {
protected:
    static void SetUpTestSuite()
    {
        ZOL_PreCalc_SinCos(0, 0);
        PreCalcIIBlobs();
    }
};

TEST_F(IIBlobs, KernelIsABrightCoreWithFadingRings)
{
    auto at = [](int row, int col) { return (int)g_ssIIBlobs[row * 128 + col]; };
    EXPECT_EQ(at(64, 64), 240);
    EXPECT_EQ(at(64, 68), 240); // radius 4
    EXPECT_EQ(at(64 + 16, 64), 0);
    EXPECT_EQ(*std::max_element(g_ssIIBlobs, g_ssIIBlobs + 16384), 240);
    EXPECT_EQ(*std::min_element(g_ssIIBlobs, g_ssIIBlobs + 16384), -37);
    EXPECT_LT(at(64 + 26, 64), -30); // the first dark ring
    for (int j = 0; j < 128; j++)
        for (int k = 0; k < 128; k++)
            if ((k - 64) * (k - 64) + (j - 64) * (j - 64) >= 65 * 65) {
                ASSERT_EQ(at(j, k), 0) << j << "," << k;
            }
    // Symmetric about the centre.
    EXPECT_EQ(at(64, 30), at(64, 98));
    EXPECT_EQ(at(30, 64), at(98, 64));
}

// One blob at (x, y), the others far away; the surface must hold exactly the
// visible, right-parity part of the kernel, and nothing past the frame area.
TEST_F(IIBlobs, BlobsClipAtEveryEdgeAndFillOneRowParity)
{
    struct Case {
        int w, h, x, y, parity;
    } cases[] = {
        {320, 240, -128, 50, 0},  {320, 240, 320, 50, 1},    {320, 240, 50, -128, 0}, {320, 240, 50, 240, 1},
        {320, 240, -40, 30, 0},   {320, 240, 250, 31, 1},    {320, 240, 90, -31, 0},  {320, 240, 90, -30, 1},
        {320, 240, 100, 180, 0},  {320, 240, 101, 181, 0},   {360, 288, 232, 160, 1}, {360, 288, 300, 250, 0},
        {360, 240, -127, -127, 1}, {360, 240, 359, 239, 1},
    };
    std::vector<short> ref(360 * 288);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y << " parity " << c.parity);
        ClearIIBlobsSurf();
        std::fill(ref.begin(), ref.end(), 0);
        for (int i = 0; i < 6; i++)
            g_nIIBlobsX[i] = g_nIIBlobsY[i] = -100000;
        g_nIIBlobsX[3] = c.x;
        g_nIIBlobsY[3] = c.y;
        for (int r = 0; r < c.h; r++)
            for (int col = 0; col < c.w; col++) {
                const int kr = r - c.y, kc = col - c.x;
                if ((r & 1) == c.parity && kr >= 0 && kr < 128 && kc >= 0 && kc < 128)
                    ref[r * c.w + col] = g_ssIIBlobs[kr * 128 + kc];
            }
        RenderIIBlobs(c.parity, c.w, c.h);
        ASSERT_EQ(0, std::memcmp(ref.data(), g_ssIIBlobsSurf, sizeof g_ssIIBlobsSurf));
    }
}

TEST_F(IIBlobs, SpreadTakesNeighboursLessOneAndFadeLimits)
{
    ClearIIBlobsSurf();
    short *row = g_ssIIBlobsSurf + 320; // second row of a 320-wide frame
    row[0] = 100;
    row[10] = 50;
    row[12] = 49;
    row[319] = 7;
    ReduceIIBlobsSurf(320, 240);
    EXPECT_EQ(row[1], 99);
    EXPECT_EQ(row[9], 49);
    EXPECT_EQ(row[11], 49);
    EXPECT_EQ(row[13], 48);
    EXPECT_EQ(row[10], 50);
    EXPECT_EQ(row[318], 6);
    EXPECT_EQ(g_ssIIBlobsSurf[0], 0); // rows do not spread into each other
    EXPECT_EQ(row[320], 0);

    // The subtraction wraps at 16 bits: -32768 less one spreads as 32767.
    short *third = row + 320;
    third[100] = -32768;
    ReduceIIBlobsSurf(320, 240);
    EXPECT_EQ(third[99], 32767);
    EXPECT_EQ(third[100], -1);
    EXPECT_EQ(third[101], 32767);
    ClearIIBlobsSurf();

    g_ssIIBlobsSurf[0] = 400;
    g_ssIIBlobsSurf[1] = -30;
    g_ssIIBlobsSurf[2] = 100;
    std::vector<unsigned char> out(320 * 240, 0xEE);
    RenderIIBlobsToScreen(out.data(), 320, 240);
    EXPECT_EQ(out[0], 239);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 96);
    EXPECT_EQ(g_ssIIBlobsSurf[0], 239);
    EXPECT_EQ(g_ssIIBlobsSurf[1], 0);
}

// Paint goes over the surface once, row by row: its frame and surface equal
// those of the spread, the blobs on one row parity and the fade done one
// after the other, in each frame size, including the rows and columns that
// blobs only partly cover.
TEST_F(IIBlobs, PaintEqualsSpreadBlobsAndFadeInTurn)
{
    const struct {
        unsigned mode;
        int w, h;
        unsigned t;
    } cases[] = {{0, 320, 240, 3000}, {12, 360, 240, 9100}, {26, 360, 288, 17333}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ZOL_SetDisplayMode(c.mode, 16);
        ZOL_DP_IIBlobs_Reset();
        ZOL_DP_IIBlobs_Paint(1000, 20000, c.mode); // the first paint's set-up
        const int n = c.w * c.h;
        unsigned seed = 12345;
        for (int i = 0; i < n; i++) {
            seed = seed * 1103515245u + 12345u;
            g_ssIIBlobsSurf[i] = (short)((seed >> 16) % 300) - 30; // beyond 0..239 on both sides
        }
        const std::vector<short> before(g_ssIIBlobsSurf, g_ssIIBlobsSurf + n);

        // The steps in turn, for either row parity.
        std::vector<short> surf[2];
        std::vector<unsigned char> frame[2];
        for (int parity = 0; parity < 2; parity++) {
            std::copy(before.begin(), before.end(), g_ssIIBlobsSurf);
            ComputeIIBlobsPos(c.t, c.w, c.h);
            ReduceIIBlobsSurf(c.w, c.h);
            RenderIIBlobs(parity, c.w, c.h);
            frame[parity].assign(n, 0);
            RenderIIBlobsToScreen(frame[parity].data(), c.w, c.h);
            surf[parity].assign(g_ssIIBlobsSurf, g_ssIIBlobsSurf + n);
        }
        ASSERT_NE(frame[0], frame[1]);

        std::copy(before.begin(), before.end(), g_ssIIBlobsSurf);
        ZOL_DP_IIBlobs_Paint(c.t, 20000, c.mode);
        const unsigned char *shown = mem + g_ulRGBVideoMemOffset;
        const std::vector<unsigned char> got(shown, shown + n);
        const int parity = got == frame[0] ? 0 : 1;
        EXPECT_EQ(got, frame[parity]);
        EXPECT_TRUE(std::equal(surf[parity].begin(), surf[parity].end(), g_ssIIBlobsSurf));
    }
}

int Shown(unsigned char *mem, int n, int *maxValue)
{
    int nonzero = 0;
    *maxValue = 0;
    for (int i = 0; i < n; i++) {
        const int v = mem[g_ulRGBVideoMemOffset + i];
        nonzero += v != 0;
        *maxValue = std::max(*maxValue, v);
    }
    return nonzero;
}

// The shown frame is black for t <= 49 and t > duration - 50, and the surface
// then keeps accumulating without being faded (cells above 239 remain).
TEST_F(IIBlobs, FirstAndLastFiftyMillisecondsAreBlack)
{
    ZOL_SetDisplayMode(0, 16);
    const unsigned D = 20000;
    ZOL_DP_IIBlobs_Reset();
    const int n = 320 * 240;
    struct Step {
        unsigned t;
        bool black;
    } steps[] = {{0, true}, {16, true}, {49, true}, {50, false}, {19950, false}, {19951, true}, {19999, true}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.t);
        // Garbage in both buffers (and after the first paint's clears).
        std::memset(mem + ZOL_RGB_FRAME0, 0x77, n);
        std::memset(mem + ZOL_RGB_FRAME1, 0x77, n);
        ZOL_DP_IIBlobs_Paint(s.t, D, 0);
        EXPECT_EQ(g_nColorBitDepth, 8);
        int maxValue;
        const int lit = Shown(mem, n, &maxValue);
        if (s.black) {
            EXPECT_EQ(lit, 0);
            EXPECT_GT(*std::max_element(g_ssIIBlobsSurf, g_ssIIBlobsSurf + n), 239);
        } else {
            EXPECT_GT(lit, n / 20);
            EXPECT_LE(maxValue, 239);
        }
    }
}

TEST_F(IIBlobs, PaletteAroundTheFirstMorphSwitch)
{
    ZOL_SetDisplayMode(0, 16);
    ZOL_DP_IIBlobs_Reset();
    // t = 499: black to ice at mix 254. Entry 196 sits at gradient position
    // 209, between the ice keys 0xD0 (0x0080EF) and 0xE0 (0x00C0FF).
    ZOL_DP_IIBlobs_Paint(499, 20000, 0);
    EXPECT_EQ(g_ulRGBColorTable[0], 0u);
    EXPECT_EQ(g_ulRGBColorTable[196], 0x0082EEu);
    EXPECT_EQ(g_ulRGBColorTable[241], 0xFFFFFFu); // the fixed colours stay
    EXPECT_EQ(g_ulRGBColorTable[255], 0xBBBBBBu);
    // t = 500: spectrum to ice at mix 255: 1/256 of the spectrum's 0xF2F29C.
    ZOL_DP_IIBlobs_Paint(500, 20000, 0);
    EXPECT_EQ(g_ulRGBColorTable[196], 0x0084EFu);
    // The held fire, then the fade to black at the very end.
    ZOL_DP_IIBlobs_Paint(15000, 20000, 0);
    const unsigned fireTop = g_ulRGBColorTable[239];
    EXPECT_GT(fireTop >> 16, 0xF0u);
    ZOL_DP_IIBlobs_Paint(19999, 20000, 0);
    EXPECT_LT(g_ulRGBColorTable[239] >> 16, 4u);
}

} // namespace
