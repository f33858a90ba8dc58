// Software blitter: raster operations, pixel sizes, transparency, one-bit
// sources, rotation, and blits that reach the end of video memory.
#include <gtest/gtest.h>

#include "test_support.h"

#include <chrono>
#include <climits>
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


// Pixels at odd offsets (16-bit pixels straddling two words) go through the
// same operations as aligned ones, for every raster operation.
TEST_F(Blitter, SixteenBitPixelsAtOddOffsets)
{
    auto rd = [&](unsigned off) { return (unsigned)(mem[off] | mem[off + 1] << 8); };
    for (unsigned op = 0; op < 16; op++) {
        for (unsigned transparent : {0u, 0x400u}) {
            SCOPED_TRACE(testing::Message() << "op " << op << " transparency " << transparent);
            for (int i = 0; i < 7; i++) {
                mem[0x1001 + 2 * i] = (unsigned char)(0x31 * i + 1);
                mem[0x1002 + 2 * i] = (unsigned char)(0xC0 ^ (i * 3));
                mem[0x3003 + 2 * i] = (unsigned char)(0x5A + i);
                mem[0x3004 + 2 * i] = (unsigned char)(0x96 - i);
            }
            const unsigned key = rd(0x1001 + 2 * 3);
            std::vector<unsigned> before(7);
            for (int i = 0; i < 7; i++)
                before[i] = rd(0x3003 + 2 * i);
            ZOL_HwBitBlt(0x3003, 7, 7, 1, 0x1001, 7, op | transparent, (unsigned short)key, 0, 0);
            for (int i = 0; i < 7; i++) {
                unsigned s = rd(0x1001 + 2 * i);
                unsigned want = (transparent && s == key) ? before[i] : kNamedOps[op](s, before[i]) & 0xFFFF;
                EXPECT_EQ(rd(0x3003 + 2 * i), want) << i;
            }
        }
    }
    // One-bit source into 16-bit pixels at an odd destination.
    mem[0x5000] = 0x05;
    ZOL_HwBitBlt(0x6001, 4, 4, 1, 0x5000, 16, 0x200 | 0xC, 0, 0x1111, 0xABCD);
    EXPECT_EQ(rd(0x6001), 0xABCDu);
    EXPECT_EQ(rd(0x6003), 0x1111u);
    EXPECT_EQ(rd(0x6005), 0xABCDu);
}

// Model of a blit pixel by pixel: pixels whose bytes do not all lie in video
// memory are skipped. The blitter clips whole rows first; both must agree.
void ModelBlit(std::vector<unsigned char> &m, long long dst, long long dp, int w, int h, long long src, long long sp,
               unsigned flags, unsigned key, unsigned c0, unsigned c1)
{
    const long long size = (long long)m.size();
    const bool bytes = flags & 0x100, mono = flags & 0x200, tr = (flags & 0xFC00) != 0;
    const long long b = bytes ? 1 : 2;
    auto in = [&](long long off, long long n) { return off >= 0 && off + n <= size; };
    for (long long r = 0; r < h; r++)
        for (long long i = 0; i < w; i++) {
            long long d = dst + (r * dp + i) * b;
            unsigned s;
            if (mono) {
                long long bit = r * sp + i;
                if (bytes) {
                    long long a = src * 8 + bit;
                    if (!in(a >> 3, 1))
                        continue;
                    s = (m[a >> 3] >> (7 - (a & 7))) & 1;
                } else {
                    long long so = src + (bit >> 4) * 2;
                    if (!in(so, 2))
                        continue;
                    s = ((m[so] | m[so + 1] << 8) >> (bit & 15)) & 1;
                }
                s = (s ? c1 : c0) & (bytes ? 0xFF : 0xFFFF);
            } else {
                // Operations that ignore the source (0, NOT D, D, all set) read none without transparency.
                const unsigned op = flags & 15;
                const bool ignores = !tr && (op == 0 || op == 5 || op == 10 || op == 15);
                long long so = src + (r * sp + i) * b;
                if (ignores)
                    so = 0;
                else if (!in(so, b))
                    continue;
                s = bytes ? m[so] : (unsigned)(m[so] | m[so + 1] << 8);
            }
            if (!in(d, b) || (tr && s == (bytes ? key & 0xFF : key)))
                continue;
            unsigned dv = bytes ? m[d] : (unsigned)(m[d] | m[d + 1] << 8);
            unsigned v = kNamedOps[flags & 15](s, dv);
            m[d] = (unsigned char)v;
            if (!bytes)
                m[d + 1] = (unsigned char)(v >> 8);
        }
}

