// Debug console: cursor and scrolling rules, layout of every display size,
// the four depths, the flag ranges and blend levels, and the font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform_headless.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowLevelWin.h"

namespace {

const int kFrame = 0x220000;

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartHeadlessAPI("console test"), 0);
        ZOL_GetVideoBasePtr(&base_);
        ASSERT_NE(base_, nullptr);
        // The text colour is set before the clear so every test starts with ink 14 over background
        // 6; the scroll and clear tests below rely on that background nibble.
        g_ucZOL_DBG_TEXT_COLOR = 0xE6;
        ZOL_DbgClrScr(14, 6);
    }
    void TearDown() override { ZOL_FreeLowLevelAPI(1); }

    // Display mode, then optionally a display size no mode has (a 640x480 surface).
    void Mode(unsigned code, int depth, int w = 0, int h = 0)
    {
        // The mode sets the depth; the size override afterwards gives sizes no mode code has, and
        // the layout test reads the result back through ZOL_GetDisplaySize.
        ZOL_SetDisplayMode(code, depth);
        if (w) {
            g_nScreenSizeX = w;
            g_nScreenSizeY = h;
        }
        ZOL_GetDisplaySize(&w_, &h_);
    }
    // kFrame is the same offset handed to ZOL_DbgDrawScr, so Frame() points at the pixels the
    // console just drew.
    unsigned char *Frame() { return (unsigned char *)base_ + kFrame; }
    // Pixels are 16-bit and rows are w_ pixels wide, so (x, y) is element x + w_*y; only
    // meaningful after a 16-bit mode.
    unsigned short Px16(int x, int y) { return ((unsigned short *)Frame())[x + w_ * y]; }
    void Fill16(unsigned short v)
    {
        for (int i = 0; i < w_ * h_; i++)
            ((unsigned short *)Frame())[i] = v;
    }
    std::string Row(int y)
    {
        // The character screen is 40 columns wide; a row is returned with its NUL bytes kept, so
        // empty cells compare as '\0'.
        return std::string((const char *)g_ucZOL_DBG_CHAR_SCREEN + 40 * y, 40);
    }
    void *base_ = nullptr;
    int w_ = 0, h_ = 0;
};

// ---- Cursor and scrolling ---------------------------------------------------------------------------

TEST_F(Console, FortyCharactersEndAtTheNextRow)
{
    ZOL_DbgPrint("%s", std::string(40, 'x').c_str());
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 40);
    ZOL_DbgPrint("ab\ncd");
    // "ab" lands in cells 40 and 41; the line feed moves the cursor from 42 to 80; "cd" fills 80
    // and 81, leaving the cursor at 82.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 82);
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[41], 'b');
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[81], 'd');
    ZOL_DbgGotoXY(3, 2);
    // The cursor position is x + 40*y, so (3, 2) gives 3 + 80 = 83.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 83);
}

TEST_F(Console, ScrollWaitsForTheNextCharacter)
{
    ZOL_DbgPrint("top");
    ZOL_DbgGotoXY(0, 1);
    ZOL_DbgPrint("second");
    ZOL_DbgColor(7, 2);
    ZOL_DbgGotoXY(39, 24);
    ZOL_DbgPrint("A");
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[999], 'A');
    // The colour byte holds the ink in the high nibble and the paper in the low one: ink 7, paper
    // 2 gives 0x72.
    EXPECT_EQ(g_ucZOL_DBG_CHARCOLOR_TABLE[999], 0x72);
    // Cell 999 is the last of 40*25; the cursor may rest at 1000, one past the end, without
    // scrolling.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 1000);
    EXPECT_EQ(Row(0).substr(0, 3), "top"); // nothing moved yet

    ZOL_DbgPrint("B");
    EXPECT_EQ(Row(0).substr(0, 6), "second");
    // The next character scrolls everything up one row of 40 cells, so 'A' moves from 999 to 959
    // and 'B' is written at 960.
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[959], 'A');
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[960], 'B');
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 961);
    // The new row is empty, in the text's ink over the screen's background.
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[961], 0);
    // Ink 7 comes from the current text colour and the low nibble 6 from the background set in
    // SetUp.
    EXPECT_EQ(g_ucZOL_DBG_CHARCOLOR_TABLE[999], 0x76);
}

