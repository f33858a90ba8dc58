// OSD area headers and chains, SPU command words, change lists and
// highlights, their decoders, and decoders fed with arbitrary memory.
#include <gtest/gtest.h>

#include "test_support.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform_headless.h"
#include "zol_lowLevelWin.h"

namespace {

struct YUV {
    int y, u, v;
    bool operator==(const YUV &o) const { return y == o.y && u == o.u && v == o.v; }
};

std::ostream &operator<<(std::ostream &os, const YUV &p) { return os << "(" << p.y << "," << p.u << "," << p.v << ")"; }

class Layers : public VideoMemoryTest {
protected:
    int w = 0, h = 0;

    void SetUp() override
    {
        VideoMemoryTest::SetUp();
        Mode(0);
    }

    // Switches the display mode and clears the frame as the compositor's first step does.
    void Mode(unsigned code)
    {
        ZOL_SetDisplayMode(code, 16);
        ZOL_WinOutputSize(&w, &h);
        Clear();
    }
    void Clear()
    {
        unsigned char *o = (unsigned char *)g_Screen->pixels;
        for (int i = 0; i < w * h; i++) {
            o[i * 3] = 16;
            o[i * 3 + 1] = 128;
            o[i * 3 + 2] = 128;
        }
        memset(g_ucByteWriteOnPlane, 0, sizeof g_ucByteWriteOnPlane);
    }
    YUV At(int x, int y) const
    {
        const unsigned char *o = (const unsigned char *)g_Screen->pixels + (y * w + x) * 3;
        return {o[0], o[1], o[2]};
    }
    bool Written(int x, int y) const { return g_ucByteWriteOnPlane[y * w + x] != 0; }
    void Put(int x, int y, YUV p)
    {
        unsigned char *o = (unsigned char *)g_Screen->pixels + (y * w + x) * 3;
        o[0] = (unsigned char)p.y;
        o[1] = (unsigned char)p.u;
        o[2] = (unsigned char)p.v;
        g_ucByteWriteOnPlane[y * w + x] = 1;
    }
    unsigned Word(unsigned off) const { return mem[off] | mem[off + 1] << 8 | mem[off + 2] << 16 | (unsigned)mem[off + 3] << 24; }
    unsigned WordBE(unsigned off) const { return (unsigned)mem[off] << 24 | mem[off + 1] << 16 | mem[off + 2] << 8 | mem[off + 3]; }
    void Bytes(unsigned off, std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            mem[off++] = (unsigned char)b;
    }
};

// ---- OSD ----------------------------------------------------------------------------------------------

const YUV kBlack = {16, 128, 128};

// OSD palette entry k: opacity nibble 15, Y = k, U = 0x40 + k, V = 0x80 + k.
void OSDTestPalette(unsigned opacity = 15)
{
    for (unsigned k = 0; k < 256; k++)
        g_ulOSDPalette[k] = opacity << 28 | ((0x80 + k) & 0xFF) << 16 | ((0x40 + k) & 0xFF) << 8 | k;
}
YUV OSDColour(int k) { return {k, (0x40 + k) & 0xFF, (0x80 + k) & 0xFF}; }

TEST_F(Layers, OSDHeaderWordsAndFieldMasks)
{
    ZOL_WriteOSDHeader(0x1003, 0x2000, 0x7FF, 0x3FF, 0xFFFF, 0x123, 4, 1, 1, 1, 0x1F, 0xAB);
    // Rounded down to 0x1000; x and y start keep 10 bits, the ends 11, alpha 4.
    EXPECT_EQ(Word(0x1000), 0x2000u);
    EXPECT_EQ(Word(0x1004), 0x123u | 0x3FFu << 11 | 0xFu << 22 | 1u << 26 | 1u << 28 | 1u << 30);
    EXPECT_EQ(Word(0x1008), 0x7FFu | 0x3FFu << 11 | 0xABu << 22 | 1u << 30);

    // Depth 8 gives code 2, anything but 4 or 8 code 0; a next offset outside video memory marks the last area.
    ZOL_WriteOSDHeader(0x2000, 0x800000, 1, 2, 3, 4, 8, 0, 0, 0, 0, 0);
    EXPECT_EQ(Word(0x2004), 4u | 2u << 11 | 2u << 28 | 1u << 31);
    EXPECT_EQ(Word(0x2008), 3u | 1u << 11);
    ZOL_WriteOSDHeader(0x3000, 0x7FFFFF, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0);
    EXPECT_EQ(Word(0x3004), 0u);

    // A header that would not fit in video memory is not written.
    EXPECT_NE(ZOL_WriteOSDHeader(ZOL_VIDEO_MEM_SIZE - 8, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0), 0);
}

TEST_F(Layers, OSDAreaDrawsItsRectangleOnce)
{
    OSDTestPalette();
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 2, 1, 5, 3, 8, 0, 0, 0, 0, 0);
    for (int i = 0; i < 8; i++)
        mem[0x100C + i] = (unsigned char)(i + 1);
    ZOL_SetOSDPlane(1, 0x1000, 0x1000);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 8; x++) {
            bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 2;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(Written(x, y), inside);
            EXPECT_EQ(At(x, y), inside ? OSDColour((y - 1) * 4 + (x - 2) + 1) : kBlack);
        }
}