TEST_F(Blitter, ClippedBlitsMatchThePixelByPixelModel)
{
    const long long end = ZOL_VIDEO_MEM_SIZE;
    srand(7);
    for (int k = 0; k < 400; k++) {
        // Offsets within a few hundred bytes of either end, pitches of either sign.
        auto near = [&] { return rand() % 2 ? (long long)(rand() % 600) : end - 600 + rand() % 900; };
        long long dst = near(), src = near();
        int w = 1 + rand() % 70, h = 1 + rand() % 9;
        int dp = rand() % 161 - 80, sp = rand() % 161 - 80;
        unsigned flags = (unsigned)(rand() % 16) | (rand() % 2 ? 0x100u : 0u) | (rand() % 3 == 0 ? 0x200u : 0u) |
                         (rand() % 2 ? 0x400u : 0u);
        unsigned key = (unsigned)rand() & 0xFFFF, c0 = (unsigned)rand() & 0xFFFF, c1 = (unsigned)rand() & 0xFFFF;
        SCOPED_TRACE(testing::Message() << "case " << k << " dst " << dst << " src " << src << " flags " << flags);
        for (long long i = 0; i < 2048; i++) {
            mem[i] = (unsigned char)(i * 7 + k);
            mem[end - 2048 + i] = (unsigned char)(i * 13 + k);
        }
        // The model works on a copy of both ends, glued into one small memory of the same addresses.
        std::vector<unsigned char> model(end);
        memcpy(model.data(), mem, 2048);
        memcpy(model.data() + end - 2048, mem + end - 2048, 2048);
        ModelBlit(model, dst, dp, w, h, src, sp, flags, key, c0, c1);
        ZOL_HwBitBlt((unsigned)dst, dp, (unsigned short)w, (unsigned short)h, (unsigned)src, sp, flags,
                     (unsigned short)key, (unsigned short)c0, (unsigned short)c1);
        ASSERT_EQ(memcmp(model.data(), mem, 2048), 0);
        ASSERT_EQ(memcmp(model.data() + end - 2048, mem + end - 2048, 2048), 0);
    }
}

// Blits whose rows lie outside video memory cost nothing: the largest sizes
// with nothing to draw return at once, and whatever does lie inside is drawn.
TEST_F(Blitter, HugeBlitsOutsideVideoMemoryReturnAtOnce)
{
    const unsigned end = ZOL_VIDEO_MEM_SIZE;
    auto t0 = std::chrono::steady_clock::now();
    ZOL_HwBitBlt(end, 65535, 65535, 65535, 0, 65535, 0xC, 0, 0, 0);           // destination past the end
    ZOL_HwBitBlt(0x1000, 65535, 65535, 65535, end + 16, 65535, 0x6, 0, 0, 0); // source past the end
    ZOL_HwBitBlt(0x1000, 65535, 65535, 65535, end, 65535, 0x200 | 0xC, 0, 1, 2);
    ZOL_HwBitBltRotate(end, 65535, 65535, 65535, 0, 65535, 5);
    ZOL_HwBitBltRotate(0x1000, 65535, 65535, 65535, end, 65535, 1);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 0.5);
    for (unsigned i = 0x1000; i < 0x21000; i++)
        ASSERT_EQ(mem[i], 0) << i; // every source lay outside: nothing drawn
    // A fill of 65535 rows whose pitch (4 MB) leaves memory after two rows draws those two rows.
    ZOL_HwBitBlt(0x10, 2 * 1024 * 1024, 4, 65535, 0, 0, 0xF, 0, 0, 0);
    EXPECT_EQ(mem[0x10], 0xFF);
    EXPECT_EQ(mem[0x17], 0xFF);
    EXPECT_EQ(mem[0x18], 0x00);
    EXPECT_EQ(mem[0x400010], 0xFF);
    // Found by fuzzing (slow inputs): one-bit sources expanded over four
    // million pixels inside memory, 8- and 16-bit, cost what a copy of them does.
    t0 = std::chrono::steady_clock::now();
    ZOL_HwBitBlt(3801616, -1105, 64995, 63, 2301, 502, 0x202, 0, 0, 0);
    ZOL_HwBitBlt(0, -81, 65529, 63, 71, 1008, 0x2326, 0, 0, 0);
    ZOL_HwBitBlt(756, 1129, 32767, 127, 4095, 34, 0x1202, 0, 0, 0);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 2.0);
    // Found by fuzzing: a quarter turn whose source column starts (at the
    // bottom row) far before video memory and climbs back into it; only the
    // last pixel of the row lies inside.
    P16(0x2000) = 0xBEEF;
    ZOL_HwBitBltRotate(0x1000, 4, 1, 65535, 0x2000, INT_MIN, 5);
    EXPECT_EQ(P16(0x1000 + 2 * 65534), 0xBEEF);
    EXPECT_EQ(P16(0x1000 + 2 * 65533), 0);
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
