// The terminal and logo intro: its schedule, the boot terminal's script
// language and pacing, the pointer, the packed logo tables and their blur,
// the reveal bands and the vector words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dp_logo.h"
#include "platform_headless.h"
#include "test_support.h"
#include "zol_basictools.h"
#include "zol_lowLevelWin.h"
#include "zol_lowlevel.h"

namespace {

// Colours of the 16-bit 5-6-5 frames: the tests expect BLUE around the terminal window and in its
// rows, WHITE in the window frame and the typed letters, and ORANGE in the lit cursor.
const unsigned short BLUE = 0x02B5, WHITE = 0xFFFF, ORANGE = 0xFC40;

// Finds the cell code of a character: the terminal's cells hold indices into g_ucTerminalCharMap,
// so the same index also picks the glyph in AMIGAFONT at 16 bytes per glyph.
int Glyph(char c)
{
    for (int i = 0; i < 108; i++)
        if (g_ucTerminalCharMap[i] == (unsigned char)c)
            return i;
    // A character outside the 108-entry map has no cell code; the callers here only pass
    // characters that are in the map.
    return -1;
}

// Puts the terminal back to the state it has at program start, typing 'script'.
void RestartTerminal(const char *script, int length)
{
    // With s_bInit cleared, the next Draw_Terminal starts over as on its first call. The three
    // time fields and the speed are zeroed so a run can start again at terminal time 0, which
    // every test here does.
    s_bInit = 0;
    s_script_pos = 0;
    s_cur_x = s_cur_y = 0;
    s_lastTimeWrite = 0;
    s_blinkTime = 0;
    s_lastTime = 0;
    s_nSpeed = 0;
    std::memset(s_scrn, 0xEE, sizeof s_scrn); // must be cleared by the first call
    // Only the pointer is kept, so the fixture holds each test script in its member 'script' for
    // as long as the terminal types from it.
    s_pScript = script;
    s_nScriptLen = length;
}

class LogoIntro : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZOL_PreCalc_SinCos(0, 0); }
    void SetUp() override
    {
        // The frame is sized for the largest mode, 360x288, and filled with 0x1234, so a 320x240
        // or 360x288 frame fits and untouched pixels stand out.
        RestartTerminal(g_szTerminalScript, 256);
        frame.assign(360 * 288, 0x1234);
    }
    // Pointing the terminal back at the built-in script keeps its static pointer from referring to
    // this fixture's string once the fixture is gone.
    void TearDown() override { RestartTerminal(g_szTerminalScript, 256); }

    // Runs the terminal at terminal time u on a 320x240 frame.
    void Term(int u, int W = 320, int H = 240) { Draw_Terminal(frame.data(), W, H, u); }
    // Types a whole test script (every character's time has come).
    void Type(const std::string &s)
    {
        script = s;
        RestartTerminal(script.c_str(), (int)script.size());
        Term(1000000);
    }
    // The grid is 38 cells wide; with 15 rows it holds the 570 cells that the snapshot and the
    // clear check cover. A cell of 0 is blank.
    int Cell(int col, int row) const { return s_scrn[row * 38 + col]; }
    // Renders a row as text: a blank cell shows as '.', and trailing blanks are dropped, so "" is
    // an empty row and "..C" has C in column 2.
    std::string Row(int row) const
    {
        std::string r;
        for (int c = 0; c < 38; c++)
            r += Cell(c, row) ? (char)g_ucTerminalCharMap[Cell(c, row)] : '.';
        while (!r.empty() && r.back() == '.')
            r.pop_back();
        return r;
    }
    // The stride defaults to 320; pass W when the frame was drawn 360 wide.
    unsigned short Px(int x, int y, int W = 320) const { return frame[y * W + x]; }

    std::vector<unsigned short> frame;
    std::string script;
};

// ---- Script language ------------------------------------------------------------------

struct ScriptCase {
    const char *name, *script;
    const char *row0, *row1;
    int curX, curY;
};