TEST_F(Layers, OSDChainsFollowNextOffsetsAndStopOnLoops)
{
    OSDTestPalette();
    ZOL_WriteOSDHeader(0x1000, 0x2000, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0);
    mem[0x100C] = 7;
    ZOL_WriteOSDHeader(0x2000, 0xFFFFFFFF, 3, 0, 3, 1, 8, 0, 0, 0, 0, 0);
    mem[0x200C] = 9;
    ZOL_SetOSDPlane(1, 0x1000, 0);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    EXPECT_EQ(At(0, 0), OSDColour(7));
    EXPECT_EQ(At(3, 0), OSDColour(9));

    // Two areas naming each other, neither the last: the walk still ends.
    ZOL_WriteOSDHeader(0x2000, 0x1000, 3, 0, 3, 1, 8, 0, 0, 0, 0, 0);
    Clear();
    auto t0 = std::chrono::steady_clock::now();
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(At(0, 0), OSDColour(7));
    EXPECT_EQ(At(3, 0), OSDColour(9));
}

TEST_F(Layers, OSDPixelCodes)
{
    OSDTestPalette();
    // Run-length: 0xC5, 7 is five pixels of 7; then single pixels of 3.
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 9, 1, 8, 1, 0, 0, 0, 0);
    Bytes(0x100C, {0xC5, 7, 3, 3, 3, 3, 3});
    // Runs continue across rows: 4 columns, 2 rows, a run of 6 then two pixels.
    ZOL_WriteOSDHeader(0x2000, 0xFFFFFFFF, 0, 2, 3, 4, 8, 1, 0, 0, 0, 0);
    Bytes(0x200C, {0xC6, 9, 2, 2});
    // 2 bits per pixel, least significant first: 0xE4 holds 0, 1, 2, 3.
    ZOL_WriteOSDHeader(0x3000, 0xFFFFFFFF, 0, 5, 3, 6, 2, 0, 0, 0, 0, 0);
    Bytes(0x300C, {0xE4});
    // 4 bits per pixel: low nibble first.
    ZOL_WriteOSDHeader(0x4000, 0xFFFFFFFF, 0, 6, 2, 7, 4, 0, 0, 0, 0, 0);
    Bytes(0x400C, {0x21, 0x0F});
    for (unsigned hdr : {0x1000u, 0x2000u, 0x3000u, 0x4000u})
        ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(hdr, 0);
    for (int x = 0; x < 10; x++)
        EXPECT_EQ(At(x, 0), OSDColour(x < 5 ? 7 : 3)) << x;
    const int runRows[2][4] = {{9, 9, 9, 9}, {9, 9, 2, 2}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(At(x, 2 + y), OSDColour(runRows[y][x])) << x << "," << y;
    for (int x = 0; x < 4; x++)
        EXPECT_EQ(At(x, 5), OSDColour(x));
    EXPECT_EQ(At(0, 6), OSDColour(1));
    EXPECT_EQ(At(1, 6), OSDColour(2));
    EXPECT_EQ(At(2, 6), OSDColour(15));
}

