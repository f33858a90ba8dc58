// The light-and-shadow part: its constant tables, background rows, window
// schedule, shadow geometry, screen conversion and caption, and whole frames
// through the coprocessor (run under ThreadSanitizer by make tsan).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "dp_lightShadow.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_coproc_layout.h"
#include "zol_lowLevelWin.h"

namespace {

class LightShadow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZOL_PreCalc_SinCos(0, 0);
    }
};

const double TWO_PI = 6.28318530718;

TEST_F(LightShadow, ConstantTablesFollowTheirFormulas)
{
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(g_ulSqrTbl[i], (unsigned)(float)(std::sqrt(1.0 + (i / 255.0) * (i / 255.0)) * 65536)) << i;
        ASSERT_EQ(g_ucACos[i], (short)std::trunc(std::acos((128 - i) / 128.0) * 255 / TWO_PI)) << i;
        ASSERT_EQ(g_ucASin[i], (short)std::trunc(std::asin((i - 128) / 128.0) * 255 / TWO_PI)) << i;
    }
    EXPECT_EQ(g_ulSqrTbl[0], 65536u);
    EXPECT_EQ(g_ulSqrTbl[255], 92681u); // sqrt(2)
    EXPECT_EQ(g_ucACos[0], 0);
    EXPECT_EQ(g_ucACos[128], 63); // straight up
    EXPECT_EQ(g_ucASin[0], -63);
    // Cast ramps: full at distance 0, fading to dark at the rim.
    EXPECT_EQ(g_dwBigLightCast[0], 255u << 20 | 265u << 10);
    EXPECT_EQ(g_dwSmallLightCast[0], 255u | 150u << 10);
    EXPECT_EQ(g_dwBigLightCast[128], (unsigned)(int)(std::pow(0.5, 0.6) * 255) << 20 |
                                         (unsigned)(int)(std::pow(0.5, 1.5) * 265) << 10);
    EXPECT_EQ(g_dwSmallLightCast[255] & 0x3FF, (unsigned)(int)((float)std::pow(1 / 256.0, (double)0.6f) * 255));

    // Patterns: direction 0 right, 64 up, 128 left, 192 down; distance 255 at
    // the outer radius; nothing inside the inner radius or beyond the rim.
    struct PatCase {
        const unsigned *pat;
        int n, b, c;
    } pats[] = {{g_BigLightPat, 130, 8, 65}, {g_SmallLightPat, 84, 5, 42}};
    for (const PatCase &p : pats) {
        const int m = p.n / 2;
        auto at = [&](int dx, int dy) { return p.pat[(m + dy) * p.n + m + dx]; };
        EXPECT_EQ(at(0, 0), 0u);
        EXPECT_EQ(at(p.b - 1, 0), 0u);
        EXPECT_EQ(at(0, -p.c + 1) & 255, 63u);
        EXPECT_EQ(at(p.c - 1, 0) & 255, 0u);
        EXPECT_EQ(at(-p.c + 1, 0) & 255, 127u);
        EXPECT_EQ(at(0, p.c - 1) & 255, 191u);
        EXPECT_EQ(at(p.c - 1, 0) >> 8, 255u);
        EXPECT_EQ(at(p.b, 0) >> 8, (unsigned)(255.0 * p.c / (p.c - p.b) / p.c));
        EXPECT_EQ(p.pat[0], 0u); // corner: beyond the rim
        for (int a = 0; a < p.n; a++)
            for (int i = 0; i < p.n; i++) {
                const double f = a - m, x = i - m, r = std::hypot(f, x);
                const unsigned w = p.pat[a * p.n + i];
                if (r < p.b || r > p.c)
                    ASSERT_EQ(w, 0u) << a << "," << i;
                else
                    ASSERT_EQ(w >> 8, (unsigned)(std::min<double>(p.c, p.c * (r - p.b + 1) / (p.c - p.b)) * 255 / p.c))
                        << a << "," << i;
            }
    }

    // Light images: the centre worked out by hand from the palettes, nothing
    // in the corners, and row runs that cover every lit pixel.
    EXPECT_EQ(g_ulLight1[96 * 192 + 96], 322u << 20 | 365u << 10 | 316u);
    EXPECT_EQ(g_ulLight1[0], 0u);
    EXPECT_EQ(g_ulLight2[191 * 192 + 191], 0u);
    int lit = 0;
    for (int row = 0; row < 192; row++) {
        ASSERT_GE(g_nLightStart[row], 0);
        ASSERT_LE(g_nLightStart[row] + g_nLightLen[row], 192) << row;
        for (int c = 0; c < 192; c++) {
            const bool inRun = c >= g_nLightStart[row] && c < g_nLightStart[row] + g_nLightLen[row];
            if (!inRun) {
                ASSERT_EQ(g_ulLight1[row * 192 + c], 0u) << row << "," << c;
                ASSERT_EQ(g_ulLight2[row * 192 + c], 0u) << row << "," << c;
            }
            lit += g_ulLight1[row * 192 + c] != 0;
        }
    }
    EXPECT_GT(lit, 15000);
    EXPECT_EQ(g_nLightStart[96] + g_nLightLen[96] / 2, 96); // centred
}

