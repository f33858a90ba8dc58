// The handheld backend's register programming, read from the simulated
// controller: clocks, buttons, display modes, the TV encoder's bus, the
// register snapshot, the firmware check and the input devices.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../thread_cpu.h"
#include "gp2x_support.h"
#include "../scoped_env.h"
#include "zol_coproc_layout.h"
#include "zol_music.h"

namespace fs = std::filesystem;

using GP2XClock = GP2XTest;

TEST_F(GP2XClock, ProcessorClockThroughThePLL)
{
    ASSERT_EQ(ZOL_SetCPUClock(200), 0);
    EXPECT_EQ(GP2XSim_Reg16(0x910), 0x4904); // N = 81: (81 - 8) << 8 | 4
    EXPECT_EQ(GP2XSim_Reg16(0x91C) & 0x1C3, 0);
    unsigned mhz = 0;
    ZOL_GetCPUClock(&mhz);
    EXPECT_EQ(mhz, 199u); // 7.3728 MHz x 81 / 3
    ZOL_SetCPUClock(266);
    ZOL_GetCPUClock(&mhz);
    EXPECT_GE(mhz, 260u);
    EXPECT_LE(mhz, 266u);
}

TEST_F(GP2XClock, TickReadingsAroundACarryAreRetried)
{
    // Each case: tick readings taken in pairs; the first pair that passes
    // gives the milliseconds within the second.
    const struct {
        std::vector<unsigned> ticks;
        unsigned used;
    } cases[] = {
        {{1023, 1023, 700, 700}, 700}, // about to carry
        {{600, 500, 40, 41}, 40},      // the counter went backwards in between
        {{10, 20, 300, 302}, 300},     // more than 5 ticks apart
        {{512, 512}, 512},
    };
    for (const auto &c : cases) {
        unsigned before = 0, after = 0;
        ZOL_GetTime(&before);
        const unsigned now = GP2XSim_Now();
        GP2XSim_QueueTicks(c.ticks.data(), (int)c.ticks.size());
        ZOL_GetTime(&after);
        EXPECT_EQ((int)(after - before), (int)((c.used * 1000) >> 10) - (int)(now % 1000)) << c.used;
    }
}

TEST_F(GP2XClock, FirstReadingIsSmallAndPositive)
{
    unsigned ms = 0;
    ZOL_GetTime(&ms);
    EXPECT_GT(ms, 0u); // the 20 ms wait of the start-up came first
    EXPECT_LT(ms, 1000u);
}

class GP2XButtons : public GP2XTest {};

TEST_F(GP2XButtons, MaskFromGPIOLevels)
{
    const struct {
        int model;
        unsigned held, expected;
    } cases[] = {
        {0, 0, 0},
        {0, ZOL_BTN_A | ZOL_BTN_UP | ZOL_BTN_VOLUP | ZOL_BTN_PUSH, ZOL_BTN_A | ZOL_BTN_UP | ZOL_BTN_VOLUP | ZOL_BTN_PUSH},
        {0, ZOL_BTN_L | ZOL_BTN_R, ZOL_BTN_L | ZOL_BTN_R | ZOL_BTN_EXIT},
        {0, ZOL_BTN_L, ZOL_BTN_L},
        {0, ZOL_BTN_UPLEFT | ZOL_BTN_DOWNRIGHT | ZOL_BTN_Y, ZOL_BTN_UPLEFT | ZOL_BTN_DOWNRIGHT | ZOL_BTN_Y},
        {256, ZOL_BTN_UPLEFT | ZOL_BTN_DOWNLEFT | ZOL_BTN_DOWNRIGHT | ZOL_BTN_UPRIGHT | ZOL_BTN_PUSH | ZOL_BTN_B, ZOL_BTN_B},
        {257, 0x7FFFF, (0x7FFFFu & ~0x400AAu) | ZOL_BTN_EXIT},
    };
    for (const auto &c : cases) {
        GP2XSim_Reset();
        GP2XSim_SetModel(c.model);
        ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
        int model = -1;
        ZOL_GetHardwareModel(&model);
        EXPECT_EQ(model, c.model);
        GP2XSim_SetButtons(c.held);
        unsigned mask = 0;
        ZOL_GetGP2XInputState(&mask);
        EXPECT_EQ(mask, c.expected) << "model " << c.model << " held " << std::hex << c.held;
        ZOL_FreeLowLevelAPI(0);
    }
}