TEST_F(Layers, OSDTransparencyNeedsHeaderAlpha)
{
    OSDTestPalette();
    Bytes(0x100C, {4, 5, 6});
    // Transparency with header alpha: index 5 is skipped, the stream still advances.
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 2, 1, 8, 0, 1, 1, 15, 5);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(0x1000, 0);
    EXPECT_EQ(At(0, 0), OSDColour(4));
    EXPECT_FALSE(Written(1, 0));
    EXPECT_EQ(At(1, 0), kBlack);
    EXPECT_EQ(At(2, 0), OSDColour(6));
    // Transparency without header alpha: drawn like any other index.
    Clear();
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 2, 1, 8, 0, 0, 1, 15, 5);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(0x1000, 0);
    EXPECT_EQ(At(1, 0), OSDColour(5));
}

TEST_F(Layers, OSDOpacityBlendsOnlyOverWrittenPixels)
{
    OSDTestPalette(0); // opacity nibble 0 in every entry
    g_ulOSDPalette[1] = 0x0028 << 16 | 10 << 8 | 250; // Y 250, U 10, V 40, opacity 0
    Bytes(0x100C, {1, 1});
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 1, 1, 8, 0, 0, 0, 0, 0);
    Put(1, 0, {100, 100, 100});
    ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(0x1000, 0);
    EXPECT_EQ(At(0, 0), (YUV{250, 10, 40})); // nothing below: opaque whatever the opacity
    EXPECT_EQ(At(1, 0), (YUV{100, 100, 100})); // opacity 0 over a written pixel: unchanged

    // Header alpha 5 replaces the opacity: (old x 10 + new x 5) / 15.
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 0, 1, 1, 8, 0, 1, 0, 5, 0);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(0x1000, 0);
    EXPECT_EQ(At(1, 0), (YUV{150, 70, 80}));
    EXPECT_EQ(At(0, 0), (YUV{(250 * 10 + 250 * 5) / 15, 10, 40}));
}

TEST_F(Layers, OSDFieldsInTVModes)
{
    OSDTestPalette();
    ZOL_WriteOSDHeader(0x1000, 0xFFFFFFFF, 0, 3, 0, 4, 8, 0, 0, 0, 0, 0);
    mem[0x100C] = 1;
    ZOL_WriteOSDHeader(0x2000, 0xFFFFFFFF, 0, 3, 0, 4, 8, 0, 0, 0, 0, 0);
    mem[0x200C] = 2;
    ZOL_SetOSDPlane(1, 0x1000, 0x2000);
    Mode(12);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    EXPECT_EQ(At(0, 6), OSDColour(1)); // even chain: line 2y
    EXPECT_EQ(At(0, 7), OSDColour(2)); // odd chain: line 2y + 1
    EXPECT_FALSE(Written(0, 3));
    // On the panel only the even chain is walked, onto line y.
    Mode(0);
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    EXPECT_EQ(At(0, 3), OSDColour(1));
    EXPECT_FALSE(Written(0, 4));
}

// ---- SPU ----------------------------------------------------------------------------------------------

// SPU palette entry i: Y = 10 i + 5, U = 100 + i, V = 200 + i (a YUY2 word).
void SPUTestPalette()
{
    for (unsigned i = 0; i < 16; i++) {
        unsigned y = 10 * i + 5;
        ZOL_SetSPUColor((unsigned short)i, y | (100 + i) << 8 | y << 16 | (200 + i) << 24);
    }
}
YUV SPUColour(int i) { return {10 * i + 5, 100 + i, 200 + i}; }