TEST_F(LogoIntro, ScriptCodesMoveTheCursorAndEditTheCells)
{
    // Traces: "ABCD~L~L~d" leaves the cursor at 4, two lefts bring it to 2, and ~d removes the B
    // before it and pulls CD left, ending at column 1. Tabs stop at multiples of 5: from column 2
    // to 5, and from the stop at 5 on to 10.
    const ScriptCase cases[] = {
        {"new line", "AB~nC", "AB", "C", 1, 1},
        {"line feed keeps the column", "AB~DC", "AB", "..C", 3, 1},
        {"left overwrites", "ABC~L~LX", "AXC", "", 2, 0},
        {"left stops at 0", "~L~LX", "X", "", 1, 0},
        {"right", "~RX", ".X", "", 2, 0},
        {"up", "A~n~UX", "X", "", 1, 0},
        {"up stops at 0", "~UX", "X", "", 1, 0},
        {"tab", "AB~tX", "AB...X", "", 6, 0},
        {"tab from a stop", "ABCDE~tX", "ABCDE.....X", "", 11, 0},
        {"clear", "AB~nCD~cX", "X", "", 1, 0},
        {"delete at the end", "ABC~d", "AB", "", 2, 0},
        {"delete pulls the rest left", "ABCD~L~L~d", "ACD", "", 1, 0},
        {"delete at column 0 does nothing", "~dAB", "AB", "", 2, 0},
        {"~ before an unknown letter types it", "~xY", "xY", "", 2, 0},
        {"~ before a digit types it", "A~7", "A7", "", 2, 0},
        {"a lone ~ at the end", "AB~", "AB", "", 2, 0},
        {"characters outside the map", "A`B", "AB", "", 2, 0},
        {"speed and pause codes type nothing", "~sA~N~pB~f~FC", "ABC", "", 3, 0},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.name);
        Type(c.script);
        EXPECT_EQ(Row(0), c.row0);
        EXPECT_EQ(Row(1), c.row1);
        EXPECT_EQ(s_cur_x, c.curX);
        EXPECT_EQ(s_cur_y, c.curY);
        // Each case must use its whole script, including a lone trailing ~ and the codes that type
        // nothing.
        EXPECT_EQ(s_script_pos, (int)script.size());
    }
}

TEST_F(LogoIntro, TabStopsAtTheLastColumn)
{
    // 36 letters leave the cursor at 36. The next multiple of 5 would be 40, past the 38 columns,
    // so the tab stops at 37, and X in the last column wraps the cursor to row 1.
    std::string s(36, 'a');
    Type(s + "~tX");
    EXPECT_EQ(Cell(37, 0), Glyph('X'));
    EXPECT_EQ(s_cur_x, 0); // past column 37: wrapped
    EXPECT_EQ(s_cur_y, 1);
}

TEST_F(LogoIntro, LongLinesWrapAndLineFeedsScrollBelowTheLastRow)
{
    // 39 characters: 38 fill row 0 and the 39th wraps to column 0 of row 1.
    Type(std::string(38, 'a') + "b");
    EXPECT_EQ(Row(0), std::string(38, 'a'));
    EXPECT_EQ(Row(1), "b");

    // 16 lines A..P: the grid holds 15, so A scrolls off and P is on row 14.
    std::string s;
    // Builds "A~nB~n…P" with no line feed after P, so exactly 16 lines are typed.
    for (char c = 'A'; c <= 'P'; c++)
        s += std::string(1, c) + (c < 'P' ? "~n" : "");
    Type(s);
    EXPECT_EQ(Row(0), "B");
    EXPECT_EQ(Row(13), "O");
    EXPECT_EQ(Row(14), "P");
    EXPECT_EQ(s_cur_y, 14);
    // One more line feed clears the bottom row and stays there.
    Type(s + "~n");
    EXPECT_EQ(Row(0), "C");
    EXPECT_EQ(Row(14), "");
    EXPECT_EQ(s_cur_y, 14);
}

TEST_F(LogoIntro, TypingDelaysAndPausesFollowTheSpeed)
{
    // Speed -1: 250 ms a character; speed 0: 92 ms, pauses 700 ms.
    script = "~sAB~N~pC";
    RestartTerminal(script.c_str(), (int)script.size());
    // Trace of "~sAB~N~pC": at speed -1 A is due at 250 and B at 500; after ~N and ~p, C is due at
    // 500 + 92 + 700 + 92 = 1384. Each step one millisecond earlier checks that nothing is typed
    // early.
    struct Step {
        int u;
        const char *row;
    } steps[] = {{0, ""}, {249, ""}, {250, "A"}, {499, "A"}, {500, "AB"}, {500 + 92 + 700 + 91, "AB"},
                 {500 + 92 + 700 + 92, "ABC"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.u);
        Term(s.u);
        EXPECT_EQ(Row(0), s.row);
    }
}

// ---- Pacing ------------------------------------------------------------------------------

struct TermState {
    std::vector<unsigned char> cells;
    int pos, x, y;
    bool operator==(const TermState &o) const { return cells == o.cells && pos == o.pos && x == o.x && y == o.y; }
};