TEST_F(LightShadow, RowColoursAtTheirBoundaries)
{
    struct Case {
        unsigned t;
        int row;
        unsigned want;
    } cases[] = {
        {0, 0, 0},                 // fade in from black
        {500, 7, 63 | 31 << 8},    // half way
        {999, 0, 126 | 62 << 8},   // last fade-in step
        {1000, 0, 0x3F7F},         // plain colour
        {7999, 100, 0x3F7F},       // last plain frame before the bands
        {39000, 3, 0x3F7F},        // t = d - 1000 is not yet the fade out
        {39001, 3, 0x3F7F},        // fade out: k = 999 still rounds to the full colour
        {39999, 3, 1 | 1 << 8},    // last fade-out step
        {40000, 3, 0},             // past the end
        {8000, 0, 126 | 62 << 8},  // bands start hidden under the plain colour
        {12000, 0, 0x5E9E46},      // bands at full strength, row 0
        {12000, 1, 0x5D9C45},      // and row 1
    };
    std::vector<unsigned> rows(288);
    for (const Case &c : cases) {
        LightShadowRowColours(c.t, 40000, 288, rows.data());
        EXPECT_EQ(rows[c.row], c.want) << "t " << c.t << " row " << c.row;
    }
}

TEST_F(LightShadow, WindowScheduleAtItsBoundaries)
{
    struct Case {
        unsigned t;
        int W, x, h;
    } cases[] = {
        {0, 320, 350, 180},    {0, 360, 410, 180},   // starts beyond the right edge
        {2499, 320, 20, 180},  {2500, 320, 20, 180}, {2500, 360, 40, 180}, // slid in
        {9000, 320, 20, 180},  {9555, 320, 20, 124}, // pulse: 180 - 2A at its trough
        {12332, 320, 20, 180}, {12333, 320, 20, 180}, {13333, 320, 20, 0}, // collapsed, still glow
        {13334, 320, 20, 0},   {13833, 320, 20, 90}, {14333, 320, 20, 180}, // reopens in the shadow phase
        {37500, 320, 20, 180}, {40000, 320, -310, 180}, {40000, 360, -330, 180}, // slides out left
    };
    for (const Case &c : cases) {
        int x = -1, h = -1;
        LightShadowWindow(c.t, c.W, &x, &h);
        EXPECT_EQ(x, c.x) << "t " << c.t << " W " << c.W;
        EXPECT_NEAR(h, c.h, c.t == 13833 ? 1 : 0) << "t " << c.t;
    }
}

// A frame with canaries after it; each pixel read back as 0xRRGGBB.
struct Frame {
    int W, H;
    std::vector<unsigned char> px;
    Frame(int w, int h) : W(w), H(h), px(w * h * 3 + 64, 0xA5) {}
    unsigned At(int x, int y) const
    {
        const unsigned char *p = &px[(y * W + x) * 3];
        return p[2] << 16 | p[1] << 8 | p[0];
    }
    bool CanariesIntact() const
    {
        for (size_t i = W * H * 3; i < px.size(); i++)
            if (px[i] != 0xA5)
                return false;
        return true;
    }
};

