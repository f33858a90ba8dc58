// The voxel part: its colour helpers, the credits writer's clipping, the
// scroller's start and the landscape's fog and clipping on hand-made maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <cstring>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "dp_voxel.h"
#include "zol_lowlevel.h"

namespace {

const int W = 320, H = 240;

int Red(unsigned c) { return c >> 11; }
int Green(unsigned c) { return (c >> 5) & 63; }
int Blue(unsigned c) { return c & 31; }

class Voxel : public ::testing::Test {
protected:
    std::vector<unsigned short> frame;
    void SetUp() override
    {
        OSTREL_DP_Voxel_Init(0);
        s_ulScrollOffsetAbs = s_ulSinePosAbs = 0;
        frame.assign(W * H, 0);
    }
};

TEST_F(Voxel, ColourExamples)
{
    EXPECT_EQ(color(255, 255, 255), 0xFFFF);
    EXPECT_EQ(color(55, 143, 167), 0x3474);
    EXPECT_EQ(color(0, 0, 0), 0);
    EXPECT_EQ(blend1(0xFFFF, 0, 16), 0x8410);
    for (unsigned c : {0x0000u, 0x1234u, 0xF81Fu, 0x07E0u, 0xFFFFu, 0xA5A5u}) {
        EXPECT_EQ(blend1((unsigned short)c, 0, 32), c);
        EXPECT_EQ(blend1((unsigned short)c, 0, 0), 0);
        EXPECT_EQ(blend1(0, (unsigned short)c, 0), c);
    }
}

// Every channel is (a * k + b * (32 - k) + 16) >> 5, whatever the other channels hold.
TEST_F(Voxel, BlendMixesEachChannelWithRounding)
{
    unsigned seed = 12345;
    for (int n = 0; n < 2000; n++) {
        seed = seed * 1103515245u + 12345u;
        const unsigned short a = (unsigned short)(seed >> 8);
        seed = seed * 1103515245u + 12345u;
        const unsigned short b = (unsigned short)(seed >> 8);
        const int k = n % 33;
        const unsigned short m = blend1(a, b, k);
        ASSERT_EQ(Red(m), (Red(a) * k + Red(b) * (32 - k) + 16) >> 5) << a << " " << b << " " << k;
        ASSERT_EQ(Green(m), (Green(a) * k + Green(b) * (32 - k) + 16) >> 5) << a << " " << b << " " << k;
        ASSERT_EQ(Blue(m), (Blue(a) * k + Blue(b) * (32 - k) + 16) >> 5) << a << " " << b << " " << k;
    }
}

TEST_F(Voxel, InitConvertsTheTextsOnceAndFitsTheTablesToTheFrame)
{
    OSTREL_DP_Voxel_Init(26);
    EXPECT_EQ(RENDERWIDTH, 360);
    EXPECT_EQ(RENDERHEIGHT, 288);
    // " THE ORVALITH..." and 24 leading spaces before "The Orvalith".
    EXPECT_EQ(creditText[0], 0);
    EXPECT_EQ(creditText[1], 'T' - 0x20);
    EXPECT_EQ(creditText[2479], 107);
    EXPECT_EQ(scrollText[23], 0);
    EXPECT_EQ(scrollText[24], 10 + 10 + ('t' - 'a'));
    // The raster runs from just past red to pure blue on the last row.
    EXPECT_EQ(rasters[0], 0xF820);
    EXPECT_EQ(rasters[287], 0x001F);
    EXPECT_EQ(*std::min_element(ssine, ssine + 1024), 19);
    EXPECT_EQ(*std::max_element(ssine, ssine + 1024), 109);
    // Direction tables: one cell is 4096.
    EXPECT_EQ(cosTable[0], 4096);
    EXPECT_EQ(sinTable[900], 4096);
    EXPECT_EQ(sinTable[2700], -4096);
    // 60 degrees: sine 0.866 -> 4096 - 548, cosine 0.5 rounds up to 1, then 4096 - 2048.
    EXPECT_EQ(comboTable[600], 3548u << 16 | 2048u);
    EXPECT_EQ(toFP(-0.25), -1024);
}

// A strip of cursor blocks (ink on every row) against frame edges.
TEST_F(Voxel, CreditsClipAtTheFrameEdges)
{
    unsigned char saved[40];
    std::memcpy(saved, creditText, sizeof saved);
    std::memset(creditText, 95, sizeof saved);
    struct Case {
        int y;
        int firstRow, lastRow; // rows that may change (-1: none)
    } cases[] = {{-16, -1, -1}, {H - 1, H - 1, H - 1}, {H + 1, -1, -1}, {-15, 0, 2}, {100, 100, 117}};
    for (const Case &c : cases) {
        std::vector<unsigned short> f(W * H, 0x1234);
        credits(f.data(), c.y, 0);
        int white = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const unsigned short v = f[y * W + x];
                if (v == 0x1234)
                    continue;
                ASSERT_TRUE(y >= c.firstRow && y <= c.lastRow) << "y=" << c.y << " row " << y;
                ASSERT_LT(x, 241);
                white += v == 0xFFFF;
            }
        if (c.firstRow < 0)
            EXPECT_EQ(white, 0) << "y=" << c.y;
        else
            EXPECT_GT(white, 0) << "y=" << c.y;
    }
    // The strip's first row at the bottom: ink only, no shadow below the frame.
    std::vector<unsigned short> f(W * H, 0x1234);
    credits(f.data(), H - 1, 0);
    EXPECT_EQ(std::count(f.begin(), f.end(), 0), 0);
    std::memcpy(creditText, saved, sizeof saved);
}