using GP2XDisplay = GP2XTest;

TEST_F(GP2XDisplay, ModeRegistersForPanelNTSCAndPAL)
{
    const struct {
        unsigned code;
        unsigned tvBit, r2906, r2908, r2818, r2816, r290C, width, height;
    } cases[] = {
        {0, 0, 1024, 640, 240, 319, 640, 320, 240},
        {12, 0x100, 512, 720, 239, 719, 720, 360, 240},
        {26, 0x100, 512, 720, 287, 719, 720, 360, 288},
        {0, 0, 1024, 640, 240, 319, 640, 320, 240}, // and back to the panel
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ZOL_SetDisplayMode(c.code, 16), 0);
        EXPECT_EQ(GP2XSim_Reg16(0x2800) & 0x100, c.tvBit) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x2800) & 1, 1) << "controller back on";
        EXPECT_EQ(GP2XSim_Reg16(0x2906), c.r2906) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x2908), c.r2908) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x2818), c.r2818) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x2816), c.r2816) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x290C), c.r290C) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x3010), c.width) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x3014), c.height) << c.code;
        EXPECT_EQ(GP2XSim_Reg16(0x2880), 0x1040) << "region 5 only, gamma off";
        EXPECT_EQ(GP2XSim_Reg16(0x28DA), 0x400 | 0x1AA);
        int w, h;
        ZOL_GetDisplaySize(&w, &h);
        EXPECT_EQ(w, (int)c.width);
        EXPECT_EQ(h, (int)c.height);
    }
    // Interlaced PAL (576 lines): the second field starts one line later.
    ASSERT_EQ(ZOL_SetDisplayMode(25, 16), 0);
    EXPECT_EQ(GP2XSim_Reg16(0x290C), 1440);
    ZOL_SetRGBStartAddress(0x220000);
    EXPECT_EQ(GP2XSim_Reg16(0x2912) | GP2XSim_Reg16(0x2914) << 16, 0x3A20000);
    EXPECT_EQ(GP2XSim_Reg16(0x290E) | GP2XSim_Reg16(0x2910) << 16, 0x3A20000 + 720);
    ASSERT_EQ(ZOL_SetDisplayMode(26, 16), 0);
    ZOL_SetRGBStartAddress(0x220000);
    EXPECT_EQ(GP2XSim_Reg16(0x290E) | GP2XSim_Reg16(0x2910) << 16, 0x3A20000);
    EXPECT_EQ(ZOL_ModifyRGBbpp(12), ZOL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ZOL_SetDisplayMode(12, 15), ZOL_ERR_BAD_ARGUMENT);
    unsigned code;
    int depth;
    ZOL_GetDisplayMode(&code, &depth);
    EXPECT_EQ(code, 26u);
    EXPECT_EQ(depth, 16);
}