TEST_F(LightShadow, ScreenConversionHeightZeroNegativeXAndSaturation)
{
    const int W = 320, H = 240;
    const unsigned bg = 0x112233, white = 0xFFFFFF;
    std::vector<unsigned> rows(H, bg);
    std::vector<unsigned> surface(256 * 180);
    for (int r = 0; r < 180; r++)
        for (int c = 0; c < 256; c++)
            surface[r * 256 + c] = (unsigned)c << 1 | (unsigned)r << 11; // red = column, green = row

    // Height 0: a six-row white band (rows 97..102) across the window and its borders.
    Frame f(W, H);
    RenderLightShadowScreen(f.px.data(), W, H, rows.data(), 0xFFFFFFFF, surface.data(), 20, 100, 256, 180, 0);
    EXPECT_EQ(f.At(100, 96), bg);
    for (int y = 97; y <= 102; y++) {
        EXPECT_EQ(f.At(14, y), bg) << y;
        EXPECT_EQ(f.At(15, y), white) << y;
        EXPECT_EQ(f.At(150, y), white) << y;
        EXPECT_EQ(f.At(280, y), white) << y;
        EXPECT_EQ(f.At(281, y), bg) << y;
    }
    EXPECT_EQ(f.At(100, 103), bg);
    EXPECT_TRUE(f.CanariesIntact());

    // Negative x: the surface from column 50 at the left edge, no left
    // border, the right border after the visible 206 columns.
    Frame g(W, H);
    RenderLightShadowScreen(g.px.data(), W, H, rows.data(), 0xFFFFFFFF, surface.data(), -50, 100, 256, 180, 180);
    EXPECT_EQ(g.At(0, 10), 50u << 16);              // surface row 0, column 50
    EXPECT_EQ(g.At(205, 10 + 179), 255u << 16 | 179u << 8); // column 255 (bit 9 saturates red), row 179
    EXPECT_EQ(g.At(206, 50), white);
    EXPECT_EQ(g.At(210, 50), white);
    EXPECT_EQ(g.At(211, 50), bg);
    EXPECT_EQ(g.At(0, 4), bg); // border rows 5..9 above the picture, 190..194 below
    EXPECT_EQ(g.At(0, 5), white);
    EXPECT_EQ(g.At(100, 194), white);
    EXPECT_EQ(g.At(100, 195), bg);
    EXPECT_TRUE(g.CanariesIntact());

    // Half height: every second surface row; saturation of each channel.
    surface[2 * 256 + 0] = 1u << 29 | 1u << 19 | 1u << 9;
    Frame h(360, 288);
    std::vector<unsigned> rows288(288, bg);
    RenderLightShadowScreen(h.px.data(), 360, 288, rows288.data(), 0xFFFFFFFF, surface.data(), 40, 100, 256, 180, 90);
    EXPECT_EQ(h.At(40, 55), 0u);                 // picture from row 100 - 45: surface row 0
    EXPECT_EQ(h.At(40, 56), 0xFFFFFFu);          // surface row 2, every channel saturated
    EXPECT_EQ(h.At(41, 57), 1u << 16 | 4u << 8); // surface row 4, column 1
    EXPECT_EQ(h.At(40, 54), white);              // four border rows at half height
    EXPECT_TRUE(h.CanariesIntact());

    // A window wholly off to the right or left draws only background and
    // whatever border is left on screen, never outside the frame.
    for (int x : {W + 3, W + 400, -256 - 3, -2000}) {
        Frame k(W, H);
        RenderLightShadowScreen(k.px.data(), W, H, rows.data(), 0xFFFFFFFF, surface.data(), x, 100, 256, 180, 180);
        EXPECT_TRUE(k.CanariesIntact()) << x;
        EXPECT_EQ(k.At(W / 2, 100), bg) << x;
    }
}