TEST_F(LogoIntro, TypingDoesNotDependOnTheFrameRate)
{
    // The snapshot is all that typing changes: the 570 cells, the script position and the cursor.
    auto snapshot = [] { return TermState{std::vector<unsigned char>(s_scrn, s_scrn + 570), s_script_pos, s_cur_x, s_cur_y}; };
    std::vector<TermState> slow, fast;
    RestartTerminal(g_szTerminalScript, 256);
    // One call per second for 13 seconds, against 60 calls per second below. Both sample the same
    // moments, since f * 1000 / 60 is exactly 1000 * second at every 60th frame. Equal snapshots
    // mean typing depends only on time, not on how often the terminal is drawn.
    for (int second = 1; second <= 13; second++) {
        Term(second * 1000);
        slow.push_back(snapshot());
    }
    RestartTerminal(g_szTerminalScript, 256);
    // Integer division gives uneven steps of 16 or 17 ms, like a real 60 Hz frame clock.
    for (int f = 1; f <= 13 * 60; f++) {
        Term(f * 1000 / 60);
        if (f % 60 == 0)
            fast.push_back(snapshot());
    }
    ASSERT_EQ(slow.size(), fast.size());
    for (size_t i = 0; i < slow.size(); i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(slow[i] == fast[i]);
    }
    // By then every message is out.
    EXPECT_EQ(Row(0).substr(0, 4), "(C)."); // a typed space is a blank cell
    // 236 is the script position that the flicker test below takes as the end of the last message.
    EXPECT_GE(s_script_pos, 236);
}

TEST_F(LogoIntro, RowsFlickerOnceTheLastMessageIsTyped)
{
    // 9274 and 9275 bracket the moment the script passes position 236.
    Term(9274);
    EXPECT_LT(s_script_pos, 236);
    Term(9275);
    EXPECT_GE(s_script_pos, 236);
    // This frame decided its colours before typing: still blue. The next one flickers.
    EXPECT_EQ(Px(1, 230), BLUE);
    // Column 319 is sampled on every row: a row must hold one colour (318 equals 319) with no red
    // bits, and more than 200 of the 240 rows must leave blue.
    Term(9300);
    int nonBlue = 0;
    for (int y = 0; y < 240; y++) {
        unsigned short c = Px(319, y);
        EXPECT_EQ(c & 0xF800, 0) << "no red in the flicker";
        EXPECT_EQ(Px(318, y), c) << "one colour per row";
        nonBlue += c != BLUE;
    }
    EXPECT_GT(nonBlue, 200);
    // The terminal part ends (16000 ms, terminal time 13750) before the pauses do.
    Term(13749);
    EXPECT_LT(s_script_pos, 256);
}

TEST_F(LogoIntro, CursorBlinksAndStaysLitWhileTyping)
{
    // Cells are 8 pixels wide from x = 6 and the first row starts at y = 21; the pixel 5 rows into
    // the cursor's cell on row 0 tells whether it is lit.
    auto cursorLit = [&] { return Px(6 + 8 * s_cur_x, 21 + 5) == ORANGE; };
    // Nothing to type: lit for the first 150 ms of every 500.
    script = "";
    RestartTerminal(script.c_str(), 0);
    const struct {
        int u;
        bool lit;
    } idle[] = {{0, true}, {149, true}, {150, false}, {499, false}, {500, true}, {649, true}, {650, false}};
    for (const auto &s : idle) {
        Term(s.u);
        EXPECT_EQ(cursorLit(), s.lit) << "idle u " << s.u;
    }
    // Typing restarts the blink: 'A' is typed at 92 ms.
    script = "A";
    RestartTerminal(script.c_str(), 1);
    const struct {
        int u;
        bool lit;
    } typing[] = {{0, true}, {91, true}, {92, true}, {92 + 149, true}, {92 + 150, false}, {92 + 499, false}, {92 + 500, true}};
    // Typing A at 92 restarts the blink: lit through 92 + 149 = 241, dark from 242, lit again at
    // 592.
    for (const auto &s : typing) {
        Term(s.u);
        EXPECT_EQ(cursorLit(), s.lit) << "typing u " << s.u;
    }
    EXPECT_EQ(s_cur_x, 1);
    // The typed letter shows in white in its cell.
    const unsigned char *g = AMIGAFONT + Glyph('A') * 16;
    for (int r = 0; r < 16; r++)
        for (int b = 0; b < 8; b++)
            if (g[r] & (1 << b)) {
                EXPECT_EQ(Px(6 + b, 21 + r), WHITE);
            }
}

// ---- Geometry -------------------------------------------------------------------------------

TEST_F(LogoIntro, WideScreensMoveTheWindow20RightAnd2Down)
{
    // On 320x240 the window's left edge is 2 pixels thick at x 2 and 3. The 360x288 checks below
    // find it 20 pixels further right, at 22 and 23, with blue on both sides.
    Term(0);
    EXPECT_EQ(Px(2, 100), WHITE); // left edge, thickness 2 at x = 3
    EXPECT_EQ(Px(3, 100), WHITE);
    EXPECT_EQ(Px(1, 100), BLUE);
    RestartTerminal(g_szTerminalScript, 256);
    Term(0, 360, 288);
    EXPECT_EQ(Px(22, 100, 360), WHITE);
    EXPECT_EQ(Px(23, 100, 360), WHITE);
    EXPECT_EQ(Px(21, 100, 360), BLUE);
    EXPECT_EQ(Px(24, 100, 360), BLUE);
    // Title bar (18 thick about y 11, origin 2 lower) and its text.
    EXPECT_EQ(Px(100, 4, 360), WHITE);
    EXPECT_EQ(Px(100, 3, 360), BLUE);
}