TEST_F(Console, LineFeedOnTheLastRowDefersTheScroll)
{
    ZOL_DbgPrint("first");
    ZOL_DbgGotoXY(10, 24);
    ZOL_DbgPrint("\n");
    // The line feed is given at 24*40 + 10 = 970 and takes the cursor to 1000, the start of the
    // row that does not exist yet.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 1000);
    EXPECT_EQ(Row(0).substr(0, 5), "first");
    ZOL_DbgPrint("C");
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[960], 'C');
    // Row 0 now holds the former row 1, which was empty.
    EXPECT_EQ(Row(0).substr(0, 5), std::string(5, '\0'));
}

TEST_F(Console, TabsMoveToTheNextMultipleOfFive)
{
    // Each pair is a start position and the expected cursor; a tab always advances, so 5 goes to
    // 10 rather than staying put, and 38 goes to 40.
    const int cases[][2] = {{0, 5}, {5, 10}, {7, 10}, {9, 10}, {38, 40}};
    for (const auto &c : cases) {
        g_nZOL_DBG_CURPOS = c[0];
        ZOL_DbgPrint("\t");
        EXPECT_EQ(g_nZOL_DBG_CURPOS, c[1]) << c[0];
    }
}

TEST_F(Console, EmptyTextChangesNothing)
{
    ZOL_DbgGotoXY(4, 4);
    std::vector<unsigned char> before(g_ucZOL_DBG_CHAR_SCREEN, g_ucZOL_DBG_CHAR_SCREEN + 1024);
    ZOL_DbgPrint("");
    ZOL_DbgPrint("%s", "");
    // GotoXY(4, 4) gives 4 + 40*4 = 164; neither empty print moves it.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 164);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_ucZOL_DBG_CHAR_SCREEN));
}

TEST_F(Console, LongMessagesAreCutAt159Characters)
{
    ZOL_DbgPrint("%s", std::string(300, 'y').c_str());
    // Only the first 159 characters are kept, so cell 158 holds the last 'y' and the cursor stops
    // at 159.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 159);
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[158], 'y');
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[159], 0);
    // The general debug print cuts the same way and draws the console.
    ZOL_SetDisplayMode(0, 16);
    ZOL_DbgClrScr(0, 0);
    ZOL_OUTPUT_DEBUG(0, kFrame, "%s", std::string(500, 'z').c_str());
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 159);
    // Pixel (1, 22) lies inside the first cell, because the 320x240 panel has a 20-pixel top
    // margin.
    EXPECT_EQ(((unsigned short *)Frame())[1 + 320 * 22], 0x045F); // 'z' ink (light blue) in the first cell
}

TEST_F(Console, CursorBeforeTheFirstCellWritesNothing)
{
    std::vector<unsigned char> before(g_ucZOL_DBG_CHAR_SCREEN, g_ucZOL_DBG_CHAR_SCREEN + 1024);
    ZOL_DbgGotoXY(-5, 0);
    ZOL_DbgPrint("abc");
    // The cursor starts at -5 and the three characters advance it to -2 without storing anything.
    EXPECT_EQ(g_nZOL_DBG_CURPOS, -2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_ucZOL_DBG_CHAR_SCREEN));
    ZOL_DbgPrint("xyz");
    // 'x' and 'y' fall on -2 and -1 and are dropped, so only 'z' reaches cell 0.
    EXPECT_EQ(g_ucZOL_DBG_CHAR_SCREEN[0], 'z');
}

TEST_F(Console, ClearKeepsTheTextColourAndColoursEveryCell)
{
    ZOL_DbgColor(7, 2);
    ZOL_DbgPrint("abc");
    ZOL_DbgClrScr(2, 3);
    // Clearing takes both nibbles of the screen colour from its arguments, border 2 and background
    // 3.
    EXPECT_EQ(g_ucZOL_DBG_SCREEN_COLOR, 0x23);
    EXPECT_EQ(g_ucZOL_DBG_TEXT_COLOR, 0x72);
    EXPECT_EQ(g_nZOL_DBG_CURPOS, 0);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(g_ucZOL_DBG_CHAR_SCREEN[i], 0);
        // Each cleared cell gets the text ink 7 over the new background 3.
        ASSERT_EQ(g_ucZOL_DBG_CHARCOLOR_TABLE[i], 0x73);
    }
}

// ---- Layout ------------------------------------------------------------------------------------------------

struct LayoutCase {
    const char *name;
    unsigned mode;
    int w, h; // 0: the mode's own size
    // These fields are the expected left, right, top and bottom margins in pixels and the
    // horizontal and vertical scale of each 8x8 glyph.
    int lm, rm, tm, bm, sx, sy;
};