TEST_F(LightShadow, CaptionsSlideAndKeepTheirTransparentPixels)
{
    const unsigned bg = 0x010203;
    for (unsigned t : {0u, 1000u, 4000u, 7900u, 12000u}) {
        for (int W : {320, 360}) {
            Frame f(W, 240);
            for (int i = 0; i < W * 240; i++) {
                f.px[i * 3] = 3;
                f.px[i * 3 + 1] = 2;
                f.px[i * 3 + 2] = 1;
            }
            RenderLightCaption(f.px.data(), W, 240, t);
            int changed = 0;
            for (int y = 0; y < 240; y++)
                for (int x = 0; x < W; x++) {
                    const unsigned p = f.At(x, y);
                    ASSERT_NE(p, 0xFF00FFu);
                    if (p != bg) {
                        changed++;
                        ASSERT_GE(y, 190);
                    }
                }
            EXPECT_TRUE(f.CanariesIntact());
            if (t == 4000 || t == 12000) {
                EXPECT_GT(changed, 500) << t; // fully in view
            }
            if (t == 0 && W == 320) {
                EXPECT_EQ(changed, 0); // still beyond the right edge
            }
        }
    }
    // A PAL frame only has rows below: a short frame cuts the caption.
    Frame s(320, 200);
    RenderLightCaption(s.px.data(), 320, 200, 4000);
    EXPECT_TRUE(s.CanariesIntact());
}

// Two lights ten pixels apart on a row throw shadows on each other: light 0's
// glow stops at light 2 in the direction of light 2 and nowhere else.
TEST_F(LightShadow, LightsCutEachOthersGlow)
{
    for (int i = 0; i < 6; i++) {
        g_ObjX[i] = 1000 + 200 * i; // far off the surface
        g_ObjY[i] = 0;
    }
    g_ObjX[0] = 0;
    g_ObjX[2] = 30;
    ComputeRayLimitOld();
    EXPECT_EQ(g_LightRayLimit[0][0], 30u * 255 / 65);
    EXPECT_EQ(g_LightRayLimit[0][252], 30u * 255 / 65);
    EXPECT_EQ(g_LightRayLimit[0][8], 255u);
    EXPECT_EQ(g_LightRayLimit[0][128], 255u);
    EXPECT_EQ(g_LightRayLimit[2][127], 30u * 255 / 42);
    EXPECT_EQ(g_LightRayLimit[2][0], 255u);

    std::vector<unsigned> s(256 * 180, 0);
    RenderLightObjects(s.data(), 256, 180);
    // Right of light 2: only light 2's glow; left of light 0: only light 0's.
    EXPECT_EQ(s[90 * 256 + 128 + 40], g_dwSmallLightCast[g_SmallLightPat[42 * 84 + 42 + 10] >> 8]);
    EXPECT_EQ(s[90 * 256 + 128 - 40], g_dwBigLightCast[g_BigLightPat[65 * 130 + 65 - 40] >> 8]);

    // Two lights in one place cut nothing and divide by nothing.
    g_ObjX[2] = 0;
    ComputeRayLimitOld();
    for (int a = 0; a < 256; a++)
        ASSERT_EQ(g_LightRayLimit[0][a], 255u);
}

// Whole frames: the glow pipeline through the coprocessor thread, the first
// shadow frame while the last glow command may still run, a full shadow frame.
class LightShadowCoprocessor : public VideoMemoryTest {
protected:
    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        ZOL_PreCalc_SinCos(0, 0);
        ZOL_DualCoreSetPacing(0, 0);
        ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
        ZOL_DP_LightShadow_Init(0);
        ZOL_DP_LightShadow_Reset();
    }
    void TearDown() override
    {
        ZOL_DualCoreStop();
        ZOL_DualCoreSetPacing(2, 5);
        VideoMemoryTest::TearDown();
    }
    unsigned Pixel(unsigned frame, int x, int y) const
    {
        const unsigned char *p = mem + frame + (y * 320 + x) * 3;
        return p[2] << 16 | p[1] << 8 | p[0];
    }
};