TEST_F(LogoIntro, GlyphsBelowA240LineFrameAreClipped)
{
    // Rows 13 and 14 lie partly and wholly below a 240-line frame.
    std::vector<unsigned short> big(320 * 240 + 64, 0x5555);
    std::string s;
    for (int i = 0; i < 13; i++)
        s += "~n";
    s += std::string(38, 'x') + std::string(37, '#');
    script = s;
    RestartTerminal(script.c_str(), (int)script.size());
    Draw_Terminal(big.data(), 320, 240, 1000000);
    EXPECT_EQ(Row(13), std::string(38, 'x'));
    EXPECT_EQ(Row(14), std::string(37, '#'));
    for (int i = 320 * 240; i < (int)big.size(); i++)
        ASSERT_EQ(big[i], 0x5555) << "written past the frame";
}

TEST_F(LogoIntro, PointerIsKeyedAndClipped)
{
    std::vector<unsigned short> buf(320 * 240 + 64, 0x1111);
    // The pointer is 22x22; pixels keyed 0xF81F are skipped, so the 0x1111 background stays there
    // and every other pixel is copied.
    DrawAmigaMouse(buf.data(), 320, 240, 10, 20);
    for (int y = 0; y < 22; y++)
        for (int x = 0; x < 22; x++) {
            unsigned short s = BMP_AMIGAMOUSE[y * 22 + x];
            EXPECT_EQ(buf[(20 + y) * 320 + 10 + x], s == 0xF81F ? 0x1111 : s);
        }
    // At (310, 230) only a 10x10 corner lies on screen; the rest must be clipped, not written past
    // the frame or wrapped.
    DrawAmigaMouse(buf.data(), 320, 240, 310, 230);
    for (int i = 320 * 240; i < (int)buf.size(); i++)
        ASSERT_EQ(buf[i], 0x1111) << "written past the frame";
    EXPECT_EQ(buf[230 * 320 + 310], BMP_AMIGAMOUSE[0]);
}

// ---- The part's schedule ----------------------------------------------------------------------

class LogoIntroPart : public LogoIntro {
protected:
    // Each test gets a headless video setup and a freshly initialised part.
    void SetUp() override
    {
        LogoIntro::SetUp();
        ASSERT_EQ(StartHeadlessAPI(), 0);
        ZOL_DP_Logo_Init(0);
        // The tables and polar words, as the grey screens prepare them.
        s_nPrepareLogo = 0;
        ZOL_DP_Logo_Paint(0, 66000, 0);
        ZOL_DP_Logo_Paint(16, 66000, 0);
        ZOL_DP_Logo_Paint(33, 66000, 0);
        ZOL_DP_Logo_Paint(750, 66000, 0);
        ZOL_DP_Logo_Paint(766, 66000, 0);
        ASSERT_EQ(s_nPrepareLogo, 5);
    }
    void TearDown() override
    {
        ZOL_FreeLowLevelAPI(1);
        LogoIntro::TearDown();
    }
    // Paints time t and returns the frame that was put on show.
    std::vector<unsigned short> Shown(int t, unsigned mode = 0)
    {
        // Mode 0 is 320x240, mode 26 is 360x288, and any other mode is 360x240.
        const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;
        ZOL_DP_Logo_Paint((unsigned)t, 66000, mode);
        void *base = 0;
        ZOL_GetVideoBasePtr(&base);
        // Reads the frame at g_ulRGBVideoMemOffset after the paint, which is the buffer just put
        // on show, and copies its W x H pixels.
        const unsigned short *f = (const unsigned short *)((unsigned char *)base + g_ulRGBVideoMemOffset);
        return std::vector<unsigned short>(f, f + W * H);
    }
};

TEST_F(LogoIntroPart, GreyScreensThenTheTerminal)
{
    struct Flat {
        int t;
        unsigned short colour;
    } flats[] = {{749, 0x4208}, {750, 0x8C51}, {1499, 0x8C51}, {1500, 0xF79E}, {2249, 0xF79E}};
    // The grey screens fill the whole frame in three steps of 750 ms: 0x4208 up to 749, 0x8C51 up
    // to 1499, 0xF79E up to 2249.
    for (const Flat &f : flats) {
        SCOPED_TRACE(f.t);
        std::vector<unsigned short> px = Shown(f.t);
        for (unsigned short p : px)
            ASSERT_EQ(p, f.colour);
    }
    // 2250: an empty window with the pointer at (2, 2).
    std::vector<unsigned short> px = Shown(2250);
    EXPECT_EQ(px[230 * 320 + 1], BLUE);
    EXPECT_EQ(px[2 * 320 + 2], BMP_AMIGAMOUSE[0]);
    // RestartTerminal filled the cells with 0xEE, so all 570 at zero shows the terminal's first
    // call, at 2250, cleared them.
    for (int i = 0; i < 570; i++)
        ASSERT_EQ(s_scrn[i], 0) << "cell " << i;
    EXPECT_EQ(px[21 * 320 + 6 + 3], ORANGE); // the cursor, lit
}