TEST_F(Layers, SPUCommandWords)
{
    ZOL_WriteSPUBaseCmd(0x1000, 1, 0x3000, 0x3210, 0xFEDC, 5, 200, 0x4000, 0x5000);
    const unsigned panel[7] = {641, 0x3210FEDC, 319, 5u << 16 | 200, 0x4000, 0x5000, 0x3000};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(WordBE(0x1000 + 4 * i), panel[i]) << i;
    EXPECT_EQ(mem[0x1000], 0); // most significant byte first
    Mode(12);
    ZOL_WriteSPUBaseCmd(0x1000, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(WordBE(0x1000), 1440u);
    EXPECT_EQ(WordBE(0x1008), 719u);

    const unsigned short xs[2] = {3, 10}, xe[2] = {5, 12}, col[2] = {0x3333, 0x2222}, con[2] = {0xFFFF, 0x1234};
    ZOL_WriteSPUChangeCmd(0x2000, 1, 2, 4, 2, xs, xe, col, con);
    EXPECT_EQ(WordBE(0x2000), 2u << 16 | 2u << 12 | 4u);
    EXPECT_EQ(WordBE(0x2004), 0x3333FFFFu);
    EXPECT_EQ(WordBE(0x2008), 3u << 16 | 5u);
    EXPECT_EQ(WordBE(0x200C), 0x22221234u);
    EXPECT_EQ(WordBE(0x2010), 10u << 16 | 12u);
    EXPECT_EQ(WordBE(0x2014), 0xFFFFFFFFu); // the terminator after the last entry

    ZOL_WriteSPUHighlightInfo(0x2100, 4, 2, 8, 6, 0x2222, 0xFFFF);
    EXPECT_EQ(WordBE(0x2100), 4u << 16 | 8u);
    EXPECT_EQ(WordBE(0x2104), 2u << 16 | 6u);
    EXPECT_EQ(WordBE(0x2108), 0x2222FFFFu);
}

class SPU : public Layers {
protected:
    void SetUp() override
    {
        Layers::SetUp();
        SPUTestPalette();
        Mode(12);
    }
    void Base(int changes, unsigned changeList, unsigned colours, unsigned contrasts, int y0, int y1)
    {
        ZOL_WriteSPUBaseCmd(0x1000, changes, changeList, (unsigned short)colours, (unsigned short)contrasts,
                            (unsigned short)y0, (unsigned short)y1, 0x10000, 0x20000);
    }
    void Draw(int highlight = 0)
    {
        ZOL_SetSPUPlane(1, 0, highlight, 0x1000, 0x1100);
        ZOL_LowLevelAPI_SoftRender_SPU_Layer();
    }
    // Lines of "fill the whole line with pixel value v": the code 0x000v, two bytes.
    void FillLines(unsigned field, std::initializer_list<int> values)
    {
        for (int v : values) {
            mem[field++] = 0;
            mem[field++] = (unsigned char)v;
        }
    }
};

TEST_F(SPU, NibbleCodesRunsAndFields)
{
    Base(0, 0, 0x3210, 0xFFFF, 0, 2);
    // Top field, line 0: 5 | 4 | 1B | 04B | 012E | 0002 (15 nibbles, then one skipped).
    Bytes(0x10000, {0x54, 0x1B, 0x04, 0xB0, 0x12, 0xE0, 0x00, 0x20});
    // Bottom field, line 1: 9 | 0000.
    Bytes(0x20000, {0x90, 0x00, 0x00});
    Draw();
    EXPECT_EQ(At(0, 0), SPUColour(1)); // value 5: one pixel of 1
    EXPECT_EQ(At(1, 0), SPUColour(0)); // value 4: one pixel of 0
    for (int x : {2, 7, 8, 25})
        EXPECT_EQ(At(x, 0), SPUColour(3)) << x; // 0x1B: 6 of 3; 0x04B: 18 of 3
    for (int x : {26, 100, 101, 719})
        EXPECT_EQ(At(x, 0), SPUColour(2)) << x; // 0x12E: 75 of 2; 0x0002: the rest
    EXPECT_EQ(At(0, 1), SPUColour(1));
    EXPECT_EQ(At(1, 1), SPUColour(1));
    EXPECT_EQ(At(2, 1), SPUColour(0));
    EXPECT_EQ(At(719, 1), SPUColour(0));
    EXPECT_FALSE(Written(0, 2));
}

TEST_F(SPU, EachLineStartsOnAByte)
{
    Base(0, 0, 0x3210, 0xFFFF, 0, 4);
    // Line 0: 4 | 0003 = 5 nibbles; line 2 begins at the next byte: 5 | 0001.
    Bytes(0x10000, {0x40, 0x00, 0x30, 0x50, 0x00, 0x10});
    FillLines(0x20000, {0, 0});
    Draw();
    EXPECT_EQ(At(0, 0), SPUColour(0));
    EXPECT_EQ(At(1, 0), SPUColour(3));
    EXPECT_EQ(At(0, 2), SPUColour(1));
    EXPECT_EQ(At(500, 2), SPUColour(1));
}

TEST_F(SPU, PanelDrawsBothFieldsOnHalvedLinesTopLast)
{
    Mode(0);
    // Lines 2..6 halve to panel lines 1 and 2; the top field's value 1 has contrast 5.
    Base(0, 0, 0x3210, 0xFF5F, 2, 6);
    FillLines(0x10000, {1, 1});
    FillLines(0x20000, {2, 2});
    Draw();
    YUV bottom = SPUColour(2), top = SPUColour(1);
    YUV blended = {(bottom.y * 10 + top.y * 5) / 15, (bottom.u * 10 + top.u * 5) / 15, (bottom.v * 10 + top.v * 5) / 15};
    EXPECT_EQ(At(0, 1), blended);
    EXPECT_EQ(At(319, 2), blended);
    EXPECT_FALSE(Written(0, 0));
    EXPECT_FALSE(Written(0, 3));
}

TEST_F(SPU, ChangeListBandsAndColumnRanges)
{
    // Lines 0..10. Entry 1: lines 2..4, columns 3..5 map every value to colour 3 and
    // columns 5..6 (listed later, so it wins on column 5) to colour 2.
    // Entry 2: lines 6..8, columns 10..12 to colour 2. Gaps and the tail are plain.
    Base(1, 0x2000, 0x3210, 0xFFFF, 0, 10);
    const unsigned short xs1[2] = {3, 5}, xe1[2] = {5, 6}, c1[2] = {0x3333, 0x2222}, k1[2] = {0xFFFF, 0xFFFF};
    const unsigned short xs2[1] = {10}, xe2[1] = {12}, c2[1] = {0x2222}, k2[1] = {0xFFFF};
    ZOL_WriteSPUChangeCmd(0x2000, 0, 2, 4, 2, xs1, xe1, c1, k1);
    ZOL_WriteSPUChangeCmd(0x2014, 1, 6, 8, 1, xs2, xe2, c2, k2);
    // Line 2k of the top field fills with value k AND 3, line 2k + 1 of the bottom field too.
    FillLines(0x10000, {0, 1, 2, 3, 0});
    FillLines(0x20000, {0, 1, 2, 3, 0});
    Draw();
    for (int line = 0; line < 10; line++) {
        SCOPED_TRACE(line);
        int plain = (line / 2) & 3;
        bool band1 = line >= 2 && line < 4, band2 = line >= 6 && line < 8;
        EXPECT_EQ(At(0, line), SPUColour(plain));
        EXPECT_EQ(At(4, line), SPUColour(band1 ? 3 : plain));
        EXPECT_EQ(At(5, line), SPUColour(band1 ? 2 : plain));
        EXPECT_EQ(At(6, line), SPUColour(band1 ? 2 : plain));
        EXPECT_EQ(At(7, line), SPUColour(plain));
        EXPECT_EQ(At(11, line), SPUColour(band2 ? 2 : plain));
    }
    EXPECT_FALSE(Written(0, 10));

    // With the highlight flag set, a change list is ignored: everything is plain.
    Clear();
    Draw(1);
    EXPECT_EQ(At(4, 2), SPUColour(1));
    EXPECT_EQ(At(11, 6), SPUColour(3));
}

TEST_F(SPU, OverlappingEntryDrawsNoGapBand)
{
    // Entry 2 starts at line 3, below entry 1's end (5): no gap band, and line 3
    // and 4 are drawn again with entry 2's ranges.
    Base(1, 0x2000, 0x3210, 0xFFFF, 0, 8);
    const unsigned short xs1[1] = {3}, xe1[1] = {5}, c1[1] = {0x3333}, k1[1] = {0xFFFF};
    const unsigned short xs2[1] = {10}, xe2[1] = {12}, c2[1] = {0x2222}, k2[1] = {0xFFFF};
    ZOL_WriteSPUChangeCmd(0x2000, 0, 2, 5, 1, xs1, xe1, c1, k1);
    ZOL_WriteSPUChangeCmd(0x200C, 1, 3, 6, 1, xs2, xe2, c2, k2);
    FillLines(0x10000, {1, 1, 1, 1, 1, 1});
    FillLines(0x20000, {1, 1, 1, 1, 1, 1});
    Draw();
    EXPECT_EQ(At(4, 2), SPUColour(3));  // entry 1 only
    EXPECT_EQ(At(4, 3), SPUColour(1));  // redrawn by entry 2
    EXPECT_EQ(At(11, 3), SPUColour(2));
    EXPECT_EQ(At(11, 2), SPUColour(1));
    EXPECT_EQ(At(11, 5), SPUColour(2));
    EXPECT_EQ(At(11, 6), SPUColour(1)); // after the list: plain up to the end
}

TEST_F(SPU, HighlightRectangleUsesItsOwnSelections)
{
    Base(0, 0, 0x1111, 0xFFFF, 0, 8);
    ZOL_WriteSPUHighlightInfo(0x1100, 4, 2, 8, 6, 0x2222, 0xFFFF);
    FillLines(0x10000, {0, 0, 0, 0});
    FillLines(0x20000, {0, 0, 0, 0});
    Draw(1);
    for (int line = 0; line < 8; line++) {
        SCOPED_TRACE(line);
        bool band = line >= 2 && line < 6;
        EXPECT_EQ(At(3, line), SPUColour(1));
        EXPECT_EQ(At(4, line), SPUColour(band ? 2 : 1)); // the highlight range wins on its first column
        EXPECT_EQ(At(7, line), SPUColour(band ? 2 : 1));
        EXPECT_EQ(At(8, line), SPUColour(1)); // and the third range on its last
    }
    // Without the highlight flag the same command is plain.
    Clear();
    Draw(0);
    EXPECT_EQ(At(5, 3), SPUColour(1));
}

TEST_F(SPU, ContrastBlendsAndAlwaysMarksThePixel)
{
    Base(0, 0, 0x3210, 0x50F0, 0, 2); // value 0: contrast 0, value 1: 15, value 2: 0, value 3: 5
    // Top line: 4 | 4 | 7 | 7 | 0000 -> values 0, 0, 3, 3, then 0 to the end.
    Bytes(0x10000, {0x44, 0x77, 0x00, 0x00});
    FillLines(0x20000, {0});
    Put(1, 0, {100, 100, 100});
    Put(3, 0, {100, 100, 100});
    Draw();
    EXPECT_EQ(At(0, 0), SPUColour(0)); // opacity 0 over nothing: written opaquely
    EXPECT_EQ(At(1, 0), (YUV{100, 100, 100})); // opacity 0 over a pixel: unchanged
    YUV c = SPUColour(3);
    EXPECT_EQ(At(2, 0), c);
    EXPECT_EQ(At(3, 0), (YUV{(100 * 10 + c.y * 5) / 15, (100 * 10 + c.u * 5) / 15, (100 * 10 + c.v * 5) / 15}));
    EXPECT_TRUE(Written(1, 0));
}


// Whatever the change list and field data hold, the SPU and OSD layers cost
// about as much as drawing a few frames: overlapping full-screen bands that
// repeat thousands of times, over zeros (fill to the end of each line) or over
// alternating pixels, and an OSD chain that loops on a huge area.
TEST_F(Layers, CorruptListsComposeInAboutAFrame)
{
    SPUTestPalette();
    OSDTestPalette(7);
    auto be = [&](unsigned off, unsigned v) { Bytes(off, {(int)(v >> 24), (int)(v >> 16 & 255), (int)(v >> 8 & 255), (int)(v & 255)}); };
    for (unsigned code : {0u, 12u, 26u})
        for (int pattern = 0; pattern < 3; pattern++) {
            SCOPED_TRACE(testing::Message() << "mode " << code << " pattern " << pattern);
            Mode(code);
            memset(mem, 0, 0x600000);
            ZOL_SetSPUPlane(0, 0, 0, 0, 0);
            ZOL_SetOSDPlane(0, 0, 0);
            if (pattern < 2) {
                if (pattern == 1)
                    for (unsigned i = 0x100000; i < 0x200000; i++)
                        mem[i] = (i & 1) ? 0x5A : 0xA5;
                // Columns and lines 0..65535, every entry lines 0..4095 with 15 full-width ranges.
                be(0x300000, 1441);
                be(0x300004, 0x1234FFFF);
                be(0x300008, 0x0000FFFF);
                be(0x30000C, 0x0000FFFF);
                be(0x300010, 0x100000);
                be(0x300014, 0x100000);
                be(0x300018, 0x400000);
                unsigned off = 0x400000;
                for (int e = 0; e < 5000; e++, off += 4 + 15 * 8) {
                    be(off, 15u << 12 | 0xFFF);
                    for (int i = 0; i < 15; i++) {
                        be(off + 4 + 8 * i, 0x5678FFFF);
                        be(off + 8 + 8 * i, 0x0000FFFF);
                    }
                }
                be(off, 0xFFFFFFFF);
                ZOL_SetSPUPlane(1, 0, 0, 0x300000, 0);
            } else {
                ZOL_WriteOSDHeader(0x500000, 0x500000, 0, 0, 2047, 2047, 8, 0, 0, 0, 0, 0);
                ZOL_SetOSDPlane(1, 0x500000, 0x500000);
            }
            ZOL_SetRGBRegionOperation(5, 0, 0, 0, 0, 0, 0, 0, 0);
            auto t0 = std::chrono::steady_clock::now();
            ZOL_LowLevelAPI_SoftRender_Compose();
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
            // The layer was drawn, not skipped: the first line it draws shows it
            // (the bottom field's first line in TV modes).
            EXPECT_TRUE(Written(0, 0) || Written(0, 1));
        }
    ZOL_SetSPUPlane(0, 0, 0, 0, 0);
    ZOL_SetOSDPlane(0, 0, 0);
}

// Uncoded rows are decoded whole; the general per-pixel decoder must give the
// same frame and written flags for any area: every depth, columns and rows
// past the frame, transparency with and without header alpha, blending over
// written pixels, chains that use up the work budget mid-row, and rows that
// run off the end of video memory.
TEST_F(Layers, UncodedRowDecodingMatchesThePixelDecoder)
{
    std::mt19937 rng(77);
    const unsigned end = ZOL_VIDEO_MEM_SIZE;
    std::vector<unsigned char> below, flagsBelow, want, wantFlags;
    int drew = 0;
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        Mode(round % 3 == 0 ? 0 : (round % 3 == 1 ? 12 : 26));
        const size_t frameBytes = (size_t)w * h * 3;
        for (unsigned k = 0; k < 256; k++)
            g_ulOSDPalette[k] = rng();
        // A window of random bytes holds the headers and pixel data; some
        // rounds place the last area against the end of video memory.
        const unsigned window = 0x200000 + (unsigned)(rng() % 0x100000) * 4;
        for (unsigned i = window; i < window + 0x180000; i++)
            mem[i] = (unsigned char)rng();
        for (unsigned i = end - 0x2000; i < end; i++)
            mem[i] = (unsigned char)rng();
        const int areas = 1 + (int)(rng() % 4);
        const bool huge = round % 5 == 4; // areas far larger than the budget
        unsigned hdr = window;
        const unsigned first = hdr;
        for (int a = 0; a < areas; a++) {
            const bool last = a == areas - 1;
            const bool atEnd = last && round % 4 == 3;
            const unsigned at = atEnd ? end - 12 - (unsigned)(rng() % 0x1000) * 4 : hdr;
            const unsigned next = last ? 0xFFFFFFFFu : window + 0x40000u * (a + 1);
            const unsigned short xs = (unsigned short)(rng() % (huge ? 8 : 760));
            const unsigned short xe = (unsigned short)(huge ? 2047 : xs + rng() % 200 - 20);
            const unsigned short ys = (unsigned short)(rng() % (huge ? 4 : 300));
            const unsigned short ye = (unsigned short)(huge ? 2047 : ys + rng() % 40);
            const unsigned short depth = (unsigned short)(2u << (rng() % 3));
            ZOL_WriteOSDHeader(at, next, xs, ys, xe, ye, depth, 0, (int)(rng() & 1), (int)(rng() & 1),
                               (unsigned short)(rng() % 16), (unsigned char)(rng() % (depth == 2 ? 4 : 16)));
            if (!last)
                hdr = next;
            if (atEnd && a > 0) {
                // Point the previous header at this one.
                const unsigned prev = a == 1 ? first : window + 0x40000u * (unsigned)(a - 1);
                mem[prev] = (unsigned char)at;
                mem[prev + 1] = (unsigned char)(at >> 8);
                mem[prev + 2] = (unsigned char)(at >> 16);
                mem[prev + 3] = (unsigned char)(at >> 24);
            }
        }
        const unsigned start = (areas == 1 && round % 4 == 3) ? 0 : first;
        if (start == 0) // a single area against the end of video memory
            ZOL_WriteOSDHeader(end - 12 - 0x400, 0xFFFFFFFFu, 0, 0, 719, 3, 8, 0, 0, 0, 0, 0);
        ZOL_SetOSDPlane(1, start ? start : end - 12 - 0x400, start ? start : end - 12 - 0x400);

        // Random content below, about half of it written.
        unsigned char *o = (unsigned char *)g_Screen->pixels;
        below.resize(frameBytes);
        flagsBelow.resize((size_t)w * h);
        for (auto &b : below)
            b = (unsigned char)rng();
        for (auto &b : flagsBelow)
            b = (unsigned char)(rng() & 1);

        for (int pass = 0; pass < 2; pass++) {
            memcpy(o, below.data(), frameBytes);
            memcpy(g_ucByteWriteOnPlane, flagsBelow.data(), flagsBelow.size());
            ZOL_WinOSDRowDecoding(pass);
            EXPECT_EQ(ZOL_WinOSDRowDecoding(-1), pass);
            ZOL_LowLevelAPI_SoftRender_OSD_Layer();
            if (pass == 0) {
                want.assign(o, o + frameBytes);
                wantFlags.assign(g_ucByteWriteOnPlane, g_ucByteWriteOnPlane + flagsBelow.size());
                drew += want != below;
            } else {
                EXPECT_TRUE(memcmp(o, want.data(), frameBytes) == 0);
                EXPECT_TRUE(memcmp(g_ucByteWriteOnPlane, wantFlags.data(), wantFlags.size()) == 0);
            }
        }
    }
    EXPECT_GT(drew, 45); // most rounds put pixels on the frame
    ZOL_WinOSDRowDecoding(1);
    ZOL_SetOSDPlane(0, 0, 0);
}