TEST_F(Voxel, ScrollerStartsWithSpacesAndBringsTheTextInFromTheRight)
{
    scroller(frame.data(), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), W * H);
    scroller(frame.data(), 1000); // drawn at 0, then 100 columns on
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), W * H);
    scroller(frame.data(), 1000);
    // The text starts 24 characters in: 384 - 100 = 284 columns from the left.
    int ink = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned short v = frame[y * W + x];
            if (!v)
                continue;
            ASSERT_GE(x, 284);
            ASSERT_EQ(v, rasters[y]);
            ink++;
        }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(scrollPos, 6);
    EXPECT_EQ(scrollOffset, 4);
    EXPECT_EQ(sinePos, 250);
}

// A run that starts late (or a clock that jumps) reaches the state the
// scroller has when it ticks there frame by frame; a clock that goes back
// keeps every position inside its table.
TEST_F(Voxel, ScrollerAfterAJumpKeepsItsPhase)
{
    struct State {
        int pos, offset, sine;
        bool operator==(const State &o) const { return pos == o.pos && offset == o.offset && sine == o.sine; }
    };
    auto reset = [] {
        OSTREL_DP_Voxel_Init(0);
        s_ulScrollOffsetAbs = s_ulSinePosAbs = 0;
    };
    for (unsigned to : {4000u, 4200u, 14000u, 27999u}) {
        SCOPED_TRACE(to);
        reset();
        for (unsigned t = 0; t <= to; t += 4)
            scroller(frame.data(), t);
        scroller(frame.data(), to);
        const State ticked{scrollPos, scrollOffset, sinePos};
        reset();
        scroller(frame.data(), 0);
        scroller(frame.data(), to);
        EXPECT_TRUE((State{scrollPos, scrollOffset, sinePos} == ticked))
            << scrollPos << " " << scrollOffset << " " << sinePos << " ticked " << ticked.pos << " "
            << ticked.offset << " " << ticked.sine;
        EXPECT_EQ(sinePos, (int)(to / 4 % 1024));
    }
    // Backwards, by a little and by a lot.
    for (unsigned back : {27000u, 100u}) {
        scroller(frame.data(), back);
        EXPECT_GE(sinePos, 0);
        EXPECT_LE(sinePos, 1023);
        EXPECT_GE(scrollOffset, 0);
        EXPECT_LE(scrollOffset, 15);
    }
}

// Without video memory (the low-level API not started) Paint draws nothing.
TEST_F(Voxel, PaintWithoutVideoMemoryDrawsNothing)
{
    ZOL_FreeLowLevelAPI(0);
    void *base = &base;
    ZOL_GetVideoBasePtr(&base);
    ASSERT_EQ(base, nullptr);
    EXPECT_EQ(OSTREL_DP_Voxel_Paint(1000, 28000, 0), 0);
}