TEST_F(GP2XDisplay, EncoderReceivesBothSetUpTablesOverTheBus)
{
    const unsigned char ntsc[36] = {16,  180, 208, 126, 144, 88,  3,   20,  240, 38,  21,  90,
                                    40,  19,  6,   19,  240, 49,  0,   64,  0,   0,   140, 10,
                                    229, 118, 193, 137, 154, 31,  124, 240, 33,  6,   192, 198};
    const unsigned char pal[36] = {16,  192, 208, 126, 152, 84,  21,  23,  32,  166, 250, 96,
                                   40,  19,  56,  22,  32,  53,  0,   64,  0,   0,   140, 36,
                                   240, 89,  207, 147, 164, 203, 138, 9,   42,  6,   192, 198};
    for (const auto &[code, table] : {std::pair{12u, ntsc}, std::pair{26u, pal}}) {
        const int before = GP2XSim_EncoderWriteCount();
        ASSERT_EQ(ZOL_SetDisplayMode(code, 16), 0);
        // Every table byte went to its register, in order.
        std::vector<std::pair<int, int>> writes;
        for (int i = before; i < GP2XSim_EncoderWriteCount(); i++) {
            unsigned char r, v;
            GP2XSim_EncoderWrite(i, &r, &v);
            writes.push_back({r, v});
        }
        std::vector<std::pair<int, int>> expected = {{0x38, table[0]}};
        for (int i = 1; i <= 32; i++)
            expected.push_back({0x76 + 2 * (i - 1), table[i]});
        expected.push_back({0xC6, table[33]});
        expected.push_back({0xC8, table[34]});
        expected.push_back({0x6C, table[35]});
        expected.push_back({0x8C, 0x43});
        ASSERT_GE(writes.size(), expected.size()) << code;
        const size_t first = code == 12 ? 1 : 0; // from the panel, 0xBA = 0x80 comes first
        const std::vector<std::pair<int, int>> got(writes.begin() + (long)first,
                                                    writes.begin() + (long)(first + expected.size()));
        EXPECT_EQ(got, expected) << code;
        // The read-modify-writes of the TV class went over the bus both ways.
        EXPECT_EQ(GP2XSim_EncoderReg(0xC4) & 0x38, 0x18);
        EXPECT_EQ(GP2XSim_EncoderReg(0x5E) & 0xF, 4);
    }
    unsigned char v = 0;
    ASSERT_EQ(ZOL_OutCX25874(0x42, 0xA5), 0);
    ASSERT_EQ(ZOL_InCX25874(0x42, &v), 0);
    EXPECT_EQ(v, 0xA5);
    // Progressive TV: the field wait ends, and the encoder gets its value.
    ASSERT_EQ(ZOL_SetTvInterlace(0), 0);
    EXPECT_EQ(GP2XSim_EncoderReg(0x90), 0x37);
    EXPECT_EQ(GP2XSim_EncoderReg(0x6C), 0x46);
    ZOL_SetDisplayMode(0, 16);
    EXPECT_EQ(ZOL_SetTvInterlace(0), 1);
}

// The caption pairs sent to the encoder until the queue is empty.
static std::vector<unsigned> DrainCaptions()
{
    std::vector<unsigned> pairs;
    for (int guard = 0; guard < 300; guard++) {
        const int before = GP2XSim_EncoderWriteCount();
        ZOL_CC_OutputToTV();
        const int after = GP2XSim_EncoderWriteCount();
        if (after == before)
            break;
        unsigned pair = 0;
        for (int i = before; i < after; i++) {
            unsigned char r, v;
            GP2XSim_EncoderWrite(i, &r, &v);
            if (r == 0xC0)
                pair |= (unsigned)v << 8;
            else if (r == 0xC2)
                pair |= v;
        }
        pairs.push_back(pair);
    }
    return pairs;
}