// ---- Arbitrary memory ------------------------------------------------------------------------------------

TEST_F(Layers, DecodersFedRandomMemoryStayInBoundsAndEnd)
{
    // Run under the sanitizer build: any read outside video memory or write
    // outside the frame is reported there. Here: every walk returns in time.
    std::mt19937 rng(1234);
    OSDTestPalette(7);
    SPUTestPalette();
    const unsigned end = ZOL_VIDEO_MEM_SIZE;
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        Mode(round % 3 == 0 ? 0 : (round % 3 == 1 ? 12 : 26));
        unsigned *words = (unsigned *)mem;
        for (unsigned i = 0; i < end / 4; i++)
            words[i] = rng();
        // Offsets anywhere, including the last bytes of video memory and beyond.
        const unsigned picks[6] = {(unsigned)(rng() % end), end - 4 - (unsigned)(rng() % 16), end - 12, (unsigned)rng(), 0,
                                   end - 28};
        unsigned even = picks[round % 6], odd = picks[(round + 2) % 6];
        ZOL_SetOSDPlane(1, even, odd);
        ZOL_SetSPUPlane(1, round & 1, round & 2, picks[(round + 1) % 6], picks[(round + 3) % 6]);
        auto t0 = std::chrono::steady_clock::now();
        Clear();
        ZOL_LowLevelAPI_SoftRender_OSD_Layer();
        ZOL_LowLevelAPI_SoftRender_SPU_Layer();
        ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(end - 12, 1);
        ZOL_LowLevelAPI_SoftRender_Compose();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    }
    // A chain that points at itself over and over, with a huge coded area.
    memset(mem, 0, 0x100000);
    ZOL_WriteOSDHeader(0x1000, 0x1000, 0, 0, 2047, 2047, 8, 1, 0, 0, 0, 0);
    memset(mem + 0x100C, 0xC0, 0x10000); // empty runs: no pixel, only bytes
    ZOL_SetOSDPlane(1, 0x1000, 0x1000);
    auto t0 = std::chrono::steady_clock::now();
    ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

} // namespace