TEST_F(LogoIntroPart, FramesAlternateBetweenTheTwoBuffers)
{
    // Three paints in a row: the second must show the other buffer and the third must come back to
    // the first.
    Shown(800);
    const unsigned first = g_ulRGBVideoMemOffset;
    Shown(816);
    const unsigned second = g_ulRGBVideoMemOffset;
    Shown(833);
    EXPECT_NE(first, second);
    // The two frame buffers lie at 0x220000 and 0x26C000 in video memory; either may come first.
    EXPECT_TRUE((first == 0x220000 && second == 0x26C000) || (first == 0x26C000 && second == 0x220000));
    EXPECT_EQ(g_ulRGBVideoMemOffset, first);
    EXPECT_EQ(g_nColorBitDepth, 16);
    EXPECT_EQ(ZOL_DP_Logo_Reset(), 1);
    EXPECT_EQ(g_bLogoFirstPaint, 0);
}

TEST_F(LogoIntroPart, PointerGlidesFromTheCornerToTheWindowsBottom)
{
    // Terminal time u is t - 2250. The pointer waits at (2, 2) until u = 1750, then glides in a
    // straight line: halfway, at u = 2250, it is at (2 + 250 / 2, 2 + 180 / 2) = (127, 92), and
    // from u = 2750 it rests at (252, 182).
    struct Pos {
        int u, x, y;
    } cases[] = {{1749, 2, 2}, {1750, 2, 2}, {2250, 127, 92}, {2750, 252, 182}, {9000, 252, 182}};
    for (unsigned mode : {0u, 26u}) {
        for (const Pos &p : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " u " << p.u);
            const int W = mode == 0 ? 320 : 360, dx = mode == 0 ? 0 : 20, dy = mode == 0 ? 0 : 2;
            std::vector<unsigned short> px = Shown(2250 + p.u, mode);
            // The pointer's opaque outline pixels sit at its top-left.
            EXPECT_EQ(px[(p.y + dy) * W + p.x + dx], BMP_AMIGAMOUSE[0]);
            // Index 23 of the 22-wide sprite is row 1, column 1: a second outline pixel along the
            // pointer's diagonal.
            EXPECT_EQ(px[(p.y + dy + 1) * W + p.x + dx + 1], BMP_AMIGAMOUSE[23]);
        }
    }
}

TEST_F(LogoIntroPart, EachPhaseShowsItsLogoOrWord)
{
    enum { LOGO, WORD, TERMINAL };
    // The schedule after the terminal alternates 8000 ms logos and 6000 ms words: logo 1 from
    // 16000, word 0 from 24000, logo 0 from 30000, word 1 from 38000, logo 2 from 44000, word 2
    // from 52000 and logo 3 from 58000 to 65999; local is t minus the phase start.
    struct Phase {
        int t, kind, index, local;
    } phases[] = {
        {15999, TERMINAL, 0, 0},  {16000, LOGO, 1, 0},    {20000, LOGO, 1, 4000},  {23999, LOGO, 1, 7999},
        {24000, WORD, 0, 0},      {27000, WORD, 0, 3000}, {29999, WORD, 0, 5999},  {30000, LOGO, 0, 0},
        {34000, LOGO, 0, 4000},   {37999, LOGO, 0, 7999}, {38000, WORD, 1, 0},     {41000, WORD, 1, 3000},
        {44000, LOGO, 2, 0},      {48000, LOGO, 2, 4000}, {51999, LOGO, 2, 7999},  {52000, WORD, 2, 0},
        {55000, WORD, 2, 3000},   {58000, LOGO, 3, 0},    {62000, LOGO, 3, 4000},  {65999, LOGO, 3, 7999},
    };
    for (unsigned mode : {0u, 12u, 26u}) {
        const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;
        for (const Phase &p : phases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " t " << p.t);
            std::vector<unsigned short> px = Shown(p.t, mode);
            std::vector<unsigned short> want(W * H, 0x1234);
            if (p.kind == TERMINAL) {
                EXPECT_EQ(px[100 * W + (W == 320 ? 2 : 22)], WHITE); // the window's left edge
                continue;
            }
            // The expected frame is drawn directly with the same index, local time and phase
            // length, so the part's frame must match it pixel for pixel.
            if (p.kind == LOGO)
                DrawLogoBitmap2(want.data(), W, H, p.index, p.local, 8000);
            else
                DrawInterLogo(want.data(), W, H, p.index, p.local, 6000);
            EXPECT_TRUE(px == want);
        }
    }
}