// Captions: attribute and control codes of each channel, characters through
// the standard's basic, special and extended sets, and a queue that refuses
// what it cannot hold.
TEST_F(GP2XDisplay, CaptionCodesFollowTheLine21Standard)
{
    DrainCaptions();
    // Flash on is a control code of the channel's field: 0x14/0x1C, 0x15/0x1D.
    const unsigned flash[4] = {0x94A8, 0x1CA8, 0x15A8, 0x9DA8};
    for (int ch = 1; ch <= 4; ch++) {
        SCOPED_TRACE(ch);
        ZOL_CC_SetChannel(ch);
        ZOL_CC_SetColor(0x80 | ch, 0x10); // flash, transparent background
        const std::vector<unsigned> sent = DrainCaptions();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), flash[ch - 1]);
    }
    // Background colours 8..15 are the semi-transparent attribute codes 0x21..0x2F.
    ZOL_CC_SetChannel(1);
    for (int bg = 0; bg < 16; bg++) {
        SCOPED_TRACE(bg);
        ZOL_CC_SetColor(1, bg);
        const std::vector<unsigned> sent = DrainCaptions();
        ASSERT_EQ(sent.size(), bg == 0 ? 2u : 1u); // the foreground changed once
        const unsigned second = sent[0] & 0x7F;
        EXPECT_EQ(sent[0] >> 8, 0x10u); // odd already: no parity bit
        EXPECT_EQ(second, 0x20u | (bg & 7) << 1 | (bg >> 3));
    }

    // Characters: ASCII ones the basic set replaces go through the
    // special and extended sets; channel 2 sets bit 3 of the first byte.
    struct Case {
        int channel;
        const char *text;
        std::vector<unsigned> pairs;
    } cases[] = {
        {1, "AB", {0xC1C2}},
        {1, "*", {0x92A8}},   // 0x12 0x28
        {1, "\\", {0x13AB}}, // 0x13 0x2B
        {1, "^_", {0x132C, 0x13AD}},
        {1, "{|}~", {0x1329, 0x13AE, 0x132A, 0x132F}},
        {2, "{", {0x9B29}},                     // 0x1B 0x29
        {1, "\xA9\xAE\xB0", {0x92AB, 0x91B0, 0x9131}}, // copyright, registered, degree
        {1, "a*b", {0x6180, 0x92A8, 0x6280}},   // a half entry is closed before a two-byte code
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ZOL_CC_SetChannel(c.channel);
        ASSERT_EQ(ZOL_CC_printf("%s", c.text), 0);
        EXPECT_EQ(DrainCaptions(), c.pairs);
    }

    // 250 whole entries and a pending half leave room for four more.
    ZOL_CC_SetChannel(1);
    ASSERT_EQ(ZOL_CC_printf("%s", std::string(250, '|').c_str()), 0);
    ASSERT_EQ(ZOL_CC_printf("a"), 0);
    EXPECT_EQ(ZOL_CC_printf("|||||"), 11);
    EXPECT_EQ(ZOL_CC_printf("||||"), 0);
    EXPECT_EQ(ZOL_CC_printf("|"), 11);
    const std::vector<unsigned> sent = DrainCaptions();
    ASSERT_EQ(sent.size(), 255u);
    EXPECT_EQ(sent[250], 0x6180u);
    EXPECT_EQ(sent[254], 0x13AEu);
}

TEST_F(GP2XDisplay, BlitsRunFromTheBlitterRegisters)
{
    void *base = nullptr;
    ZOL_GetVideoBasePtr(&base);
    unsigned short *v = (unsigned short *)base;
    for (int i = 0; i < 64; i++)
        v[0x100000 / 2 + i] = (unsigned short)(0x1000 + i);
    // A 16-bit copy of 8x4 pixels with strides of 8 and 100 pixels.
    ASSERT_EQ(ZOL_HwBitBlt(0x200000, 100, 8, 4, 0x100000, 8, 0xC, 0, 0, 0), 0);
    EXPECT_EQ(GP2XSim_Blit32(0x0C), 0x1A0u);
    EXPECT_EQ(GP2XSim_Blit32(0x00), 0x20u); // destination not read for a plain copy
    ZOL_WaitHwBlitter(0);
    EXPECT_EQ(GP2XSim_Blit32(0x34) & 1, 0u);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(v[0x200000 / 2 + y * 100 + x], 0x1000 + y * 8 + x);
    // An 8-bit copy keeps the destination read enabled.
    ZOL_HwBitBlt(0x300000, 16, 4, 1, 0x100000, 16, 0x10C, 0, 0, 0);
    EXPECT_EQ(GP2XSim_Blit32(0x00) & 0x40, 0x40u);
    // A rotation by a quarter turn of 1-byte pixels.
    unsigned char *b = (unsigned char *)base;
    for (int i = 0; i < 6; i++)
        b[0x400000 + i] = (unsigned char)(i + 1); // 3 wide, 2 high
    ZOL_HwBitBltRotate(0x410000, 2, 3, 2, 0x400000, 3, 1);
    ZOL_WaitHwBlitter(1);
    EXPECT_EQ(GP2XSim_Blit32(0x100) & 1, 0u);
    int moved = 0;
    for (int i = 0; i < 6; i++)
        moved += b[0x410000 + i] != 0;
    EXPECT_EQ(moved, 6);
}

// ---- Start-up and shutdown -------------------------------------------------------------------------

class GP2XLifeCycle : public GP2XTest {
protected:
    void Prepare() override { startBackend = false; }
};