TEST_F(Console, MarginsAndScalesOfEveryDisplaySize)
{
    // Each used area is 320*sx by 200*sy pixels. For example, 720x480 leaves 720 - 640 = 80 pixels
    // split 40/40 and 480 - 400 = 80 split 20/60; 360x576 keeps scale 1 across but 2 down, so 576
    // - 400 = 176 is split 44/132.
    const LayoutCase cases[] = {
        {"320x240 panel", 0, 0, 0, 0, 0, 20, 20, 1, 1},
        {"360x240 TV", 12, 0, 0, 20, 20, 10, 30, 1, 1},
        {"360x240 panel", 0, 360, 240, 20, 20, 20, 20, 1, 1},
        {"360x288 TV", 26, 0, 0, 20, 20, 22, 66, 1, 1},
        {"640x480 panel", 0, 640, 480, 0, 0, 40, 40, 2, 2},
        {"640x480 TV", 12, 640, 480, 0, 0, 20, 60, 2, 2},
        {"720x480 TV", 6, 0, 0, 40, 40, 20, 60, 2, 2},
        {"360x576 TV", 25, 0, 0, 20, 20, 44, 132, 1, 2},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        Mode(c.mode, 16, c.w, c.h);
        // Red border, blue background, one full block in the first cell.
        ZOL_DbgClrScr(2, 6);
        ZOL_DbgColor(1, 0);
        ZOL_DbgPrint("\xDB");
        Fill16(0x1234);
        ZOL_DbgDrawScr(0, kFrame);
        // Border colour 2 is drawn as 0x8800 and colour 1 as 0xFFFF at 16 bits.
        const unsigned short red = 0x8800, white = 0xFFFF;
        int lm = 0, rm = 0, tm = 0, bm = 0;
        const int midY = h_ / 2, midX = w_ / 2;
        // Each scan walks in from an edge along the middle row or column and counts border pixels;
        // it stops at the blue background of the used area.
        while (lm < w_ && Px16(lm, midY) == red)
            lm++;
        while (rm < w_ && Px16(w_ - 1 - rm, midY) == red)
            rm++;
        while (tm < h_ && Px16(midX, tm) == red)
            tm++;
        while (bm < h_ && Px16(midX, h_ - 1 - bm) == red)
            bm++;
        EXPECT_EQ(lm, c.lm);
        EXPECT_EQ(rm, c.rm);
        EXPECT_EQ(tm, c.tm);
        EXPECT_EQ(bm, c.bm);
        // The block covers 8*sx by 8*sy pixels from the used area's corner.
        int bw = 0, bh = 0;
        // The block character sits in cell 0, so its white run starts at the corner of the used
        // area (lm, tm) and spans 8 pixels times the scale.
        while (Px16(c.lm + bw, c.tm) == white)
            bw++;
        while (Px16(c.lm, c.tm + bh) == white)
            bh++;
        EXPECT_EQ(bw, 8 * c.sx);
        EXPECT_EQ(bh, 8 * c.sy);
        // Nothing of the old picture is left.
        for (int i = 0; i < w_ * h_; i++)
            ASSERT_NE(((unsigned short *)Frame())[i], 0x1234) << i;
    }
}

// ---- Depths, flags and blending ------------------------------------------------------------------------------

