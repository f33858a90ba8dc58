// Software blitter: raster operations, pixel sizes, transparency, one-bit
// sources, rotation, and blits that reach the end of video memory.
#include <gtest/gtest.h>

#include "test_support.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform_headless.h"
#include "zol_lowLevelWin.h"

namespace {

class Blitter : public VideoMemoryTest {
protected:

    unsigned short &P16(unsigned off) { return *(unsigned short *)(mem + off); }
};

// The function column of the raster-operation table, written out as given.
const std::function<unsigned(unsigned, unsigned)> kNamedOps[16] = {
    [](unsigned, unsigned) { return 0u; },
    [](unsigned s, unsigned d) { return ~(s | d); },
    [](unsigned s, unsigned d) { return ~s & d; },
    [](unsigned s, unsigned) { return ~s; },
    [](unsigned s, unsigned d) { return s & ~d; },
    [](unsigned, unsigned d) { return ~d; },
    [](unsigned s, unsigned d) { return s ^ d; },
    [](unsigned s, unsigned d) { return ~(s & d); },
    [](unsigned s, unsigned d) { return s & d; },
    [](unsigned s, unsigned d) { return ~(s ^ d); },
    [](unsigned, unsigned d) { return d; },
    [](unsigned s, unsigned d) { return ~s | d; },
    [](unsigned s, unsigned) { return s; },
    [](unsigned s, unsigned d) { return s | ~d; },
    [](unsigned s, unsigned d) { return s | d; },
    [](unsigned, unsigned) { return 0xFFFFu; },
};

TEST_F(Blitter, EachRasterOperationFollowsItsTruthTable)
{
    // With S = 1100 and D = 1010 in every nibble, the result nibble is the code itself.
    const unsigned S = 0xCCCC, D = 0xAAAA;
    for (unsigned op = 0; op < 16; op++) {
        SCOPED_TRACE(op);
        P16(0x1000) = (unsigned short)S;
        P16(0x2000) = (unsigned short)D;
        P16(0x2002) = 0x1234; // past the width: untouched
        ZOL_HwBitBlt(0x2000, 1, 1, 1, 0x1000, 1, op, 0, 0, 0);
        EXPECT_EQ(P16(0x2000), op * 0x1111u);
        EXPECT_EQ(P16(0x2000), kNamedOps[op](S, D) & 0xFFFF);
        EXPECT_EQ(P16(0x2002), 0x1234);

        // 8-bit pixels apply the same function to bytes.
        mem[0x3000] = 0xCC;
        mem[0x4000] = 0xAA;
        mem[0x4001] = 0x5A;
        ZOL_HwBitBlt(0x4000, 1, 1, 1, 0x3000, 1, 0x100 | op, 0, 0, 0);
        EXPECT_EQ(mem[0x4000], op * 0x11u);
        EXPECT_EQ(mem[0x4001], 0x5A);
    }
    unsigned (*const ops[16])(unsigned, unsigned) = {BlitterOp_0, BlitterOp_1, BlitterOp_2, BlitterOp_3,
                                                     BlitterOp_4, BlitterOp_5, BlitterOp_6, BlitterOp_7,
                                                     BlitterOp_8, BlitterOp_9, BlitterOp_A, BlitterOp_B,
                                                     BlitterOp_C, BlitterOp_D, BlitterOp_E, BlitterOp_F};
    for (unsigned op = 0; op < 16; op++)
        EXPECT_EQ(ops[op](S, D) & 0xFFFF, kNamedOps[op](S, D) & 0xFFFF) << op;
}

TEST_F(Blitter, CopyKeepLeaveAndXorTwice)
{
    for (unsigned i = 0; i < 6; i++) {
        P16(0x1000 + 2 * i) = (unsigned short)(0x1111 * (i + 1));
        P16(0x2000 + 2 * i) = (unsigned short)(0x0F0F + i);
    }
    std::vector<unsigned short> before(6);
    memcpy(before.data(), mem + 0x2000, 12);
    ZOL_HwBitBlt(0x2000, 3, 3, 2, 0x1000, 3, 0xA, 0, 0, 0); // D: nothing changes
    EXPECT_EQ(memcmp(before.data(), mem + 0x2000, 12), 0);
    ZOL_HwBitBlt(0x2000, 3, 3, 2, 0x1000, 3, 0x6, 0, 0, 0);
    ZOL_HwBitBlt(0x2000, 3, 3, 2, 0x1000, 3, 0x6, 0, 0, 0); // XOR twice restores
    EXPECT_EQ(memcmp(before.data(), mem + 0x2000, 12), 0);
    ZOL_HwBitBlt(0x2000, 3, 3, 2, 0x1000, 3, 0xC, 0, 0, 0); // S: a copy
    EXPECT_EQ(memcmp(mem + 0x1000, mem + 0x2000, 12), 0);
}

TEST_F(Blitter, PitchesStepRowsInPixels)
{
    // A 2x3 source with a pitch of 5 pixels into a destination with a pitch of 4.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 2; c++)
            P16(0x1000 + 2 * (r * 5 + c)) = (unsigned short)(0x100 * r + c + 1);
    ZOL_HwBitBlt(0x2000, 4, 2, 3, 0x1000, 5, 0xC, 0, 0, 0);
    for (int r = 0; r < 3; r++) {
        EXPECT_EQ(P16(0x2000 + 2 * (r * 4)), 0x100 * r + 1);
        EXPECT_EQ(P16(0x2000 + 2 * (r * 4 + 1)), 0x100 * r + 2);
        EXPECT_EQ(P16(0x2000 + 2 * (r * 4 + 2)), 0); // between rows: untouched
    }
}

TEST_F(Blitter, TransparentSourcePixelsLeaveTheDestination)
{
    const unsigned short src[4] = {0, 7, 0, 9};
    memcpy(mem + 0x1000, src, 8);
    for (unsigned flag : {0x400u, 0x8000u}) { // any of bits 10..15
        SCOPED_TRACE(flag);
        for (int i = 0; i < 4; i++)
            P16(0x2000 + 2 * i) = 0xEEEE;
        ZOL_HwBitBlt(0x2000, 4, 4, 1, 0x1000, 4, 0xC | flag, 0, 0, 0);
        EXPECT_EQ(P16(0x2000), 0xEEEE);
        EXPECT_EQ(P16(0x2002), 7);
        EXPECT_EQ(P16(0x2004), 0xEEEE);
        EXPECT_EQ(P16(0x2006), 9);
    }
    // Without the flag a source 0 is copied like any other value.
    ZOL_HwBitBlt(0x2000, 4, 4, 1, 0x1000, 4, 0xC, 0, 0, 0);
    EXPECT_EQ(P16(0x2000), 0);

    // 8-bit pixels compare the byte with the transparent colour.
    const unsigned char bytes[3] = {5, 6, 5};
    memcpy(mem + 0x3000, bytes, 3);
    memset(mem + 0x4000, 0x77, 3);
    ZOL_HwBitBlt(0x4000, 3, 3, 1, 0x3000, 3, 0x100 | 0x400 | 0xC, 5, 0, 0);
    EXPECT_EQ(mem[0x4000], 0x77);
    EXPECT_EQ(mem[0x4001], 6);
    EXPECT_EQ(mem[0x4002], 0x77);
}

TEST_F(Blitter, MonochromeSourceExpandsBitsIntoTwoColours)
{
    // 8-bit pixels: most significant bit first; the pitch counts bits.
    mem[0x1000] = 0xB0; // 1011 0000
    mem[0x1001] = 0x80; // next source byte, continues the first row
    mem[0x1002] = 0x40; // row 1 (pitch 16 bits): 0100 0000
    ZOL_HwBitBlt(0x2000, 10, 10, 2, 0x1000, 16, 0x100 | 0x200 | 0xC, 0, 0x21, 0x5E);
    const unsigned char row0[10] = {0x5E, 0x21, 0x5E, 0x5E, 0x21, 0x21, 0x21, 0x21, 0x5E, 0x21};
    const unsigned char row1[10] = {0x21, 0x5E, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21};
    EXPECT_EQ(memcmp(mem + 0x2000, row0, 10), 0);
    EXPECT_EQ(memcmp(mem + 0x200A, row1, 10), 0);

    // Transparency on colour 0: only the set bits are written, through the operation (XOR here).
    memset(mem + 0x3000, 0x0F, 4);
    ZOL_HwBitBlt(0x3000, 4, 4, 1, 0x1000, 8, 0x100 | 0x200 | 0x400 | 0x6, 0x21, 0x21, 0xF0);
    const unsigned char xored[4] = {0xFF, 0x0F, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(mem + 0x3000, xored, 4), 0);

    // 16-bit pixels: the source is read as 16-bit words, least significant bit first.
    P16(0x5000) = 0x0005; // bits 0 and 2 set
    ZOL_HwBitBlt(0x6000, 4, 4, 1, 0x5000, 16, 0x200 | 0xC, 0, 0x1111, 0xABCD);
    EXPECT_EQ(P16(0x6000), 0xABCD);
    EXPECT_EQ(P16(0x6002), 0x1111);
    EXPECT_EQ(P16(0x6004), 0xABCD);
    EXPECT_EQ(P16(0x6006), 0x1111);
}

TEST_F(Blitter, FillClearsExactlyTheFrame)
{
    memset(mem + 0x220000 - 16, 0xAB, 320 * 240 * 2 + 32);
    ZOL_HwBitBlt(0x220000, 320, 320, 240, 0, 0, 0, 0, 0, 0);
    for (unsigned i = 0; i < 320 * 240 * 2; i++)
        ASSERT_EQ(mem[0x220000 + i], 0) << i;
    EXPECT_EQ(mem[0x220000 - 1], 0xAB);
    EXPECT_EQ(mem[0x220000 + 320 * 240 * 2], 0xAB);

    // Width or height 0 does nothing.
    memset(mem + 0x1000, 0xCD, 16);
    ZOL_HwBitBlt(0x1000, 8, 0, 1, 0, 0, 0, 0, 0, 0);
    ZOL_HwBitBlt(0x1000, 8, 8, 0, 0, 0, 0, 0, 0, 0);
    ZOL_HwBitBltRotate(0x1000, 8, 0, 4, 0x2000, 8, 4);
    EXPECT_EQ(mem[0x1000], 0xCD);
}

TEST_F(Blitter, SemiFixIsTheSameBlit)
{
    P16(0x1000) = 0x0F0F;
    P16(0x2000) = 0x00FF;
    P16(0x3000) = 0x00FF;
    ZOL_HwBitBlt(0x2000, 1, 1, 1, 0x1000, 1, 0x8, 0, 0, 0);
    ZOL_HwBitBltSemiFix(0x3000, 1, 1, 1, 0x1000, 1, 0x8, 0, 0, 0);
    EXPECT_EQ(P16(0x2000), 0x000F);
    EXPECT_EQ(P16(0x3000), 0x000F);
}

TEST_F(Blitter, BlitsReachingTheEndOfVideoMemoryAreClipped)
{
    const unsigned end = ZOL_VIDEO_MEM_SIZE;
    // A fill running past the end writes what lies inside and stops.
    ZOL_HwBitBlt(end - 8, 100, 100, 3, 0, 0, 0xF, 0, 0, 0);
    EXPECT_EQ(mem[end - 1], 0xFF);
    EXPECT_EQ(mem[end - 9], 0);
    // A copy whose source lies outside leaves those pixels.
    P16(0x1000) = 0x4321;
    ZOL_HwBitBlt(0x1000, 1, 1, 1, end + 64, 1, 0xC, 0, 0, 0);
    EXPECT_EQ(P16(0x1000), 0x4321);
    // Negative pitches walk upward and may leave memory at the start.
    ZOL_HwBitBlt(0x10, -64, 4, 4, 0x20, -64, 0xC, 0, 0, 0);
    ZOL_HwBitBltRotate(end - 4, 720, 64, 64, end - 2, 720, 5);
    ZOL_HwBitBlt(end - 2, 8, 64, 2, 0, 64, 0x200 | 0x100 | 0xC, 0, 1, 2);
    SUCCEED();
}

// ---- Rotation -------------------------------------------------------------------------------

// Source 3 wide, 2 high:  a b c / d e f. Each pixel's bytes are distinct.
struct RotationCase {
    unsigned mode;
    int rows, cols;
    const char *expect; // letters row by row
};

TEST_F(Blitter, RotationTurnsEveryPixelSize)
{
    const RotationCase cases[] = {
        {0, 2, 3, "abcdef"}, // copy
        {1, 3, 2, "daebfc"}, // quarter turn clockwise: columns read bottom up
        {2, 2, 3, "fedcba"}, // half turn
        {3, 3, 2, "cfbead"}, // quarter turn anticlockwise: last column first, top down
    };
    for (int bpp = 1; bpp <= 3; bpp++) {
        for (const auto &c : cases) {
            unsigned mode = c.mode + (bpp == 1 ? 0 : (bpp == 2 ? 4 : 8));
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            memset(mem + 0x1000, 0, 0x2000);
            const int srcPitch = 5, dstPitch = 7; // pixels
            for (int r = 0; r < 2; r++)
                for (int x = 0; x < 3; x++)
                    for (int k = 0; k < bpp; k++)
                        mem[0x1000 + (r * srcPitch + x) * bpp + k] = (unsigned char)(('a' + r * 3 + x) + 0x20 * k);
            ZOL_HwBitBltRotate(0x2000, dstPitch, 3, 2, 0x1000, srcPitch, mode);
            for (int r = 0; r < c.rows; r++)
                for (int x = 0; x < c.cols; x++)
                    for (int k = 0; k < bpp; k++)
                        EXPECT_EQ(mem[0x2000 + (r * dstPitch + x) * bpp + k],
                                  (unsigned char)(c.expect[r * c.cols + x] + 0x20 * k))
                            << "row " << r << " col " << x << " byte " << k;
            // Nothing written past each output row.
            EXPECT_EQ(mem[0x2000 + c.cols * bpp], 0);
        }
    }
    // Half turn of a 2x1 image [p, q] gives [q, p].
    P16(0x3000) = 0x1111;
    P16(0x3002) = 0x2222;
    ZOL_HwBitBltRotate(0x4000, 2, 2, 1, 0x3000, 2, 6);
    EXPECT_EQ(P16(0x4000), 0x2222);
    EXPECT_EQ(P16(0x4002), 0x1111);
}

TEST_F(Blitter, OverlappingCopiesRunPixelByPixelInOrder)
{
    // Destination one pixel after the source: each pixel reads the one just written.
    memcpy(mem + 0x1000, "abcdef", 6);
    ZOL_HwBitBltRotate(0x1001, 6, 6, 1, 0x1000, 6, 0);
    EXPECT_EQ(memcmp(mem + 0x1000, "aaaaaaa", 7), 0);
    // Destination before the source: an ordinary shift.
    memcpy(mem + 0x2001, "abcdef", 6);
    ZOL_HwBitBltRotate(0x2000, 6, 6, 1, 0x2001, 6, 0);
    EXPECT_EQ(memcmp(mem + 0x2000, "abcdeff", 7), 0);
    // The same holds for raster-operation copies.
    memcpy(mem + 0x3000, "abcdef", 6);
    ZOL_HwBitBlt(0x3001, 6, 6, 1, 0x3000, 6, 0x100 | 0xC, 0, 0, 0);
    EXPECT_EQ(memcmp(mem + 0x3000, "aaaaaaa", 7), 0);
}

} // namespace