TEST_F(GP2XLifeCycle, ShutdownRestoresTheSnapshotAndClearsTheConsole)
{
    const unsigned regs[] = {0x904,  0x90A,  0x912,  0x91C,  0x91E,  0x924,  0x3010, 0x3014, 0x2800, 0x280A, 0x280C,
                             0x280E, 0x2820, 0x2822, 0x2804, 0x2806, 0x2808, 0x2816, 0x281A, 0x281C, 0x281E, 0x2882,
                             0x2824, 0x2848, 0x2818, 0x2892, 0x28DA, 0x28DC, 0x2880, 0x2826, 0x2846, 0x28DE, 0x28E0,
                             0x2906, 0x2908, 0x290C, 0x290E, 0x183A, 0x181E, 0x1820, 0x291E, 0x2920, 0x2922, 0x2924,
                             0x2926, 0x2928, 0x292A, 0x292C, 0x292E, 0x2930, 0x2932, 0x2910, 0x2912, 0x2914};
    std::vector<unsigned short> start;
    for (unsigned r : regs)
        start.push_back(GP2XSim_Reg16(r));
    // The firmware's console frame (0x3901000) holds something.
    memset(GP2XSim_Video() + 0x101000, 0x5A, 0x25800);
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    EXPECT_EQ(GP2XSim_Reg16(0x90A), 0xFFFF);
    EXPECT_TRUE(GP2XSim_Reg16(0x904) & 0x400);
    // A whole run's worth of changes.
    ZOL_SetCPUClock(250);
    ZOL_SetDisplayMode(26, 8);
    ZOL_SetTvInterlace(0);
    ZOL_SetRGBStartAddress(0x26C000);
    ZOL_SetCursorParams(1, 64, 0xF0FFFFFF, 0x80000000, 0x7F4800);
    ZOL_MoveCursor(10, 20);
    ZOL_SetRGBRegionOperation(2, 1, 1, 2, 7, 1, 2, 3, 4);
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, 100, 100, 100, 64, 0x400000, 1, 1, 0x400000, 0, 0);
    ZOL_DualCoreStart(0, 0);
    ZOL_FreeLowLevelAPI(1);
    for (size_t i = 0; i < start.size(); i++)
        EXPECT_EQ(GP2XSim_Reg16(regs[i]), start[i]) << std::hex << "register 0x" << regs[i];
    const unsigned char *console = GP2XSim_Video() + 0x101000;
    EXPECT_EQ(std::count(console, console + 0x25800, 0), 0x25800);
    EXPECT_EQ(console[0x25800], 0); // the byte after it was already zero: nothing beyond was written
    EXPECT_TRUE(GP2XSim_LauncherRequested());
    EXPECT_FALSE(GP2XSim_MemOpen());
}

// A start-up that fails on any of its mappings reports it, and the shutdown
// after it maps nothing more (no console frame at an address it never read),
// writes no register and leaves video memory alone.
TEST_F(GP2XLifeCycle, ShutdownAfterAFailedStartUpTouchesNothingItDidNotMap)
{
    const std::pair<unsigned, unsigned> mappings[] = {{GP2X_REG_PHYS, GP2X_REG_SIZE},
                                                      {GP2X_BLIT_PHYS, GP2X_BLIT_SIZE},
                                                      {GP2X_VIDEO_PHYS, GP2X_VIDEO_SIZE},
                                                      {GP2X_UPPER_PHYS, GP2X_UPPER_SIZE}};
    for (const auto &failing : mappings) {
        SCOPED_TRACE(testing::Message() << "mapping of 0x" << std::hex << failing.first << " fails");
        GP2XSim_Reset();
        GP2XSim_FailMap(failing.first);
        memset(GP2XSim_Video() + 0x101000, 0x5A, 0x25800); // the firmware's console frame
        std::vector<unsigned short> regs(GP2X_REG_SIZE / 2);
        for (unsigned i = 0; i < regs.size(); i++)
            regs[i] = GP2XSim_Reg16(2 * i);

        EXPECT_EQ(ZOL_InitLowLevelAPI("test"), ZOL_ERR_INIT);
        ZOL_FreeLowLevelAPI(1);
        for (int i = 0; i < GP2XSim_MapRequestCount(); i++) {
            std::pair<unsigned, unsigned> asked;
            GP2XSim_MapRequest(i, &asked.first, &asked.second);
            EXPECT_NE(std::find(std::begin(mappings), std::end(mappings), asked), std::end(mappings))
                << std::hex << "mapped 0x" << asked.second << " bytes at 0x" << asked.first;
        }
        for (unsigned i = 0; i < regs.size(); i++)
            ASSERT_EQ(GP2XSim_Reg16(2 * i), regs[i]) << std::hex << "register 0x" << 2 * i;
        const unsigned char *console = GP2XSim_Video() + 0x101000;
        EXPECT_EQ(std::count(console, console + 0x25800, 0x5A), 0x25800);
        EXPECT_FALSE(GP2XSim_MemOpen());
    }
}