TEST_F(Console, EveryDepthWritesItsOwnPixelFormat)
{
    // Left-half block in cell 0: bit 7 is the leftmost pixel.
    ZOL_DbgClrScr(2, 6);
    ZOL_DbgColor(7, 5);
    ZOL_DbgPrint("\xDD");
    const int x0 = 0, y0 = 20; // 320x240 panel

    Mode(0, 8);
    ZOL_DbgDrawScr(0, kFrame);
    // 8-bit output writes 240 plus the colour index.
    EXPECT_EQ(Frame()[x0 + 320 * y0], 247);     // ink: 240 + yellow
    EXPECT_EQ(Frame()[x0 + 4 + 320 * y0], 245); // paper: 240 + green
    EXPECT_EQ(Frame()[8 + 320 * y0], 246);      // empty cell: background
    EXPECT_EQ(Frame()[0], 242);                 // border

    Mode(0, 4);
    ZOL_DbgDrawScr(0, kFrame);
    EXPECT_EQ(Frame()[0], 0x22);                     // border byte = colour * 17
    // At 4 bits two pixels share a byte, so pixel x of row 20 is byte (320*20 + x)/2.
    EXPECT_EQ(Frame()[(320 * y0) / 2], 0x77);        // two ink pixels
    EXPECT_EQ(Frame()[(320 * y0 + 4) / 2], 0x55);    // two paper pixels
    EXPECT_EQ(Frame()[(320 * y0 + 8) / 2], 0x66);

    // 4 bits with an odd pixel: the even x in the low nibble.
    ZOL_DbgClrScr(2, 6);
    ZOL_DbgColor(7, 5);
    ZOL_DbgPrint("\x01"); // any glyph; look at the pairs of its first row
    // Flag 4 draws only non-empty cells, so this pass writes cell 0 without a border.
    ZOL_DbgDrawScr(4, kFrame);
    // Glyph 1 starts at byte 8*1 of the font; this is its top row, and bit 7 is the leftmost
    // pixel.
    const unsigned char row0 = g_uc_ZOL_DBG_CHARSET[8];
    for (int x = 0; x < 8; x += 2) {
        // For the pair starting at even x, pixel x uses bit 7-x and goes in the low nibble, while
        // pixel x+1 uses bit 6-x and goes in the high nibble.
        const unsigned lo = (row0 >> (7 - x)) & 1 ? 7 : 5, hi = (row0 >> (6 - x)) & 1 ? 7 : 5;
        EXPECT_EQ(Frame()[(320 * y0 + x) / 2], (unsigned char)(lo | hi << 4)) << x;
    }

    Mode(0, 24);
    ZOL_DbgClrScr(2, 6);
    ZOL_DbgColor(7, 5);
    ZOL_DbgPrint("\xDD");
    ZOL_DbgDrawScr(0, kFrame);
    const unsigned char *ink = Frame() + 3 * (320 * y0);
    EXPECT_EQ(ink[0], 0x77); // 0xEEEE77: blue, green, red
    EXPECT_EQ(ink[1], 0xEE);
    EXPECT_EQ(ink[2], 0xEE);
    const unsigned char *paper = Frame() + 3 * (320 * y0 + 4);
    EXPECT_EQ(paper[0], 0x55); // 0x00CC55
    EXPECT_EQ(paper[1], 0xCC);
    EXPECT_EQ(paper[2], 0x00);
    // Byte 2 of the first pixel is its red component.
    EXPECT_EQ(Frame()[2], 0x88); // border red 0x880000

    Mode(0, 16);
    ZOL_DbgClrScr(2, 6);
    ZOL_DbgColor(7, 5);
    ZOL_DbgPrint("\xDD");
    ZOL_DbgDrawScr(0, kFrame);
    EXPECT_EQ(Px16(0, y0), 0xEF6E);
    EXPECT_EQ(Px16(4, y0), 0x066A);
    EXPECT_EQ(Px16(0, 0), 0x8800);
}

TEST_F(Console, FlagRangesDecideWhatIsDrawn)
{
    Mode(0, 16);
    ZOL_DbgClrScr(2, 6);
    ZOL_DbgColor(1, 0);
    ZOL_DbgPrint("\xDD");
    const int y0 = 20;

    Fill16(0x1234);
    // Flag 4 leaves the border and empty cells as they were but draws both ink and paper of used
    // cells.
    ZOL_DbgDrawScr(4, kFrame);
    EXPECT_EQ(Px16(0, 0), 0x1234);      // no border
    EXPECT_EQ(Px16(8, y0), 0x1234);     // empty cells left alone
    EXPECT_EQ(Px16(0, y0), 0xFFFF);     // ink
    EXPECT_EQ(Px16(4, y0), 0x0000);     // paper

    Fill16(0x1234);
    // Flag 8 draws ink only.
    ZOL_DbgDrawScr(8, kFrame);
    EXPECT_EQ(Px16(0, y0), 0xFFFF);     // ink only
    EXPECT_EQ(Px16(4, y0), 0x1234);     // paper is transparent
    EXPECT_EQ(Px16(0, 0), 0x1234);
}