TEST_F(LogoIntroPart, SharpLogosShowTheirPicturesCroppedToTheScreen)
{
    const unsigned short *pictures[4] = {BMP_KALMETH, BMP_ZOL, BMP_OSTRELLOGO, BMP_ORVALITH};
    const int at[4] = {34000, 20000, 48000, 62000};
    for (unsigned mode : {0u, 12u, 26u}) {
        const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;
        // The pictures are 360x288; smaller frames show their middle, 20 columns in when 320 wide
        // and 20 rows down when 240 high.
        const int xo = W == 320 ? 20 : 0, yo = H == 240 ? 20 : 0;
        for (int logo = 0; logo < 4; logo++) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " logo " << logo);
            std::vector<unsigned short> px = Shown(at[logo], mode);
            int diff = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    diff += px[y * W + x] != pictures[logo][(y + yo) * 360 + x + xo];
            EXPECT_EQ(diff, 0);
        }
    }
}

TEST_F(LogoIntroPart, PreparationKeepsUpEvenAtOneFramePerSecond)
{
    // Zeroing the Orvalith table first makes the later non-zero check prove that the last
    // preparation step really ran.
    std::memset(g_ulLogo_Vesk, 0, sizeof g_ulLogo_Vesk);
    s_nPrepareLogo = 0;
    Shown(0);
    EXPECT_EQ(s_nPrepareLogo, 1);
    Shown(1000);
    EXPECT_EQ(s_nPrepareLogo, 2);
    // One frame a second still finishes: a single paint at 2000 takes the count from 2 to 5, so
    // the tables are ready before any logo is shown.
    Shown(2000);
    EXPECT_EQ(s_nPrepareLogo, 5);
    EXPECT_NE(g_ulLogo_Vesk[180 * 288 + 144], 0u);

    // At 60 frames a second: three steps on the dark grey screen, two on the grey one.
    s_nPrepareLogo = 0;
    int t = 0;
    // Frames 0, 16, …, 736 are 47 paints on the dark grey screen; three preparation steps are
    // expected there.
    for (; t < 750; t += 16)
        Shown(t);
    EXPECT_EQ(s_nPrepareLogo, 3);
    Shown(750);
    EXPECT_EQ(s_nPrepareLogo, 4);
    Shown(766);
    EXPECT_EQ(s_nPrepareLogo, 5);
}

// ---- Logo tables and blur ---------------------------------------------------------------------

TEST_F(LogoIntroPart, PackedTablesHoldTheTop4BitsOfEachChannelColumnByColumn)
{
    const struct {
        const unsigned short *pic;
        const unsigned *table;
    } logos[4] = {{BMP_KALMETH, g_ulLogo_Kalmeth}, {BMP_ZOL, g_ulLogo_Zol}, {BMP_OSTRELLOGO, g_ulLogo_OSTREL},
                  {BMP_ORVALITH, g_ulLogo_Vesk}};
    for (int l = 0; l < 4; l++) {
        SCOPED_TRACE(l);
        for (int x = 0; x < 360; x += 7) {
            for (int y = 0; y < 288; y += 5) {
                // The picture is row-major (y * 360 + x) but the table is column-major (x * 288 +
                // y); only every 7th column and 5th row are checked.
                const unsigned v = logos[l].pic[y * 360 + x], p = logos[l].table[x * 288 + y];
                const unsigned r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
                ASSERT_EQ((p >> 20) & 0x3FF, r5 >> 1);
                ASSERT_EQ((p >> 10) & 0x3FF, g6 >> 2);
                ASSERT_EQ(p & 0x3FF, b5 >> 1);
                // Only bits 20..23, 10..13 and 0..3 may be set, so each channel keeps four bits
                // and leaves the rest of its 10-bit field for sums.
                ASSERT_EQ(p & ~0x00F03C0Fu, 0u);
            }
        }
    }
    // Rebuilding from the picture gives the same table.
    std::vector<unsigned> before(g_ulLogo_Zol, g_ulLogo_Zol + 360 * 288);
    // Index 1 rebuilds the Zol table, the second entry of the list above.
    std::memset(g_ulLogo_Zol, 0, sizeof g_ulLogo_Zol);
    PrepareLogo(1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), g_ulLogo_Zol));
}

// Packs 4-bit channels into 10-bit fields at bits 20, 10 and 0, the layout of the logo tables; the
// spare bits give sums room before one channel spills into the next.
unsigned Pack(unsigned r4, unsigned g4, unsigned b4) { return (r4 << 20) | (g4 << 10) | b4; }