TEST_F(GP2XLifeCycle, FirmwareVersionModelAndOutputFromTheMachine)
{
    GP2XSim_SetVersion("4.1.1\n");
    GP2XSim_SetModel(257);
    GP2XSim_SetOutput(26);
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    int version = 0, model = 0;
    ZOL_GetFirmwareVersion(&version);
    ZOL_GetHardwareModel(&model);
    EXPECT_EQ(version, 4 << 16 | 1 << 8 | 1);
    EXPECT_EQ(model, 257);
    unsigned code;
    int depth;
    ZOL_GetDisplayMode(&code, &depth);
    EXPECT_EQ(code, 19u); // PAL TV
    short x, y, p;
    EXPECT_EQ(ZOL_GetTouchScreen(&x, &y, &p), 0);
    ZOL_FreeLowLevelAPI(0);
    EXPECT_FALSE(GP2XSim_LauncherRequested());

    GP2XSim_Reset(); // no version file, no touchscreen, panel
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    ZOL_GetFirmwareVersion(&version);
    ZOL_GetDisplayMode(&code, &depth);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ZOL_GetTouchScreen(&x, &y, &p), ZOL_ERR_NOT_AVAILABLE);
}

// ---- Firmware check ----------------------------------------------------------------------------------

class GP2XFirmwareCheck : public GP2XTest {
protected:
    void Prepare() override { GP2XSim_SetForeignFirmware(1); }
};

TEST_F(GP2XFirmwareCheck, BAloneAfterNothingProceedsBothTriggersLeave)
{
    const struct {
        const char *script; // t:mask from t ms of the clock on
        int expected;
    } cases[] = {
        {"0:0x2000,400:0,800:0x2000", ZOL_FIRMWARE_LEFT},     // B held from before does not count
        {"0:0,400:0x2000", ZOL_FIRMWARE_LEFT},                // B alone after nothing
        {"0:0,400:0x2001,800:0x2000,1600:0xC00", ZOL_FIRMWARE_QUIT}, // B with another button never counts
        {"0:0x2C00", ZOL_FIRMWARE_QUIT},                      // triggers win even with B held
        {"0:0x2000,2000:0xC00", ZOL_FIRMWARE_QUIT},
    };
    for (const auto &c : cases) {
        setenv("ORVALITH_SIM_BUTTONS", c.script, 1);
        GP2XSim_Reset();
        GP2XSim_SetForeignFirmware(1);
        // The script counts from the clock as it is now.
        ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
        EXPECT_EQ(ZOL_CheckOpen2X(1, 1), c.expected) << c.script;
        ZOL_FreeLowLevelAPI(0);
    }
    unsetenv("ORVALITH_SIM_BUTTONS");
}

TEST_F(GP2XFirmwareCheck, ScreenOnlyWhenAsked)
{
    unsigned char *video = GP2XSim_Video();
    EXPECT_EQ(ZOL_CheckOpen2X(0, 1), ZOL_FIRMWARE_LEFT);
    EXPECT_EQ(std::count(video, video + 320 * 240 * 2, 0), 320 * 240 * 2) << "nothing drawn";
    GP2XSim_SetButtons(ZOL_BTN_L | ZOL_BTN_R);
    EXPECT_EQ(ZOL_CheckOpen2X(1, 0), ZOL_FIRMWARE_QUIT);
    EXPECT_LT(std::count(video, video + 320 * 240 * 2, 0), 320 * 240 * 2) << "the warning is on screen";
    EXPECT_EQ(GP2XSim_Reg16(0x2912) | GP2XSim_Reg16(0x2914) << 16, 0x3800000);
    GP2XSim_SetForeignFirmware(0);
    EXPECT_EQ(ZOL_CheckOpen2X(1, 1), 0);
}