TEST_F(Console, BlendLevelsMixWithThePicture)
{
    struct Case {
        unsigned flags;
        int border; // colour index
        // These fields hold the 16-bit and 8-bit-per-channel pixel values from before and after
        // drawing.
        unsigned short old16, want16;
        unsigned char old8, want8;
    } cases[] = {
        {0, 1, 0x0000, 0xFFFF, 0x00, 0xFF},
        {1, 1, 0x0000, 0xB5D6, 0x00, 0xBE}, // 3/4 white
        {2, 1, 0x0000, 0x7BEF, 0x00, 0x7F}, // 1/2 white
        {3, 1, 0x0000, 0x39E7, 0x00, 0x3F}, // 1/4 white
        {1, 0, 0xFFFF, 0x39E7, 0xFF, 0x3F}, // black over white: 1/4 of the old pixel
        {3, 0, 0xFFFF, 0xB5D6, 0xFF, 0xBE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        Mode(0, 16);
        // The border and background use the same colour, so a border pixel and a pixel in an empty
        // cell must blend to the same value.
        ZOL_DbgClrScr(c.border, c.border);
        Fill16(c.old16);
        ZOL_DbgDrawScr(c.flags, kFrame);
        EXPECT_EQ(Px16(5, 5), c.want16);   // border
        EXPECT_EQ(Px16(50, 50), c.want16); // empty cell, same colour and level

        Mode(0, 24);
        ZOL_DbgClrScr(c.border, c.border);
        // At 24 bits every channel byte is set to old8, across 320*240*3 bytes.
        std::memset(Frame(), c.old8, 320 * 240 * 3);
        ZOL_DbgDrawScr(c.flags, kFrame);
        EXPECT_EQ(Frame()[0], c.want8);
        // This is the red byte of pixel (50, 50), inside an empty cell.
        EXPECT_EQ(Frame()[3 * (50 + 320 * 50) + 2], c.want8);
    }
}

TEST_F(Console, FramesOutsideVideoMemoryAreNotDrawn)
{
    Mode(0, 16);
    unsigned char *end = (unsigned char *)base_ + ZOL_VIDEO_MEM_SIZE - 16;
    std::memset(end, 0x5A, 16);
    // Both a frame that would run past the end of video memory and a negative offset return 0, and
    // the 16 marker bytes must stay unchanged.
    EXPECT_EQ(ZOL_DbgDrawScr(0, ZOL_VIDEO_MEM_SIZE - 16), 0);
    EXPECT_EQ(ZOL_DbgDrawScr(0, -4), 0);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(end[i], 0x5A);
}

TEST_F(Console, TitleCardIsWhiteOnBlack)
{
    Mode(0, 16);
    Fill16(0x1234);
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgColor(1, 0);
    // Cell (15, 23) starts at x = 15*8 = 120 and y = 20 + 23*8 = 204.
    ZOL_DbgGotoXY(15, 23);
    ZOL_DbgPrint("Zolvane - Kalmeth - Ostrel");
    ZOL_DbgDrawScr(0, kFrame);
    // 'Z' in cell (15, 23): 120 + x, 20 + 184 + y.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool ink = (g_uc_ZOL_DBG_CHARSET['Z' * 8 + y] >> (7 - x)) & 1;
            ASSERT_EQ(Px16(120 + x, 204 + y), ink ? 0xFFFF : 0x0000) << x << "," << y;
        }
    std::set<unsigned short> colours;
    for (int i = 0; i < 320 * 240; i++)
        colours.insert(((unsigned short *)Frame())[i]);
    // Border, background and paper are all black and the ink is white, so the whole frame holds
    // only those two values.
    EXPECT_EQ(colours, (std::set<unsigned short>{0x0000, 0xFFFF}));
}

// ---- Font ----------------------------------------------------------------------------------------------------

TEST(ConsoleFont, EveryGlyphIsDrawnAndPrintableOnesDiffer)
{
    auto glyph = [](int c) { return std::string((const char *)g_uc_ZOL_DBG_CHARSET + 8 * c, 8); };
    EXPECT_EQ(glyph(0), std::string(8, '\0'));
    EXPECT_EQ(glyph(0x20), std::string(8, '\0'));
    std::set<std::string> seen;
    // Codes 1 to 254 other than the space must each have a glyph with at least one set pixel.
    for (int c = 1; c < 255; c++) {
        if (c == 0x20)
            continue;
        EXPECT_NE(glyph(c), std::string(8, '\0')) << std::hex << c;
        // insert reports false for an 8-byte pattern already seen, which flags a duplicate glyph.
        EXPECT_TRUE(seen.insert(glyph(c)).second) << "glyph 0x" << std::hex << c << " repeats another";
    }
    // Box drawing joins: the horizontal line runs through both edges of the cell,
    // the vertical one through top and bottom.
    EXPECT_EQ(g_uc_ZOL_DBG_CHARSET[0xC4 * 8 + 3], 0xFF);
    EXPECT_EQ(g_uc_ZOL_DBG_CHARSET[0xB3 * 8 + 0], g_uc_ZOL_DBG_CHARSET[0xB3 * 8 + 7]);
    // The top row of the cross glyph must match the top row of the vertical line so the two join.
    EXPECT_EQ(g_uc_ZOL_DBG_CHARSET[0xC5 * 8 + 0], g_uc_ZOL_DBG_CHARSET[0xB3 * 8 + 0]);
}

} // namespace