// Reference for LogoBlurColumn: sums the 2r + 1 samples around y, channel by channel, then scales
// by f and packs the result into 5-6-5.
unsigned short DirectBlur(const std::vector<unsigned> &P, int H, int y, int r, unsigned f)
{
    unsigned R = 0, G = 0, B = 0;
    for (int k = -r; k <= r; k++) {
        int i = y + k;
        // The top end mirrors without repeating row 0: with y = 0 and k = -2, sample 2 is read.
        if (i < 0)
            i = -i;
        // The bottom end repeats the last row: with H = 12, index 12 reads row 11 and index 13
        // reads row 10.
        if (i >= H)
            i = 2 * H - 1 - i;
        R += (P[i] >> 20) & 0x3FF;
        G += (P[i] >> 10) & 0x3FF;
        B += P[i] & 0x3FF;
    }
    // Clamping before the top bits are taken turns an overflowing product into a full channel
    // instead of letting it wrap to a dark one.
    R = std::min(R * f, 0xFF00u);
    G = std::min(G * f, 0xFFFFu);
    B = std::min(B * f, 0xFFFFu);
    // Red keeps bits 11..15 of its product, green bits 10..15 shifted into place, and blue bits
    // 11..15.
    return (unsigned short)((R & 0xF800) | (((G >> 8) & 0xFC) << 3) | ((B >> 8) >> 3));
}

TEST_F(LogoIntro, ColumnBlurMatchesADirectSumWithMirroredEnds)
{
    const int H = 12;
    std::vector<unsigned> P;
    for (int y = 0; y < H; y++)
        P.push_back(Pack((y * 5) % 16, 15 - y, (y * y) % 16));
    for (int r : {1, 2, 5, 11}) {
        for (unsigned f : {600u, 4369u / 4, 3000u}) {
            SCOPED_TRACE(testing::Message() << "r " << r << " f " << f);
            std::vector<unsigned short> out(H * 3, 0xABCD);
            // The output starts one short into the buffer with a stride of 3, so the shorts on
            // either side of each written pixel must keep 0xABCD. With H = 12 and r = 11, every
            // row's window reaches past both ends.
            LogoBlurColumn(out.data() + 1, 3, H, P.data(), r, 0, f);
            for (int y = 0; y < H; y++) {
                EXPECT_EQ(out[y * 3 + 1], DirectBlur(P, H, y, r, f)) << "row " << y;
                EXPECT_EQ(out[y * 3], 0xABCD);
                EXPECT_EQ(out[y * 3 + 2], 0xABCD);
            }
        }
    }
}

TEST_F(LogoIntro, ColumnBlurOfTheBrightestColumnAtTheLargestRadiusStaysWhite)
{
    // 61 samples of 15 fit the 10-bit fields: a white column stays white
    // (no channel carries into its neighbour).
    const int H = 240, r = 30;
    std::vector<unsigned> P(H, Pack(15, 15, 15));
    std::vector<unsigned short> out(H);
    // Worked numbers: 61 samples of 15 sum to 915, below the 10-bit limit of 1023; with f = 8900 /
    // 62 = 143, 915 * 143 = 130845 clamps to full, so every pixel is 0xFFFF.
    LogoBlurColumn(out.data(), 1, H, P.data(), r, 0, 8900 / (2 * r + 2));
    for (unsigned short p : out)
        ASSERT_EQ(p, 0xFFFF);
    // The correction never takes a channel below zero.
    std::vector<unsigned> dark(H, Pack(0, 1, 0));
    // With r = 20 the green sum is 41 * 1 = 41, and the correction takes 45 from each channel; the
    // result must be 0, not a wrapped, bright value.
    LogoBlurColumn(out.data(), 1, H, dark.data(), 20, 3 * Pack(15, 15, 15), 4200 / 42);
    for (unsigned short p : out)
        ASSERT_EQ(p, 0);
}

TEST_F(LogoIntroPart, BrightColumnsKeepTheirColourAtTheLargestRadius)
{
    // The radius formula peaks near 35 around column 145 early in a reveal;
    // the Ostrel logo's sky there is near white.
    const int x = 145, W = 320, H = 240;
    // Screen column 145 is picture column 165, and picture rows 20..39 are screen rows 0..19; a
    // top red nibble of 14 or more confirms the sky there is bright.
    for (int y = 20; y < 40; y++)
        ASSERT_GE(BMP_OSTRELLOGO[y * 360 + x + 20] >> 12, 14) << "the test needs a bright sky here";
    std::vector<unsigned short> out(W * H);
    // Logo 2 at local time 300 is early in the Ostrel reveal; the first 10 rows must keep red at
    // 24 or more of 31 and green at 44 or more of 63.
    DrawLogoBitmap2(out.data(), W, H, 2, 300, 8000);
    for (int y = 0; y < 10; y++) {
        const unsigned short p = out[y * W + x];
        EXPECT_GE(p >> 11, 24u) << "row " << y;
        EXPECT_GE((p >> 5) & 63, 44u) << "row " << y;
    }
}