// A flat white plain at height 0: the ray sinks below it near step 175, the
// far rows fade out over steps 193..223 and the sky stays black.
TEST_F(Voxel, FlatMapFadesIntoTheFog)
{
    std::vector<unsigned> saved(comboMap, comboMap + 128 * 128);
    std::fill(comboMap, comboMap + 128 * 128, 0xFFFFu << 16);
    playerX = 12345 << 7;
    voxel(frame.data());
    std::copy(saved.begin(), saved.end(), comboMap);

    for (int x = 1; x < W; x++)
        for (int y = 0; y < H; y++)
            ASSERT_EQ(frame[y * W + x], frame[y * W]) << x << "," << y;
    std::vector<unsigned short> column;
    for (int y = H - 1; y >= 0 && frame[y * W]; y--)
        column.push_back(frame[y * W]);
    ASSERT_GT(column.size(), 30u);
    ASSERT_LT(column.size(), 180u);
    for (int y = 0; y < H - (int)column.size(); y++)
        ASSERT_EQ(frame[y * W], 0);
    EXPECT_EQ(column.front(), 0xFFFF);
    EXPECT_EQ(column.back(), 0x0841); // step 223 keeps 1/32
    EXPECT_NE(std::find(column.begin(), column.end(), 0xF7BE), column.end()); // step 193: 31/32
    for (size_t i = 1; i < column.size(); i++)
        ASSERT_LE(column[i], column[i - 1]);
}

// Heights past the landscape's 127 would climb above the top row; the column stops there.
TEST_F(Voxel, TallMapStaysInsideTheFrame)
{
    std::vector<unsigned> saved(comboMap, comboMap + 128 * 128);
    std::fill(comboMap, comboMap + 128 * 128, 0x07E0u << 16 | 0xFF);
    std::vector<unsigned short> guarded(W * (H + 16), 0xABCD);
    unsigned short *f = guarded.data() + W * 8;
    std::fill(f, f + W * H, 0);
    playerX = 0;
    voxel(f);
    std::copy(saved.begin(), saved.end(), comboMap);
    for (int i = 0; i < W * 8; i++) {
        ASSERT_EQ(guarded[i], 0xABCD);
        ASSERT_EQ(guarded[W * (H + 8) + i], 0xABCD);
    }
    EXPECT_EQ(f[0], 0x07E0);
}

// The credits generator refuses what the 240-pixel strip cannot show: a line
// of more than 29 characters, a character the credits font lacks, a wrong
// number of lines; it takes a line of 29.
TEST(VoxelCredits, GeneratorRefusesLinesTheStripCannotShow)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orv_credits_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ifstream real(ORV_SOURCE_DIR "/assets/voxel/credits.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(real, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 67u);
    auto run = [&](std::vector<std::string> text, std::string *err) {
        std::ofstream f(dir / "credits.txt", std::ios::trunc);
        for (const std::string &l : text)
            f << l << "\n";
        f.close();
        const std::string cmd = "'" ORV_BINARY_DIR "/gen_voxel' '" ORV_SOURCE_DIR "/assets/intro/font.txt' '" +
                                (dir / "credits.txt").string() + "' '" + (dir / "out.cpp").string() + "' 2>'" +
                                (dir / "err.txt").string() + "'";
        const int st = system(cmd.c_str());
        std::ifstream e(dir / "err.txt");
        std::stringstream ss;
        ss << e.rdbuf();
        *err = ss.str();
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    struct Case {
        int line;
        std::string text, message;
    } refused[] = {
        {66, "Zolvane, Kalmeth, Ostrel 2007!", "has 30 characters; the screen shows 29"},
        {0, "THE ORVALITH | THE CREDITS", "the credits font has no '|'"},
    };
    std::string err;
    for (const Case &c : refused) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> text = lines;
        text[c.line] = c.text;
        EXPECT_EQ(run(text, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    std::vector<std::string> shorter(lines.begin(), lines.end() - 1);
    EXPECT_EQ(run(shorter, &err), 1);
    EXPECT_NE(err.find("the credits should have 67 lines, not 66"), std::string::npos) << err;
    std::vector<std::string> longest = lines;
    longest[0] = std::string(29, 'W');
    EXPECT_EQ(run(longest, &err), 0) << err;
    fs::remove_all(dir);
}

} // namespace