TEST_F(LightShadowCoprocessor, GlowFramesThenShadowFrames)
{
    void *p = nullptr;
    ZOL_GetDualCoreMemPtr(&p);
    unsigned *cp = (unsigned *)p;
    EXPECT_EQ(ZOL_DP_LightShadow_Paint(3000, 40000, 0), 0);
    EXPECT_EQ(g_bLightShadowFirstPaint, 1);
    ZOL_WaitArm940T();
    // A surface is done: this frame shows it and sends the next one.
    ZOL_DP_LightShadow_Paint(3017, 40000, 0);
    unsigned shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    EXPECT_EQ(Pixel(shown, 19, 100), 0xFFFFFFu); // left border
    EXPECT_EQ(Pixel(shown, 5, 100), 0x3F7Fu);    // background
    const unsigned centre = Pixel(shown, 148, 100);
    EXPECT_NE(centre, 0u);
    EXPECT_NE(centre, 0x3F7Fu);
    int caption = 0;
    for (int x = 120; x < 297; x++)
        caption += Pixel(shown, x, 200) != 0x3F7Fu;
    EXPECT_GT(caption, 20);

    // First shadow frame right after a glow command was sent: it waits for
    // the coprocessor, then draws the window at height 0 (rows 97..102).
    ZOL_DP_LightShadow_Paint(13334, 40000, 0);
    shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    EXPECT_NE(Pixel(shown, 150, 96), 0xFFFFFFu);
    for (int y = 97; y <= 102; y++)
        EXPECT_EQ(Pixel(shown, 150, y), 0xFFFFFFu) << y;
    EXPECT_NE(Pixel(shown, 150, 103), 0xFFFFFFu);

    // A full shadow frame: the large light's marker sits on its light.
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    const unsigned char *m = BMP_LIGHTCAP2 + (8 * 17 + 8) * 3;
    EXPECT_EQ(Pixel(shown, 148 + g_ObjX[0], 100 + g_ObjY[0]), (unsigned)(m[2] << 16 | m[1] << 8 | m[0]));
    // The surfaces are left clear for the next frame.
    const unsigned *s0 = (const unsigned *)(mem + ZOL_CP_SURFACE0), *s1 = (const unsigned *)(mem + ZOL_CP_SURFACE1);
    EXPECT_EQ(s0[90 * 256 + 128] | s1[90 * 256 + 128], 0u);
}

// Shadow frames are drawn from the lights alone: the accumulation surfaces
// lie in video memory, which the handheld reaches uncached, and a shadow
// frame with no glow of the second core left to show does not read them.
TEST_F(LightShadowCoprocessor, ShadowFramesDoNotReadTheSurfacesInVideoMemory)
{
    void *p = nullptr;
    ZOL_GetDualCoreMemPtr(&p);
    unsigned *cp = (unsigned *)p;
    const size_t bytes = 320 * 240 * 3;
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    ZOL_DP_LightShadow_Paint(20017, 40000, 0);
    unsigned shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    const std::vector<unsigned char> clean(mem + shown, mem + shown + bytes);

    ZOL_DP_LightShadow_Reset();
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    for (unsigned offset : {ZOL_CP_SURFACE0, ZOL_CP_SURFACE1})
        std::fill_n((unsigned *)(mem + offset), 256 * 180, 0x0FF3FCFFu);
    ZOL_DP_LightShadow_Paint(20017, 40000, 0);
    shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), mem + shown)) << "the frame shows what lay in the surface";
}

// The first shadow frame after the glow shows the lights on what the last
// glow command summed into its surface; after it both surfaces are clear.
TEST_F(LightShadowCoprocessor, FirstShadowFrameAddsToTheLastGlow)
{
    void *p = nullptr;
    ZOL_GetDualCoreMemPtr(&p);
    unsigned *cp = (unsigned *)p;
    const size_t bytes = 320 * 240 * 3;
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    ZOL_DP_LightShadow_Paint(14000, 40000, 0); // the window 135 rows high
    unsigned shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    const std::vector<unsigned char> lightsAlone(mem + shown, mem + shown + bytes);

    ZOL_DP_LightShadow_Reset();
    ZOL_DP_LightShadow_Paint(13300, 40000, 0);
    ZOL_WaitArm940T();
    ZOL_DP_LightShadow_Paint(13317, 40000, 0); // sends the last glow command
    ZOL_DP_LightShadow_Paint(14000, 40000, 0);
    shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    int brighter = 0, elsewhere = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            const unsigned a = Pixel(shown, x, y);
            const unsigned char *b = lightsAlone.data() + (y * 320 + x) * 3;
            if (a != (unsigned)(b[2] << 16 | b[1] << 8 | b[0]))
                (x >= 20 && x < 276 && y >= 33 && y < 168 ? brighter : elsewhere)++;
        }
    EXPECT_GT(brighter, 5000);
    EXPECT_EQ(elsewhere, 0);
    const unsigned *s0 = (const unsigned *)(mem + ZOL_CP_SURFACE0), *s1 = (const unsigned *)(mem + ZOL_CP_SURFACE1);
    EXPECT_EQ(std::count(s0, s0 + 256 * 180, 0u) + std::count(s1, s1 + 256 * 180, 0u), 2 * 256 * 180);
}

