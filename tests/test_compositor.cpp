// The software compositor, scene by scene from small fixtures: the RGB layer
// in every depth and its regions, colour key, alpha and scanlines; YUV planes
// with their scalers, mirror, flip and priority; picture controls; OSD and
// SPU order; the cursor; gamma; and presentation into the window.
#include <gtest/gtest.h>

#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform_headless.h"
#include "zol_lowLevelWin.h"

namespace {

struct BGR {
    int b, g, r;
    bool operator==(const BGR &o) const { return b == o.b && g == o.g && r == o.r; }
};

std::ostream &operator<<(std::ostream &os, const BGR &p) { return os << "(b" << p.b << " g" << p.g << " r" << p.r << ")"; }

BGR From565(unsigned p) { return {(int)(p & 31) << 3, (int)((p >> 5) & 63) << 2, (int)((p >> 11) & 31) << 3}; }
BGR Grey(int v) { return {v, v, v}; }
BGR Half(BGR p) { return {p.b >> 1, p.g >> 1, p.r >> 1}; }

const unsigned kFrame = 0x220000;

class Compositor : public VideoMemoryTest {
protected:
    int w = 0, h = 0;

    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        Mode(0, 16);
    }

    void Mode(unsigned code, int depth)
    {
        ZOL_SetDisplayMode(code, depth);
        ZOL_WinOutputSize(&w, &h);
        ZOL_SetRGBStartAddress(kFrame);
        ZOL_SetOSDPlane(0, 0, 0);
        ZOL_SetSPUPlane(0, 0, 0, 0, 0);
        ZOL_SetTvInterlace(1);
        ZOL_EnableGamma(0);
        ZOL_SetYUVVideoPlanePriority(1);
        ZOL_SetYUVBrightness(0);
        ZOL_SetYUVContrast(0);
        for (unsigned q = 0; q < 4; q++)
            ZOL_SetYUVSaturationAndHUE(q, 128, 0);
    }
    // Saturation 130 gives factors 64 and 0: chroma passes unchanged.
    void IdentityHue()
    {
        for (unsigned q = 0; q < 4; q++)
            ZOL_SetYUVSaturationAndHUE(q, 130, 0);
    }
    void Compose() { ZOL_LowLevelAPI_SoftRender_Compose(); }
    BGR At(int x, int y) const
    {
        const unsigned char *o = (const unsigned char *)g_Screen->pixels + (y * w + x) * 3;
        return {o[0], o[1], o[2]};
    }
    void Pixel16(int x, int y, unsigned p, int sizeX = 320)
    {
        mem[kFrame + (y * sizeX + x) * 2] = (unsigned char)p;
        mem[kFrame + (y * sizeX + x) * 2 + 1] = (unsigned char)(p >> 8);
    }
    void Fill16(unsigned p, int sizeX, int sizeY)
    {
        for (int y = 0; y < sizeY; y++)
            for (int x = 0; x < sizeX; x++)
                Pixel16(x, y, p, sizeX);
    }
    void RegionsOff()
    {
        for (int r = 1; r <= 5; r++)
            ZOL_SetRGBRegionOperation(r, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // A YUV plane of one colour: source 0x400000, 2 pixels wide, step 0 so every pixel reads pair 0.
    void UniformPlane(int plane, int y, int u, int v, int x1, int y1, int x2, int y2, unsigned src = 0x400000)
    {
        mem[src] = (unsigned char)y;
        mem[src + 1] = (unsigned char)u;
        mem[src + 2] = (unsigned char)y;
        mem[src + 3] = (unsigned char)v;
        ZOL_SetYUVVideoPlane(plane, 1, (unsigned short)x1, (unsigned short)y1, (unsigned short)x2,
                             (unsigned short)y2, (unsigned short)y2, 0, src, 0, 0, src, 0, 0);
        ZOL_SetYUVVideoPlaneScaler(plane, 1, 0, 0);
        ZOL_SetYUVVideoPlaneScaler(plane, 0, 0, 0);
    }
};

unsigned Pattern(int x, int y) { return (unsigned)(x * 37 + y * 1009 + (x ^ y) * 5) & 0xFFFF; }

// ---- RGB layer -------------------------------------------------------------------------------------

TEST_F(Compositor, Region5AloneShowsTheImageScaledToTheOutput)
{
    struct Case {
        unsigned code;
        int sizeX, sizeY;
    };
    // The program's three modes, plus two whose scale is neither 1:1 nor 1:2.
    for (const Case &c : {Case{0, 320, 240}, Case{12, 360, 240}, Case{26, 360, 288}, Case{8, 584, 480},
                          Case{2, 160, 120}}) {
        SCOPED_TRACE(c.code);
        Mode(c.code, 16);
        for (int y = 0; y < c.sizeY; y++)
            for (int x = 0; x < c.sizeX; x++)
                Pixel16(x, y, Pattern(x, y), c.sizeX);
        // Layers below are hidden by the opaque full-screen region.
        UniformPlane(1, 235, 50, 60, 0, 0, 719, 288);
        Compose();
        int bad = 0;
        for (int d = 0; d < h && bad < 5; d++)
            for (int j = 0; j < w && bad < 5; j++) {
                BGR want = From565(Pattern(j * c.sizeX / w, d * c.sizeY / h));
                if (!(At(j, d) == want)) {
                    ADD_FAILURE() << "pixel " << j << "," << d << " is " << At(j, d) << " not " << want;
                    bad++;
                }
                if (!g_ucByteWriteOnPlane[d * w + j]) {
                    ADD_FAILURE() << "pixel " << j << "," << d << " not marked";
                    bad++;
                }
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(Compositor, PanelFrameIsPresentedInTheWindowOpening)
{
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            Pixel16(x, y, Pattern(x, y));
    ZOL_LowLevelAPI_SoftRender();
    const unsigned char *win = (const unsigned char *)g_Screen->pixels;
    for (int y : {0, 17, 239})
        for (int x : {0, 160, 319}) {
            const unsigned char *p = win + (45 + y) * 1980 + (169 + x) * 3;
            EXPECT_EQ((BGR{p[0], p[1], p[2]}), From565(Pattern(x, y))) << x << "," << y;
        }
}

// The row conversion's instruction level (0 plain/SSE2, 1 SSSE3, 2 AVX2), limited for a test.

int ProcessorLevel()
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 2 : (__builtin_cpu_supports("ssse3") ? 1 : 0);
#else
    return 0;
#endif
}

// Every 16-bit value, shown 1:1 (panel) and doubled (NTSC), comes out the
// same through each row conversion the processor runs; levels above it are refused.
TEST_F(Compositor, SixteenBitRowsAreAlikeAtEveryInstructionLevel)
{
    const int best = ZOL_WinComposeSimdLevel(-1);
    ASSERT_EQ(best, ProcessorLevel());
    EXPECT_EQ(ZOL_WinComposeSimdLevel(best + 1), best);
    struct Restore {
        int level;
        ~Restore() { ZOL_WinComposeSimdLevel(level); }
    } restore{best};
    struct Case {
        unsigned code;
        int sizeX, sizeY;
        unsigned start; // an address not on a 16-byte boundary in the second case
    };
    for (const Case &c : {Case{0, 320, 240, kFrame}, Case{12, 360, 240, kFrame + 4}})
        for (int level = 0; level <= best; level++) {
            SCOPED_TRACE(testing::Message() << "mode " << c.code << " level " << level);
            ASSERT_EQ(ZOL_WinComposeSimdLevel(level), level);
            Mode(c.code, 16);
            ZOL_SetRGBStartAddress(c.start);
            for (int i = 0; i < c.sizeX * c.sizeY; i++) {
                mem[c.start + 2 * i] = (unsigned char)i;
                mem[c.start + 2 * i + 1] = (unsigned char)(i >> 8);
            }
            memset(g_Screen->pixels, 0x55, (size_t)w * h * 3);
            Compose();
            int bad = 0;
            for (int d = 0; d < h && bad < 5; d++)
                for (int j = 0; j < w && bad < 5; j++) {
                    int i = (d * c.sizeY / h) * c.sizeX + j * c.sizeX / w;
                    BGR want = From565((unsigned)i & 0xFFFF);
                    if (!(At(j, d) == want)) {
                        ADD_FAILURE() << "pixel " << j << "," << d << " is " << At(j, d) << " not " << want;
                        bad++;
                    }
                }
            EXPECT_EQ(bad, 0);
        }
}

// Palette and true-colour rows through their direct paths (1:1 on the panel,
// doubled in TV modes), at every instruction level, and through the general
// path (a size that is neither), all against the definition pixel by pixel.
TEST_F(Compositor, PaletteAndTrueColourRowsMatchTheDefinition)
{
    const int best = ZOL_WinComposeSimdLevel(-1);
    struct Restore {
        int level;
        ~Restore() { ZOL_WinComposeSimdLevel(level); }
    } restore{best};
    unsigned pal[256];
    for (unsigned i = 0; i < 256; i++)
        pal[i] = (i * 0x9E3779B1u) & 0xFFFFFF;
    ZOL_SetPalette(0, pal, 256);
    struct Case {
        unsigned code;
        int sizeX, sizeY; // 0: the mode's own size
    };
    for (int depth : {8, 24})
        for (const Case &c : {Case{0, 0, 0}, Case{12, 0, 0}, Case{26, 0, 0}, Case{12, 301, 200}})
            for (int level = 0; level <= best; level++) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " mode " << c.code << " size " << c.sizeX
                                                << " level " << level);
                ZOL_WinComposeSimdLevel(level);
                Mode(c.code, depth);
                ZOL_SetRGBStartAddress(kFrame + 4);
                if (c.sizeX) {
                    g_nScreenSizeX = c.sizeX;
                    g_nScreenSizeY = c.sizeY;
                }
                const int sx = g_nScreenSizeX, sy = g_nScreenSizeY, bpp = depth / 8;
                for (int i = 0; i < sx * sy * bpp; i++)
                    mem[kFrame + 4 + i] = (unsigned char)(i * 131 + (i >> 9));
                memset(g_Screen->pixels, 0x55, (size_t)w * h * 3);
                Compose();
                int bad = 0;
                for (int d = 0; d < h && bad < 5; d++)
                    for (int j = 0; j < w && bad < 5; j++) {
                        const int i = (d * sy / h) * sx + j * sx / w;
                        const unsigned char *p = mem + kFrame + 4 + i * bpp;
                        const unsigned e = depth == 8 ? pal[p[0]] : (p[2] << 16 | p[1] << 8 | p[0]);
                        const BGR want = {(int)(e & 255), (int)(e >> 8 & 255), (int)(e >> 16)};
                        if (!(At(j, d) == want)) {
                            ADD_FAILURE() << "pixel " << j << "," << d << " is " << At(j, d) << " not " << want;
                            bad++;
                        }
                    }
                EXPECT_EQ(bad, 0);
            }
}

TEST_F(Compositor, PaletteAndTrueColourDepths)
{
    const unsigned pal[3] = {0x00102030, 0x00A0B0C0, 0x00FF0001};
    ZOL_SetPalette(0, pal, 3);
    // 8 bits: one palette index per byte.
    Mode(0, 8);
    mem[kFrame] = 1;
    mem[kFrame + 1] = 2;
    mem[kFrame + 320] = 0;
    Compose();
    EXPECT_EQ(At(0, 0), (BGR{0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(At(1, 0), (BGR{0x01, 0x00, 0xFF}));
    EXPECT_EQ(At(0, 1), (BGR{0x30, 0x20, 0x10}));
    // 4 bits: the even pixel in the low nibble.
    Mode(0, 4);
    mem[kFrame] = 0x21;
    mem[kFrame + 160] = 0x02; // row 1 starts 160 bytes on
    Compose();
    EXPECT_EQ(At(0, 0), (BGR{0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(At(1, 0), (BGR{0x01, 0x00, 0xFF}));
    EXPECT_EQ(At(0, 1), (BGR{0x01, 0x00, 0xFF}));
    EXPECT_EQ(At(1, 1), (BGR{0x30, 0x20, 0x10}));
    // 24 bits: blue, green, red bytes.
    Mode(0, 24);
    mem[kFrame + 3] = 9;
    mem[kFrame + 4] = 8;
    mem[kFrame + 5] = 7;
    Compose();
    EXPECT_EQ(At(1, 0), (BGR{9, 8, 7}));

    // In TV modes each source pixel covers two columns and two lines.
    Mode(12, 24);
    Compose();
    for (int j : {2, 3})
        for (int d : {0, 1})
            EXPECT_EQ(At(j, d), (BGR{9, 8, 7})) << j << "," << d;
    EXPECT_EQ(At(4, 0), Grey(0));
    Mode(12, 8);
    mem[kFrame + 359] = 1; // last pixel of row 0
    mem[kFrame + 360] = 2; // first pixel of row 1
    Compose();
    EXPECT_EQ(At(719, 1), (BGR{0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(At(0, 2), (BGR{0x01, 0x00, 0xFF}));
    EXPECT_EQ(At(1, 3), (BGR{0x01, 0x00, 0xFF}));
}

TEST_F(Compositor, HolesShowTheConvertedLayersBelow)
{
    Fill16(0xF800, 320, 240);
    ZOL_SetRGBRegionOperation(1, 1, 0, 0, 0, 10, 5, 19, 9); // hole
    UniformPlane(1, 235, 128, 128, 0, 0, 14, 240);           // white plane on the left
    Compose();
    EXPECT_EQ(At(9, 5), From565(0xF800));
    EXPECT_EQ(At(10, 5), Grey(254)); // the plane through the hole
    EXPECT_EQ(At(19, 9), Grey(0));   // nothing below: black
    EXPECT_EQ(At(20, 9), From565(0xF800));
    EXPECT_EQ(At(12, 10), From565(0xF800));

    // Region 5 off: the RGB layer shows only where region 1..4 show it.
    ZOL_SetRGBRegionOperation(5, 0, 1, 0, 0, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(1, 1, 1, 0, 0, 10, 5, 19, 9);
    Compose();
    EXPECT_EQ(At(12, 6), From565(0xF800));
    EXPECT_EQ(At(5, 6), Grey(254));
    EXPECT_EQ(At(100, 100), Grey(0));
}

TEST_F(Compositor, ColourKeyIsTransparentOnlyOverWrittenPixels)
{
    IdentityHue();
    RegionsOff();
    ZOL_SetRGBRegionOperation(1, 1, 1, 1, 15, 0, 0, 7, 0); // keyed, otherwise opaque
    for (int x = 0; x < 8; x++)
        Pixel16(x, 0, 0xF800); // red 248
    Pixel16(2, 0, 0x001F);     // blue: not the key
    UniformPlane(1, 235, 128, 128, 0, 0, 3, 1);
    // The key is compared as blue << 16 | green << 8 | red, masked to 0xF8FCF8 in 16 bits.
    ZOL_SetRGBRegionColorKey(0x0000FF);
    Compose();
    for (int x : {0, 1, 3})
        EXPECT_EQ(At(x, 0), Grey(254)) << x; // keyed over the plane: the plane shows
    EXPECT_EQ(At(2, 0), From565(0x001F));
    for (int x : {4, 7})
        EXPECT_EQ(At(x, 0), From565(0xF800)) << x; // keyed over nothing: the key colour shows

    // 8 bits: the key is not masked.
    Mode(0, 8);
    IdentityHue();
    RegionsOff();
    ZOL_SetRGBRegionOperation(1, 1, 1, 1, 15, 0, 0, 7, 0);
    UniformPlane(1, 235, 128, 128, 0, 0, 7, 1);
    const unsigned pal[2] = {0xFF0000, 0xF80000};
    ZOL_SetPalette(0, pal, 2);
    mem[kFrame] = 0;
    mem[kFrame + 1] = 1;
    ZOL_SetRGBRegionColorKey(0x0000FF);
    Compose();
    EXPECT_EQ(At(0, 0), Grey(254));
    EXPECT_EQ(At(1, 0), (BGR{0, 0, 0xF8}));
}

TEST_F(Compositor, RegionAlphaBlendsAndRegionOneDecidesLast)
{
    RegionsOff();
    Fill16(0x001F, 320, 240); // blue 248
    UniformPlane(1, 235, 128, 128, 0, 0, 7, 240);
    ZOL_SetRGBRegionOperation(2, 1, 1, 2, 0, 0, 0, 9, 0);  // alpha 0 on columns 0..9
    ZOL_SetRGBRegionOperation(1, 1, 1, 2, 5, 0, 0, 3, 0);  // alpha 5 on columns 0..3, over region 2
    Compose();
    BGR blend = {(5 * 248 + 10 * 254) / 15, (10 * 254) / 15, (10 * 254) / 15};
    EXPECT_EQ(At(0, 0), blend);
    EXPECT_EQ(At(3, 0), blend);
    EXPECT_EQ(At(4, 0), Grey(254));          // alpha 0 over the plane: left as it is
    EXPECT_EQ(At(8, 0), From565(0x001F));    // alpha 0 over nothing: written as it is
    EXPECT_EQ(At(12, 0), Grey(0));           // outside every region

    // A region of mode 0 keeps the mode and alpha decided beneath it (region 5 here).
    ZOL_SetRGBRegionOperation(5, 1, 1, 2, 10, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(2, 0, 0, 0, 0, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(1, 1, 1, 0, 3, 0, 0, 3, 0);
    Compose();
    BGR blend10 = {(10 * 248 + 5 * 254) / 15, (5 * 254) / 15, (5 * 254) / 15};
    EXPECT_EQ(At(2, 0), blend10);
    EXPECT_EQ(At(6, 0), blend10);
}

TEST_F(Compositor, TVRegionRowsAreDoubledColumnsAreNot)
{
    Mode(12, 16);
    Fill16(0xF800, 360, 240);
    ZOL_SetRGBRegionOperation(1, 1, 0, 0, 0, 10, 1, 19, 2); // hole: rows 2 x 1 .. 2 x 2
    Compose();
    for (int d = 0; d < 7; d++) {
        bool hole = d >= 2 && d <= 4;
        EXPECT_EQ(At(10, d), hole ? Grey(0) : From565(0xF800)) << d;
        EXPECT_EQ(At(9, d), From565(0xF800)) << d;
        EXPECT_EQ(At(20, d), From565(0xF800)) << d;
    }
}

TEST_F(Compositor, NonInterlacedTVShowsHalfBrightScanlines)
{
    Mode(12, 16);
    ZOL_SetTvInterlace(0);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 360; x++)
            Pixel16(x, y, Pattern(x, y), 360);
    ZOL_SetRGBRegionOperation(1, 1, 0, 0, 0, 0, 10, 9, 10); // a hole on logical row 10
    UniformPlane(1, 235, 128, 128, 0, 0, 719, 240);
    Compose();
    for (int y : {0, 9, 239})
        for (int j : {0, 7, 719}) {
            BGR p = From565(Pattern(j / 2, y));
            EXPECT_EQ(At(j, 2 * y), p) << j << "," << y;
            EXPECT_EQ(At(j, 2 * y + 1), Half(p)) << j << "," << y;
        }
    // Under the hole both lines keep the plane.
    EXPECT_EQ(At(3, 20), Grey(254));
    EXPECT_EQ(At(3, 21), Grey(254));
    EXPECT_EQ(At(30, 21), Half(From565(Pattern(15, 10))));
}

TEST_F(Compositor, SourcePastTheEndOfVideoMemoryIsNotDrawn)
{
    ZOL_SetRGBStartAddress(ZOL_VIDEO_MEM_SIZE - 0x100); // 128 pixels of row 0 fit
    memset(mem + ZOL_VIDEO_MEM_SIZE - 0x100, 0xFF, 0x100);
    Compose();
    EXPECT_EQ(At(127, 0), From565(0xFFFF));
    EXPECT_EQ(At(128, 0), Grey(0));
    EXPECT_EQ(At(0, 1), Grey(0));
}

// ---- YUV planes -----------------------------------------------------------------------------------

class Planes : public Compositor {
protected:
    // Source at 0x10000, 4 pixels wide, 4 rows: Y = 16 r + x + 1, U = 50 + 10 r + pair, V = 150 + 10 r + pair.
    void SetUp() override
    {
        Compositor::SetUp();
        for (int r = 0; r < 4; r++)
            for (int p = 0; p < 2; p++) {
                unsigned char *q = mem + 0x10000 + r * 8 + p * 4;
                q[0] = (unsigned char)(16 * r + 2 * p + 1);
                q[1] = (unsigned char)(50 + 10 * r + p);
                q[2] = (unsigned char)(16 * r + 2 * p + 2);
                q[3] = (unsigned char)(150 + 10 * r + p);
            }
    }
    // Draws plane 1's top part alone into a cleared frame; returns Y bytes.
    void DrawTop(unsigned address, int mirror, int flip, unsigned short hstep, unsigned short vstep)
    {
        ZOL_SetYUVVideoPlane(1, 1, 5, 2, 8, 4, 4, 4, address, mirror, flip, 0x10000, 0, 0);
        ZOL_SetYUVVideoPlaneScaler(1, 1, hstep, vstep);
        unsigned char *o = (unsigned char *)g_Screen->pixels;
        for (int i = 0; i < w * h; i++) {
            o[i * 3] = 16;
            o[i * 3 + 1] = o[i * 3 + 2] = 128;
        }
        memset(g_ucByteWriteOnPlane, 0, sizeof g_ucByteWriteOnPlane);
        ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 1);
    }
    int Y(int x, int y) const { return ((const unsigned char *)g_Screen->pixels)[(y * w + x) * 3]; }
    int U(int x, int y) const { return ((const unsigned char *)g_Screen->pixels)[(y * w + x) * 3 + 1]; }
    int V(int x, int y) const { return ((const unsigned char *)g_Screen->pixels)[(y * w + x) * 3 + 2]; }
};

TEST_F(Planes, OneToOneCopiesYAndSharedChroma)
{
    DrawTop(0x10000, 0, 0, 1024, 1024);
    for (int r = 0; r < 2; r++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(Y(5 + x, 2 + r), 16 * r + x + 1);
            EXPECT_EQ(U(5 + x, 2 + r), 50 + 10 * r + x / 2);
            EXPECT_EQ(V(5 + x, 2 + r), 150 + 10 * r + x / 2);
        }
    EXPECT_EQ(Y(4, 2), 16);
    EXPECT_EQ(Y(9, 2), 16);
    EXPECT_EQ(g_ucByteWriteOnPlane[2 * w + 4], 0);
    EXPECT_EQ(g_ucByteWriteOnPlane[2 * w + 5], 1);
    EXPECT_EQ(Y(5, 4), 16); // the part ends at the split row
}

TEST_F(Planes, ScalersMirrorAndFlip)
{
    DrawTop(0x10000, 0, 0, 512, 2048); // twice as wide, every second source row
    const int zoomed[4] = {1, 1, 2, 2};
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(Y(5 + x, 2), zoomed[x]) << x;
        EXPECT_EQ(Y(5 + x, 3), 32 + zoomed[x]) << x;
    }
    DrawTop(0x10004, 1, 0, 1024, 1024); // mirrored: from the pair at the address, leftward
    const int mirrored[4] = {4, 3, 2, 1};
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(Y(5 + x, 2), mirrored[x]) << x;
        EXPECT_EQ(U(5 + x, 2), x < 2 ? 51 : 50) << x;
    }
    DrawTop(0x10000 + 3 * 8, 0, 1, 1024, 1024); // flipped: rows read upward
    EXPECT_EQ(Y(5, 2), 49);
    EXPECT_EQ(Y(5, 3), 33);
}

TEST_F(Planes, TVRowsKeepTheirFieldParity)
{
    Mode(12, 16);
    DrawTop(0x10000, 0, 0, 1024, 512); // rows 4..7, each source row shown twice per field
    EXPECT_EQ(Y(5, 4), 1);  // source row 0
    EXPECT_EQ(Y(5, 5), 17); // odd line: source row 1
    EXPECT_EQ(Y(5, 6), 1);
    EXPECT_EQ(Y(5, 7), 17);
    EXPECT_EQ(Y(5, 3), 16);
    EXPECT_EQ(Y(5, 8), 16);
}

TEST_F(Planes, BottomPartHasItsOwnAddressAndScaler)
{
    // Rows 2..3 top from row 1 of the source, row 3 onwards bottom from row 3.
    ZOL_SetYUVVideoPlane(1, 1, 0, 2, 3, 5, 3, 4, 0x10008, 0, 0, 0x10018, 0, 0);
    ZOL_SetYUVVideoPlaneScaler(1, 1, 1024, 1024);
    ZOL_SetYUVVideoPlaneScaler(1, 0, 2048, 1024);
    ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 1);
    ZOL_LowLevelAPI_SoftRender_YUV_Layer(1, 0);
    EXPECT_EQ(Y(1, 2), 18);
    EXPECT_EQ(Y(0, 3), 49);
    EXPECT_EQ(Y(1, 3), 51); // horizontal step 2: every second pixel
    EXPECT_EQ(Y(1, 4), 0); // source row 4: past this fixture's image, zero bytes
}

TEST_F(Compositor, FirstPlanePriorityPutsPlaneOneOnTop)
{
    RegionsOff();
    UniformPlane(1, 235, 128, 128, 0, 0, 9, 1, 0x400000);
    UniformPlane(0, 100, 128, 128, 5, 0, 14, 1, 0x400010);
    Compose();
    EXPECT_EQ(At(2, 0), Grey(254));
    EXPECT_EQ(At(7, 0), Grey(254));
    EXPECT_EQ(At(12, 0), Grey(97));
    ZOL_SetYUVVideoPlanePriority(0);
    Compose();
    EXPECT_EQ(At(7, 0), Grey(97));
    EXPECT_EQ(At(2, 0), Grey(254));
}

// Neutral picture controls: every pixel of a plane is the integer BT.601
// conversion of its Y, U and V, sum by sum truncated toward zero, then clamped.
TEST_F(Compositor, PlaneColoursFollowTheIntegerConversion)
{
    RegionsOff();
    IdentityHue();
    const int levels[] = {0, 16, 40, 90, 128, 181, 235, 255};
    const int n = 8, width = 2 * n * n; // a pair of pixels per (U, V); a row per Y
    for (int r = 0; r < n; r++)
        for (int k = 0; k < n * n; k++) {
            unsigned char *q = mem + 0x400000 + r * width * 2 + k * 4;
            q[0] = (unsigned char)levels[r];
            q[1] = (unsigned char)levels[k / n];
            q[2] = (unsigned char)(255 - levels[r]);
            q[3] = (unsigned char)levels[k % n];
        }
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, (unsigned short)(width - 1), (unsigned short)n, (unsigned short)n,
                         (unsigned short)width, 0x400000, 0, 0, 0x400000, 0, 0);
    ZOL_SetYUVVideoPlaneScaler(1, 1, 1024, 1024);
    Compose();
    auto expected = [](int y, int u, int v) {
        const int c = 298 * (y - 16), d = u - 128, e = v - 128;
        auto clamp = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
        return BGR{clamp((c + 517 * d) / 256), clamp((c - 100 * d - 208 * e) / 256), clamp((c + 409 * e) / 256)};
    };
    for (int r = 0; r < n; r++)
        for (int x = 0; x < width; x++) {
            const int y = x % 2 ? 255 - levels[r] : levels[r], u = levels[x / 2 / n], v = levels[x / 2 % n];
            ASSERT_EQ(At(x, r), expected(y, u, v)) << "Y " << y << " U " << u << " V " << v;
        }
}

// ---- Picture controls, OSD and SPU order ---------------------------------------------------------------

TEST_F(Compositor, BrightnessContrastAndHueQuadrants)
{
    RegionsOff();
    IdentityHue();
    UniformPlane(1, 100, 128, 128, 0, 0, 0, 1, 0x400000);
    UniformPlane(0, 101, 128, 128, 1, 0, 1, 1, 0x400010);
    ZOL_SetYUVBrightness(10);
    ZOL_SetYUVContrast(8);
    Compose();
    EXPECT_EQ(At(0, 0), Grey(88)); // (100 + 10 - 128) x 16 / 8 + 128 = 92
    ZOL_SetYUVBrightness(0);
    ZOL_SetYUVContrast(4);
    Compose();
    EXPECT_EQ(At(1, 0), Grey(83)); // -27 x 12 / 8 truncates to -40: Y' 88, not 87

    // Only quadrant 3 (U >= 128, V < 128) loses its colour.
    ZOL_SetYUVContrast(0);
    ZOL_SetYUVSaturationAndHUE(3, 0, 0);
    UniformPlane(1, 128, 200, 50, 0, 0, 0, 1, 0x400000);
    UniformPlane(0, 128, 50, 200, 1, 0, 1, 1, 0x400010);
    Compose();
    EXPECT_EQ(At(0, 0), Grey(130));
    EXPECT_EQ(At(1, 0), (BGR{0, 102, 245}));
}

TEST_F(Compositor, SPUAndOSDOrder)
{
    RegionsOff();
    for (unsigned k = 0; k < 256; k++)
        g_ulOSDPalette[k] = 0xF0808000u | 235;
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0);
    mem[0x100C] = 1;
    ZOL_SetSPUColor(0, 100 | 128 << 8 | 100 << 16 | 128u << 24);
    ZOL_WriteSPUBaseCmd(0x2000, 0, 0, 0, 0xFFFF, 0, 2, 0x3000, 0x3000);
    for (unsigned on : {1u, 0u}) {
        SCOPED_TRACE(on);
        ZOL_SetOSDPlane(1, 0x1000, 0);
        ZOL_SetSPUPlane(1, (int)on, 0, 0x2000, 0);
        Compose();
        EXPECT_EQ(At(0, 0), Grey(on ? 97 : 254)); // the layer drawn last covers the other
        EXPECT_EQ(At(1, 0), Grey(97));
    }
}

// ---- Cursor ----------------------------------------------------------------------------------------------

const unsigned kImage = 0x7F4800;

TEST_F(Compositor, CursorPixelValues)
{
    Fill16(0x8410, 320, 240); // grey 128
    mem[kImage] = 0xE4;       // values 0, 1, 2, 3
    memset(mem + kImage + 1, 0xAA, 31 * 8 + 7); // the rest transparent
    ZOL_SetCursorParams(1, 32, 0x8040A0FFu, 0xF0112233u, kImage);
    ZOL_MoveCursor(2, 3);
    Compose();
    EXPECT_EQ(At(2, 3), (BGR{0x11, 0x22, 0x33}));   // colour 2, fully opaque
    EXPECT_EQ(At(3, 3), (BGR{93, 145, 195}));       // colour 1 at 128/240
    EXPECT_EQ(At(4, 3), Grey(128));                  // transparent
    EXPECT_EQ(At(5, 3), Grey(127));                  // inverted
    EXPECT_EQ(At(1, 3), Grey(128));

    // Clipped at the right and bottom edges: 20 columns and 10 rows of a 64-pixel cursor.
    memset(mem + kImage, 0, 64 * 16);
    ZOL_SetCursorParams(1, 64, 0, 0xF0112233u, kImage);
    ZOL_MoveCursor(300, 230);
    Compose();
    EXPECT_EQ(At(319, 239), (BGR{0x11, 0x22, 0x33}));
    EXPECT_EQ(At(300, 230), (BGR{0x11, 0x22, 0x33}));
    EXPECT_EQ(At(299, 230), Grey(128));
    EXPECT_EQ(At(300, 229), Grey(128));
    ZOL_MoveCursor(400, 100); // wholly outside: nothing
    Compose();
    ZOL_SetCursorParams(0, 32, 0, 0xF0112233u, kImage);
    ZOL_MoveCursor(0, 0);
    Compose();
    EXPECT_EQ(At(0, 0), Grey(128)); // disabled
}

TEST_F(Compositor, TVCursorTakesLinesFromTwoFields)
{
    Mode(12, 16);
    Fill16(0x8410, 360, 240);
    memset(mem + kImage, 0xAA, 512);
    mem[kImage] = 0xA8;       // field 1, row 0: value 0 then transparent
    mem[kImage + 256] = 0xAB; // field 2, row 0: value 3 then transparent
    ZOL_SetCursorParams(1, 32, 0, 0xF0112233u, kImage);
    ZOL_MoveCursor(4, 3);
    Compose();
    EXPECT_EQ(At(4, 6), (BGR{0x11, 0x22, 0x33}));
    EXPECT_EQ(At(4, 7), Grey(127));
    EXPECT_EQ(At(5, 6), Grey(128));
    EXPECT_EQ(At(4, 5), Grey(128));
    // At the last logical row only two output lines remain.
    ZOL_MoveCursor(4, 239);
    Compose();
    EXPECT_EQ(At(4, 478), (BGR{0x11, 0x22, 0x33}));
    EXPECT_EQ(At(4, 479), Grey(127));
}

// ---- Gamma -------------------------------------------------------------------------------------------------

TEST_F(Compositor, GammaAppliesOnlyWhereSomeLayerWrote)
{
    RegionsOff();
    ZOL_SetRGBRegionOperation(1, 1, 1, 0, 0, 0, 0, 3, 0);
    Pixel16(0, 0, 0xF800);
    unsigned table[256];
    for (unsigned i = 0; i < 256; i++)
        table[i] = (255 - i) | (i / 2) << 8 | 7u << 16;
    ZOL_SetGamma(0, table, 256);
    ZOL_EnableGamma(1);
    // A transparent cursor pixel marks its pixel too.
    memset(mem + kImage, 0xAA, 256);
    ZOL_SetCursorParams(1, 32, 0, 0, kImage);
    ZOL_MoveCursor(100, 100);
    Compose();
    EXPECT_EQ(At(0, 0), (BGR{7, 0, 7}));       // blue 0 -> 7, green 0 -> 0, red 248 -> 7
    EXPECT_EQ(At(1, 0), (BGR{7, 0, 255}));     // black but written
    EXPECT_EQ(At(5, 0), Grey(0));               // never written: no gamma
    EXPECT_EQ(At(100, 100), (BGR{7, 0, 255})); // under a transparent cursor pixel
}

// ---- Arbitrary layer state -------------------------------------------------------------------------------

TEST_F(Compositor, ArbitraryLayerStateStaysInsideMemoryAndFrame)
{
    // Run under the sanitizer build: rectangles, addresses, steps and sizes
    // taken at random must neither read outside video memory nor write
    // outside the frame.
    std::mt19937 rng(99);
    auto any16 = [&] { return (unsigned short)rng(); };
    auto offset = [&] {
        unsigned r = rng();
        return (r & 3) == 0 ? ZOL_VIDEO_MEM_SIZE - (r >> 20) % 64 : ((r & 3) == 1 ? r : r % ZOL_VIDEO_MEM_SIZE);
    };
    const unsigned codes[3] = {0, 12, 26};
    const int depths[6] = {4, 8, 16, 24, 16, 7};
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        Mode(codes[round % 3], depths[rng() % 6]);
        if (round % 10 == 0) {
            unsigned *words = (unsigned *)mem;
            for (unsigned i = 0; i < ZOL_VIDEO_MEM_SIZE / 4; i++)
                words[i] = rng();
        }
        for (int r = 1; r <= 5; r++)
            ZOL_SetRGBRegionOperation(r, rng() & 1, rng() & 1, (unsigned short)(rng() % 4), any16(), any16() % 800,
                                      any16() % 700, any16() % 800, any16() % 700);
        ZOL_SetRGBStartAddress(offset());
        ZOL_SetRGBRegionColorKey(rng());
        for (int plane = 0; plane < 2; plane++) {
            ZOL_SetYUVVideoPlane(plane, 1, any16(), any16() % 400, any16(), any16() % 400, any16() % 400, any16(),
                                 offset(), rng() & 1, rng() & 1, offset(), rng() & 1, rng() & 1);
            ZOL_SetYUVVideoPlaneScaler(plane, 1, any16(), any16());
            ZOL_SetYUVVideoPlaneScaler(plane, 0, any16(), any16());
        }
        ZOL_SetOSDPlane(1, offset(), offset());
        ZOL_SetSPUPlane(1, rng() & 1, rng() & 1, offset(), offset());
        ZOL_SetCursorParams(1, (rng() & 1) ? 32 : 64, rng(), rng(), offset());
        ZOL_MoveCursor(any16() % 800, any16() % 400);
        ZOL_SetTvInterlace(rng() & 1);
        ZOL_EnableGamma(1);
        if (round % 7 == 0) {
            // Sizes the compositor was not told about.
            g_nScreenSizeX = (int)(rng() % 1000) - 10;
            g_nScreenSizeY = (int)(rng() % 1000) - 10;
        }
        auto t0 = std::chrono::steady_clock::now();
        ZOL_LowLevelAPI_SoftRender();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    }
}

} // namespace