TEST_F(LogoIntroPart, RevealBandsOpenAndCloseAtTheirEdges)
{
    // For each column, a count of H pixels equal to fill means the band covers it; between lo and
    // hi at least one logo pixel must show. E.g. logo 2 at time 0 shows only columns 159..161 in a
    // white frame, and logo 1 at 4000 shows every column.
    struct Band {
        int logo, a, lo, hi;
        unsigned short fill;
    } cases[] = {
        {2, 0, 159, 161, 0xFFFF},  {3, 0, 159, 161, 0x0000}, {2, 7999, 159, 161, 0x0000},
        {3, 7999, 159, 161, 0x0000}, {0, 0, 0, 0, 0x0000},     {0, 7999, 0, 1, 0xFFFF},
        {1, 0, 0, 0, 0x0000},       {1, 4000, 0, 319, 0},
    };
    const int W = 320, H = 240;
    for (const Band &b : cases) {
        SCOPED_TRACE(testing::Message() << "logo " << b.logo << " a " << b.a);
        std::vector<unsigned short> out(W * H, 0x1234);
        DrawLogoBitmap2(out.data(), W, H, b.logo, b.a, 8000);
        for (int x = 0; x < W; x++) {
            int filled = 0;
            for (int y = 0; y < H; y++)
                filled += out[y * W + x] == b.fill;
            if (x < b.lo || x > b.hi)
                EXPECT_EQ(filled, H) << "column " << x << " should be filled";
            else
                EXPECT_LT(filled, H) << "column " << x << " should show the logo";
        }
    }
}

// ---- Words --------------------------------------------------------------------------------------

TEST_F(LogoIntroPart, PolarWordsGiveBackTheirEndPoints)
{
    const struct {
        int (*lines)[8];
        int count, cx;
    } words[3] = {{g_IVE_WITH, 10, 140}, {g_IVE_AND, 13, 145}, {g_IVE_PRESENT, 27, 300}};
    for (const auto &w : words) {
        for (int i = 0; i < w.count; i++) {
            const int *rec = w.lines[i];
            for (int end = 0; end < 2; end++) {
                // Each record holds the two end points, x0 y0 x1 y1, followed by their polar forms
                // r0 a0 r1 a1; angles use 65535 for a full turn about (cx, 40), and the round trip
                // must land within 1.5 pixels.
                const double r = rec[4 + 2 * end], a = rec[5 + 2 * end] * 6.28318530718 / 65535;
                EXPECT_GE(rec[5 + 2 * end], 0);
                EXPECT_LE(rec[5 + 2 * end], 65535);
                EXPECT_NEAR(w.cx + r * std::cos(a), rec[2 * end], 1.5);
                EXPECT_NEAR(40 + r * std::sin(a), rec[1 + 2 * end], 1.5);
            }
        }
    }
}

TEST_F(LogoIntroPart, WordsFadeInAndOutInGreyOnTheirBackgrounds)
{
    // Word 0 fades in over black: half grey 0x7BEF at 187, white at 375, almost gone (0x0020) at
    // 5999. Word 1 draws black lines on white.
    struct Case {
        int word, c;
        unsigned short background, line;
    } cases[] = {
        {0, 0, 0x0000, 0x0000},    {0, 187, 0x0000, 0x7BEF}, {0, 375, 0x0000, 0xFFFF}, {0, 3000, 0x0000, 0xFFFF},
        {0, 5999, 0x0000, 0x0020}, {1, 0, 0xFFFF, 0xFFFF},   {1, 3000, 0xFFFF, 0x0000}, {1, 5800, 0xFFFF, 0x73AE},
        {2, 3000, 0x0000, 0xFFFF}, {2, 5700, 0x0000, 0xCE79},
    };
    for (unsigned mode : {0u, 26u}) {
        const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "word " << c.word << " c " << c.c);
            std::vector<unsigned short> out(W * H, 0x1234);
            DrawInterLogo(out.data(), W, H, c.word, c.c, 6000);
            int lines = 0, other = 0;
            // A frame may hold only the background and the word's current grey; when the two are
            // equal, as for word 0 at time 0, the frame is plain background.
            for (unsigned short p : out) {
                lines += p == c.line && p != c.background;
                other += p != c.line && p != c.background;
            }
            EXPECT_EQ(other, 0);
            if (c.line != c.background) {
                EXPECT_GT(lines, 500);
            }
        }
    }
}

} // namespace