// A run that starts inside the shadow phase (a late start, one part alone):
// its first frame sends the second core nothing and equals the same moment
// painted as a later frame.
TEST_F(LightShadowCoprocessor, FirstFrameInTheShadowPhaseHasNoGlow)
{
    void *p = nullptr;
    ZOL_GetDualCoreMemPtr(&p);
    unsigned *cp = (unsigned *)p;
    const size_t bytes = 320 * 240 * 3;
    unsigned sentBefore = 0, sentAfter = 0;
    ZOL_DualCoreGetSendCmdCount(&sentBefore);
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    ZOL_DualCoreGetSendCmdCount(&sentAfter);
    EXPECT_EQ(sentAfter, sentBefore);
    ZOL_WaitArm940T();
    unsigned shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    const std::vector<unsigned char> first(mem + shown, mem + shown + bytes);

    ZOL_DP_LightShadow_Reset();
    ZOL_DP_LightShadow_Paint(19983, 40000, 0);
    ZOL_DP_LightShadow_Paint(20000, 40000, 0);
    shown = cp[ZOL_CP_SURF_SELECT] ? ZOL_RGB_FRAME0 : ZOL_RGB_FRAME1;
    EXPECT_TRUE(std::equal(first.begin(), first.end(), mem + shown)) << "the first frame differs from a later one";
}

// On the virtual clock the glow frames do not depend on how fast the
// coprocessor thread happens to run: two runs capture the same pictures, and
// the glow is there from the first frames on.
TEST(LightShadowFixedClock, GlowFramesAreTheSameInEveryRun)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orv_light_fixed_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::vector<char>> runs[2];
    for (int run = 0; run < 2; run++) {
        const std::string prefix = (dir / ("r" + std::to_string(run))).string();
        RunResult r = RunProgramIn(dir,
                                   "ORVALITH_CLOCK=fixed ORVALITH_MODE=0 ORVALITH_PART=LightShadow ORVALITH_PART_MS=1000 "
                                   "ORVALITH_CAPTURE_EVERY=20 ORVALITH_CAPTURE='" + prefix + "'",
                                   "");
        ASSERT_EQ(r.status, 0) << r.out;
        for (int n = 1; n <= 3; n++) {
            char name[32];
            snprintf(name, sizeof name, "_%06d.bmp", n);
            std::ifstream f(prefix + name, std::ios::binary);
            ASSERT_TRUE(f) << prefix + name;
            runs[run].emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0][0], runs[0][1]) << "the glow moves";
    fs::remove_all(dir);
}


// The mechanism behind it: on the virtual clock the end of a frame waits
// until the second core has carried out every command it was given.
TEST(LightShadowFixedClock, FrameEndWaitsForTheSecondCore)
{
    unsigned *cp = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartSecondCoreOnTheVirtualClock(&cp));
    for (int i = 0; i < 200; i++)
        ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
    ZOL_WaitVSync();
    unsigned sent = 0, processed = 0;
    ZOL_DualCoreGetSendCmdCount(&sent);
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    EXPECT_EQ(sent, 200u);
    EXPECT_EQ(processed, 200u);
    ZOL_DualCoreStop();
    ZOL_FreeLowLevelAPI(0);
}

} // namespace
