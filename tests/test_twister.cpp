// The twister: where the bar's faces lie on both screen widths, the shading
// of narrow faces, the triangle filler and the credits' timing in a real frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dp_twister.h"
#include "dp_voxel.h"
#include "test_support.h"

namespace {

const unsigned short MARK = 0x1234;

// The bar drawn over a marked frame with white faces: the leftmost and
// rightmost changed column over many frames.
void BarExtent(unsigned mode, int &left, int &right)
{
    OSTREL_DP_Voxel_Init(mode);
    OSTREL_DP_Twister_Init(mode);
    std::fill(twisterMap, twisterMap + 128 * 128, 0xFFFFFFFFu);
    const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;
    std::vector<unsigned short> f(W * H);
    left = W, right = -1;
    for (unsigned t = 0; t < 20000; t += 97) {
        std::fill(f.begin(), f.end(), MARK);
        twister(W == 320 ? f.data() : f.data() + 24, t);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (f[y * W + x] != MARK) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
    }
}

TEST(Twister, FacesStartAfterTheQuarterWidthAndNeverReachTheRightEdge)
{
    struct Case {
        unsigned mode;
        int left, right;
    } cases[] = {{0, 176, 302}, {26, 210, 336}};
    for (const Case &c : cases) {
        int left, right;
        BarExtent(c.mode, left, right);
        EXPECT_EQ(left, c.left) << "mode " << c.mode;
        EXPECT_EQ(right, c.right) << "mode " << c.mode;
    }
}

// All four faces forced to one width: 0 draws nothing, 63 keeps 31/32 of
// each texel, 64 shows it as it is. The last face drawn shows the handheld.
TEST(Twister, NarrowFacesAreDarkerAndEmptyOnesSkipped)
{
    OSTREL_DP_Voxel_Init(0);
    OSTREL_DP_Twister_Init(0);
    std::fill(twisterMap, twisterMap + 128 * 128, 0x0000FFFFu);
    struct Case {
        int half;  // costab value; sintab is 0
        int count; // face width in pixels
        unsigned short pixel;
    } cases[] = {{0, 0, MARK}, {126, 63, 0xF7BE}, {128, 64, 0xFFFF}};
    for (const Case &c : cases) {
        std::fill(sintab, sintab + 256, 0);
        std::fill(costab, costab + 256, c.half);
        std::vector<unsigned short> f(320 * 240, MARK);
        twister(f.data(), 5000);
        for (int y = 0; y < 240; y += 17) {
            for (int x = 0; x < 320; x++) {
                const bool inFace = x >= 176 && x < 176 + c.count;
                ASSERT_EQ(f[y * 320 + x], inFace ? c.pixel : MARK) << "count " << c.count << " at " << x << "," << y;
            }
        }
    }
    OSTREL_DP_Twister_Init(0);
}

// Any vertex order gives the same rows; the lowest row is left out and rows
// far outside the frame are clipped.
TEST(Twister, TriangleFillerIgnoresVertexOrderAndClips)
{
    OSTREL_DP_Voxel_Init(0);
    OSTREL_DP_Twister_Init(0);
    const int v[3][2] = {{40, 20}, {-500, 600}, {700, 150}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<unsigned short> first;
    for (const auto &o : orders) {
        std::vector<unsigned short> guarded(320 * 260, MARK);
        unsigned short *f = guarded.data() + 320 * 10;
        fillTriangle2(f, v[o[0]][0], v[o[0]][1], v[o[1]][0], v[o[1]][1], v[o[2]][0], v[o[2]][1], 0x5555);
        for (int i = 0; i < 320 * 10; i++) {
            ASSERT_EQ(guarded[i], MARK);
            ASSERT_EQ(guarded[320 * 250 + i], MARK);
        }
        std::vector<unsigned short> frame(f, f + 320 * 240);
        if (first.empty())
            first = frame;
        EXPECT_EQ(frame, first);
    }
    // Nothing above the apex; the apex row holds one point, the rows below get wider.
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(first[19 * 320 + x], MARK);
    EXPECT_EQ(std::count(first.begin() + 20 * 320, first.begin() + 21 * 320, 0x5555), 1);
    EXPECT_GT(std::count(first.begin() + 100 * 320, first.begin() + 101 * 320, 0x5555), 100);

    std::vector<unsigned short> f(320 * 240, MARK);
    fillTriangle2(f.data(), 10, 10, 50, 10, 10, 50, 0x5555);
    EXPECT_EQ(f[49 * 320 + 10], 0x5555);
    EXPECT_EQ(f[50 * 320 + 10], MARK);
}

class TwisterPaint : public VideoMemoryTest {};

// The first line (made of solid blocks here) touches the bottom row at 4530 ms, not before.
TEST_F(TwisterPaint, FirstCreditLineReachesTheBottomAt4530)
{
    OSTREL_DP_Voxel_Init(0);
    OSTREL_DP_Twister_Init(0);
    unsigned char saved[37];
    std::memcpy(saved, creditText, sizeof saved);
    std::memset(creditText, 95, sizeof saved);
    unsigned offsets[2];
    int white[2];
    const unsigned times[2] = {4529, 4530};
    for (int i = 0; i < 2; i++) {
        OSTREL_DP_Twister_Paint(times[i], 67000, 0);
        offsets[i] = g_ulRGBVideoMemOffset;
        const unsigned short *f = (const unsigned short *)(mem + offsets[i]);
        white[i] = (int)std::count(f + 239 * 320 + 4, f + 239 * 320 + 176, 0xFFFF);
    }
    std::memcpy(creditText, saved, sizeof saved);
    EXPECT_EQ(white[0], 0);
    EXPECT_EQ(white[1], 172);
    EXPECT_NE(offsets[0], offsets[1]);
    EXPECT_TRUE(offsets[0] == 0x220000 || offsets[0] == 0x26C000);
    EXPECT_TRUE(offsets[1] == 0x220000 || offsets[1] == 0x26C000);
}

} // namespace