// ---- Input event devices -----------------------------------------------------------------------------

class GP2XInputDevices : public GP2XTest {
protected:
    fs::path root;
    void Prepare() override
    {
        root = fs::temp_directory_path() / ("orv_gp2x_input_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dev/input");
        // Three devices; the first holds two key events.
        auto record = [](std::ofstream &f, unsigned short type, unsigned short code, int value) {
            unsigned char r[16] = {1, 2, 3, 4, 5, 6, 7, 8};
            r[8] = (unsigned char)type;
            r[9] = (unsigned char)(type >> 8);
            r[10] = (unsigned char)code;
            r[11] = (unsigned char)(code >> 8);
            for (int i = 0; i < 4; i++)
                r[12 + i] = (unsigned char)((unsigned)value >> (8 * i));
            f.write((const char *)r, 16);
        };
        {
            std::ofstream f(root / "dev/input/event0", std::ios::binary);
            record(f, 1, 30, 1);
            record(f, 1, 30, -2);
            f.write("short", 5);
        }
        std::ofstream(root / "dev/input/event1").put(0);
        std::ofstream(root / "dev/input/event2").put(0);
        GP2XSim_SetDeviceRoot(root.c_str());
    }
    void TearDown() override
    {
        GP2XTest::TearDown();
        fs::remove_all(root);
    }
};

TEST_F(GP2XInputDevices, SixteenByteRecordsFromTheOpenDevices)
{
    unsigned short type = 0, code = 0;
    int value = 0;
    ASSERT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), ZOL_HID_EVENT);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(code, 30);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), ZOL_HID_EVENT);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), ZOL_HID_NO_EVENT) << "a short record is no event";
    EXPECT_EQ(ZOL_GetHIDEvent(1, &type, &code, &value), ZOL_HID_NO_EVENT);
    EXPECT_EQ(ZOL_GetHIDEvent(3, &type, &code, &value), ZOL_HID_NO_DEVICE);
    EXPECT_EQ(ZOL_GetHIDEvent(9, &type, &code, &value), ZOL_HID_NO_DEVICE);
    ZOL_HIDDetection(0);
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), ZOL_HID_NO_DEVICE);
    ZOL_HIDDetection(1);
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), ZOL_HID_EVENT) << "reopened from the start";
}

// ---- Second core -------------------------------------------------------------------------------------

using GP2XSecondCore = GP2XTest;

TEST_F(GP2XSecondCore, QueueInCoprocessorMemoryAndCoreControl)
{
    const unsigned char program[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    unsigned char *upper = GP2XSim_Upper();
    memset(upper, 0xEE, 16);
    ASSERT_EQ(ZOL_DualCoreStart(program, 10), 0);
    EXPECT_EQ(memcmp(upper, program, 10), 0);
    EXPECT_EQ(upper[10], 0xEE) << "exactly the given length is copied";
    EXPECT_EQ(GP2XSim_Reg16(0x3B48), 3);
    EXPECT_EQ(GP2XSim_Reg16(0x904) & 1, 1);
    const unsigned *words = (const unsigned *)(upper + 0x100000);
    EXPECT_EQ(words[1016 + 3], 1000u);
    EXPECT_EQ(words[1016 + 7], 0x100040u);
    // Commands go through the queue and come back done, past the wrap.
    for (unsigned i = 0; i < 1005; i++)
        ZOL_DualCoreSendCmd(7);
    ZOL_WaitArm940T();
    unsigned sent = 0, processed = 0;
    ZOL_DualCoreGetSendCmdCount(&sent);
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    EXPECT_EQ(sent, 1005u);
    EXPECT_EQ(processed, 1005u);
    EXPECT_EQ(words[1016 + 0], 5u);
    EXPECT_EQ(words[1024], 1u) << "done flag";
    ZOL_DualCorePause(1);
    EXPECT_EQ(GP2XSim_Reg16(0x904) & 1, 0);
    ZOL_DualCorePause(0);
    ZOL_DualCoreStop();
    EXPECT_EQ(GP2XSim_Reg16(0x3B48), 0x83);
}

// On the virtual clock the simulated second core follows the desktop's rule:
// it carries out what it was given when the frame ends, not before, and sleeps
// in between.
TEST_F(GP2XSecondCore, OnTheVirtualClockCommandsRunAtTheFrameEnd)
{
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    unsigned *cp = (unsigned *)(GP2XSim_Upper() + 0x100000);
    cp[ZOL_CP_LIGHT_COUNT] = 0;
    const double before = OtherThreadsCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(OtherThreadsCpuMs() - before, 10.0) << "ms of processor time of the idle core in half a second";
    for (int frame = 0; frame < 3; frame++) {
        ZOL_CP_SetDone(cp, 0);
        ZOL_DualCoreSendCmd(ZOL_CP_CMD_LIGHT_SURFACE);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(ZOL_CP_GetDone(cp), 0u) << "taken before the frame ended";
        ZOL_WaitVSync();
        EXPECT_EQ(ZOL_CP_GetDone(cp), 1u);
    }
    ZOL_DualCoreStop();
}

// The main core raises the count only under the lock, and starting the
// second core frees a lock that a core held in reset may have kept.
TEST_F(GP2XSecondCore, SendingWaitsWhileTheLockIsHeld)
{
    unsigned *words = (unsigned *)(GP2XSim_Upper() + 0x100000);
    const unsigned *h = words + ZOL_CP_QUEUE_HEADER;
    words[ZOL_CP_QUEUE_LOCK] = 1;
    ASSERT_EQ(ZOL_DualCoreStart(0, 0), 0);
    EXPECT_EQ(words[ZOL_CP_QUEUE_LOCK], 0u);

    __atomic_store_n(&words[ZOL_CP_QUEUE_LOCK], 1u, __ATOMIC_RELEASE); // the second core holds it
    std::thread sender([] { ZOL_DualCoreSendCmd(7); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(__atomic_load_n(&h[ZOL_CPQ_SENT], __ATOMIC_ACQUIRE), 0u) << "sent while the lock was held";
    EXPECT_EQ(__atomic_load_n(&h[ZOL_CPQ_PROCESSED], __ATOMIC_ACQUIRE), 0u);
    __atomic_store_n(&words[ZOL_CP_QUEUE_LOCK], 0u, __ATOMIC_RELEASE);
    sender.join();
    ZOL_WaitArm940T();
    unsigned processed = 0;
    ZOL_DualCoreGetCmdProcessedCount(&processed);
    EXPECT_EQ(processed, 1u);
    EXPECT_EQ(words[ZOL_CP_QUEUE_LOCK], 0u);
}

// ---- Sound -------------------------------------------------------------------------------------------

// The handheld mixes the music at 22050 Hz (half the desktop's rate), 16-bit stereo.
TEST(GP2XSound, MusicIsMixedAt22050Hz)
{
    ScopedEnv env;
    env.Set("ORVALITH_SOUND", "nosound");
    IncMikMod_LoadMainMusic();
    ASSERT_EQ(IncMikMod_InitPlayer(), 0) << MikMod_strerror(MikMod_errno);
    EXPECT_EQ(md_mixfreq, 22050);
    EXPECT_EQ(md_mode & (DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC), DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC);
    IncMikMod_Shutdown(nullptr);
}

// The paced silent output plays the music as the handheld does: each frame
// of the clock mixes one frame's worth of samples, so two seconds of frames
// are two seconds of the module (libmikmod's own silent output races
// through it at 32 KB an update).
TEST_F(GP2XTest, PacedOutputPlaysOneFrameOfMusicPerFrame)
{
    ScopedEnv env;
    env.Set("ORVALITH_SOUND", "paced");
    IncMikMod_LoadMainMusic();
    ASSERT_EQ(IncMikMod_InitPlayer(), 0) << MikMod_strerror(MikMod_errno);
    EXPECT_EQ(std::string(md_driver->Alias), "paced");
    MODULE *player = Player_LoadGeneric(&g_MainMusic, 32, 0);
    ASSERT_NE(player, nullptr);
    Player_Start(player);
    for (int frame = 0; frame < 120; frame++) {
        ZOL_WaitVSync();
        MikMod_Update();
    }
    // Song time in 1/1024 s, to within a few ticks of the module.
    EXPECT_NEAR((double)player->sngtime, 2048.0, 80.0);
    IncMikMod_Shutdown(player);
}
