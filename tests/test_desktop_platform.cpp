// Desktop backend: keys, window zones, pacing, capture files and the clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform_headless.h"
#include "test_support.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowLevelWin.h"

namespace fs = std::filesystem;

namespace {

// Fixture that starts the headless backend before each test and frees it afterwards. Its helpers
// queue synthetic key events and read back the button mask the backend builds from them.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartHeadlessAPI(), 0);
        // Reads away whatever start-up left pending, so each test begins from a settled zero mask.
        Drain();
    }
    // Tests that need a fresh backend part-way through call the same free with 1 and then
    // StartHeadlessAPI again.
    void TearDown() override { ZOL_FreeLowLevelAPI(1); }

    // Reads the mask after every queued event has been consumed (one per call).
    unsigned Drain()
    {
        // Reads 64 times and returns only the last mask. Work the backend defers to a later read,
        // such as a release queued in the same frame as its press, has then been applied.
        unsigned mask = 0;
        for (int i = 0; i < 64; i++)
            ZOL_GetGP2XInputState(&mask);
        return mask;
    }
    unsigned Press(int key)
    {
        // A key-down followed by the settled mask. Pairing it with Release returns the mask before
        // and after one key.
        Headless_PushKey(key, 1);
        return Drain();
    }
    unsigned Release(int key)
    {
        Headless_PushKey(key, 0);
        return Drain();
    }
    void SwitchInputMode()
    {
        // Scroll Lock needs both a press and a release. The release is what toggles between button
        // and keyboard mode, and draining applies the toggle before the caller goes on.
        Headless_PushKey(SDLK_SCROLLOCK, 1);
        Headless_PushKey(SDLK_SCROLLOCK, 0);
        Drain();
    }
};

// Pairs an SDL key with the one mask bit it is expected to set in button mode.
struct KeyBit {
    int key;
    unsigned bit;
};

TEST_F(Desktop, ButtonModeKeysSetAndClearTheirBits)
{
    // Twenty keys, each owning one of bits 0x1 to 0x80000 in ascending order.
    const KeyBit table[] = {
        {SDLK_KP8, 0x1},        {SDLK_KP7, 0x2},         {SDLK_KP4, 0x4},      {SDLK_KP1, 0x8},
        {SDLK_KP2, 0x10},       {SDLK_KP3, 0x20},        {SDLK_KP6, 0x40},     {SDLK_KP9, 0x80},
        {SDLK_PAGEDOWN, 0x100}, {SDLK_DELETE, 0x200},    {SDLK_KP_DIVIDE, 0x400}, {SDLK_KP_MULTIPLY, 0x800},
        {SDLK_HOME, 0x1000},    {SDLK_PAGEUP, 0x2000},   {SDLK_INSERT, 0x4000}, {SDLK_END, 0x8000},
        {SDLK_KP_MINUS, 0x10000}, {SDLK_KP_PLUS, 0x20000}, {SDLK_KP5, 0x40000}, {SDLK_ESCAPE, 0x80000},
    };
    // Each key is pressed and released on its own. A bit left over from an earlier row would break
    // the exact equality on the next row.
    for (const KeyBit &k : table) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(Press(k.key), k.bit);
        EXPECT_EQ(Release(k.key), 0u);
    }
    // Keys outside the table change nothing.
    EXPECT_EQ(Press(SDLK_a), 0u);
}

TEST_F(Desktop, VolumeKeysTogetherMeanMute)
{
    // Minus (0x10000) stays held while plus (0x20000) is pressed, so both bits show together.
    Press(SDLK_KP_MINUS);
    EXPECT_EQ(Press(SDLK_KP_PLUS), 0x30000u);
}

TEST_F(Desktop, WindowCloseSetsTheExitBitForGood)
{
    // A window close sets the exit bit 0x80000. The later release of an unrelated key must leave
    // it set.
    Headless_PushQuit();
    EXPECT_EQ(Drain(), 0x80000u);
    EXPECT_EQ(Release(SDLK_KP8), 0x80000u);
}

TEST_F(Desktop, ScrollLockReleaseSwitchesToKeyboardEvents)
{
    unsigned short type = 0, code = 0;
    int value = -1;
    // In button mode device 0 answers 7 and delivers no event.
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 7) << "button mode has no keyboard device";

    SwitchInputMode();
    // After the switch, keypad keys leave the mask at zero.
    EXPECT_EQ(Press(SDLK_KP8), 0u) << "keypad keys no longer drive the mask";
    // The press waits for the HID reader.
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 10);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(code, 72);
    EXPECT_EQ(value, 1);
    // With the queue empty, device 0 answers 8, while device 1 still answers 7.
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 8);
    EXPECT_EQ(ZOL_GetHIDEvent(1, &type, &code, &value), 7);

    // A release with no preceding press is still delivered, with value 0; caret maps to code 41.
    Headless_PushKey(SDLK_CARET, 0);
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 10);
    EXPECT_EQ(code, 41);
    EXPECT_EQ(value, 0);

    SwitchInputMode();
    EXPECT_EQ(Press(SDLK_KP8), 0x1u) << "second release switches back";
}

// One input read per frame, as the frame loop does: whatever is pending
// counts in that frame, and a press and its release never cancel out.
TEST_F(Desktop, EveryPendingEventCountsInTheFrameItArrives)
{
    // Negative markers, so they cannot collide with SDL key values.
    enum { Motion = -1, Quit = -2 };
    struct Ev {
        int key; // SDL key, or Motion / Quit
        int down; // for Motion: how many events
    };
    // Each case lists the events queued before the first read and the mask expected from each
    // successive read. With one mouse flood of 1000 non-key events, Escape still counts in frame
    // 0. A tap shows its press in frame 0 and its release in frame 1. The chord gives 0x1|0x10 =
    // 0x11, then 0x10 once keypad 8's release is applied. In keyboard mode, a window close still
    // raises the exit bit.
    const struct {
        const char *name;
        std::vector<Ev> events; // queued before the first frame
        std::vector<unsigned> masks;
    } cases[] = {
        {"Escape behind a mouse flood", {{Motion, 1000}, {SDLK_ESCAPE, 1}}, {0x80000}},
        {"tap within one frame", {{SDLK_ESCAPE, 1}, {SDLK_ESCAPE, 0}}, {0x80000, 0}},
        {"two taps", {{SDLK_KP8, 1}, {SDLK_KP8, 0}, {SDLK_KP8, 1}, {SDLK_KP8, 0}}, {0x1, 0, 0x1, 0}},
        {"chord", {{SDLK_KP8, 1}, {Motion, 1}, {SDLK_KP2, 1}, {SDLK_KP8, 0}}, {0x11, 0x10}},
        {"quit behind a held-back release", {{SDLK_HOME, 1}, {SDLK_HOME, 0}, {Quit, 0}}, {0x1000, 0x80000}},
        {"window closed in keyboard mode", {{SDLK_SCROLLOCK, 1}, {SDLK_SCROLLOCK, 0}, {SDLK_KP8, 1}, {Quit, 0}},
         {0x80000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The backend is restarted for every case, so no held key or deferred release carries
        // over.
        ZOL_FreeLowLevelAPI(1);
        ASSERT_EQ(StartHeadlessAPI(), 0);
        for (const Ev &e : c.events) {
            if (e.key == Motion)
                for (int i = 0; i < e.down; i++)
                    Headless_PushOther();
            else if (e.key == Quit)
                Headless_PushQuit();
            else
                Headless_PushKey(e.key, e.down);
        }
        for (size_t frame = 0; frame < c.masks.size(); frame++) {
            // Starting from all ones makes a read that never writes the mask fail the comparison.
            unsigned mask = ~0u;
            ZOL_GetGP2XInputState(&mask);
            EXPECT_EQ(mask, c.masks[frame]) << "frame " << frame;
        }
    }
}

TEST_F(Desktop, KeyboardModeKeepsEveryKeyOfAFrameInOrder)
{
    SwitchInputMode();
    Headless_PushKey(SDLK_a, 1);
    Headless_PushOther();
    Headless_PushKey(SDLK_a, 0);
    Headless_PushKey(SDLK_b, 1);
    unsigned mask;
    // The one mask read of the frame moves every key event of that frame to the HID queue in
    // arrival order. The mouse event in between yields nothing; a is code 30 and b is 48.
    ZOL_GetGP2XInputState(&mask); // the frame loop's read keeps them for the parts
    const unsigned short codes[] = {30, 30, 48};
    const int values[] = {1, 0, 1};
    for (int i = 0; i < 3; i++) {
        unsigned short type = 0, code = 0;
        int value = -1;
        ASSERT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 10) << i;
        EXPECT_EQ(code, codes[i]) << i;
        EXPECT_EQ(value, values[i]) << i;
    }
    unsigned short type, code;
    int value;
    // After the three key events the queue answers 8.
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 8);
}

TEST_F(Desktop, KeyboardModeCodesFollowTheLinuxKeyCodes)
{
    SwitchInputMode();
    const struct {
        int key;
        unsigned short code;
    } table[] = {{SDLK_a, 30},   {SDLK_z, 44},       {SDLK_0, 11},      {SDLK_KP0, 82},  {SDLK_F11, 87},
                 {SDLK_F13, 85}, {SDLK_F15, 90},     {SDLK_ESCAPE, 1},  {SDLK_RMETA, 126}, {SDLK_DELETE, 111},
                 {SDLK_KP_EQUALS, 117}, {SDLK_LEFT, 105}, {SDLK_SLASH, 53}, {SDLK_PAUSE, 119}};
    for (const auto &k : table) {
        SCOPED_TRACE(k.key);
        unsigned short type = 0, code = 0;
        int value = 0;
        Headless_PushKey(k.key, 1);
        ASSERT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 10);
        EXPECT_EQ(code, k.code);
    }
    unsigned short type, code;
    int value;
    // A key value past every known key queues nothing, so the next read answers 8 at once.
    Headless_PushKey(SDLK_SCROLLOCK + 1000, 1); // unknown key
    EXPECT_EQ(ZOL_GetHIDEvent(0, &type, &code, &value), 8);
}

// A window coordinate and the mask bits expected there with the left button held.
struct ZoneCase {
    int x, y;
    unsigned bits;
};

TEST(HotZones, MousePositionsGiveTheirButtons)
{
    // The probes sit on zone edges. x 69 is minus only, 70 to 90 gives both volume bits, and 91 is
    // plus only. 586 to 588 is a gap between the 0x200 and 0x100 zones. At y 191, x 3 and 15 hit
    // the exit zone, while 2 and 16 miss it.
    const ZoneCase table[] = {
        {39, 224, 0x10000}, {69, 243, 0x10000}, {70, 230, 0x30000}, {90, 230, 0x30000}, {91, 230, 0x20000},
        {121, 243, 0x20000}, {540, 198, 0x200}, {585, 251, 0x200},  {586, 220, 0},       {588, 220, 0},
        {589, 220, 0x100},  {634, 251, 0x100},  {64, 82, 0x1},      {95, 173, 0x10},     {34, 111, 0x4},
        {126, 143, 0x40},   {4, 2, 0x400},      {654, 27, 0x800},   {3, 191, 0x80000},   {15, 237, 0x80000},
        {567, 78, 0x8000},  {597, 176, 0x4000}, {532, 112, 0x1000}, {633, 142, 0x2000},  {300, 150, 0},
        {2, 191, 0},        {16, 191, 0},
    };
    for (const ZoneCase &c : table) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The third argument is the left button state; with it at 0, no zone reports bits.
        EXPECT_EQ(ZOL_WinHotZoneBits(c.x, c.y, 1), c.bits);
        EXPECT_EQ(ZOL_WinHotZoneBits(c.x, c.y, 0), 0u) << "only while the left button is held";
    }
}

TEST(HotZones, HighlightRectangleOfTheZoneUnderTheMouse)
{
    int x1, y1, x2, y2;
    // At 80,230 the rectangle is 38..122 by 223..244, one pixel beyond the hit range 39..121 of
    // both volume zones together.
    ASSERT_TRUE(ZOL_WinHotZoneHighlight(80, 230, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 38);
    EXPECT_EQ(x2, 122);
    EXPECT_EQ(y1, 223);
    EXPECT_EQ(y2, 244);
    ASSERT_TRUE(ZOL_WinHotZoneHighlight(10, 200, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y2, 238);
    // 587,220 lies in the gap between two zones, so no rectangle is returned.
    EXPECT_FALSE(ZOL_WinHotZoneHighlight(587, 220, &x1, &y1, &x2, &y2));
}

TEST_F(Desktop, ClickingTheExitZoneRaisesTheExitBitAndDarkensIt)
{
    // Headless_SetMouse sets the position and button state that the next presented frame sees. The
    // render is what turns the held click into mask bits.
    Headless_SetMouse(9, 214, 1);
    ASSERT_EQ(ZOL_LowLevelAPI_SoftRender(), 0);
    unsigned mask;
    ZOL_GetGP2XInputState(&mask);
    EXPECT_EQ(mask & 0x80000u, 0x80000u);

    // The highlight darkens the picture by 32..52 per byte.
    const unsigned char *win = (const unsigned char *)g_Screen->pixels;
    // Byte offsets into the 24-bit window image, whose rows are 1980 bytes (660 pixels times 3).
    // Both pixels are on row 214: column 9 is inside the exit zone and column 30 outside it.
    const int inside = 214 * 1980 + 9 * 3, outside = 214 * 1980 + 30 * 3;
    EXPECT_EQ(memcmp(win + outside, BMP_GP2XW32 + outside, 3), 0);
    for (int i = 0; i < 3; i++) {
        int b = BMP_GP2XW32[inside + i], d = b - win[inside + i];
        // Each byte of the highlighted pixel is either lowered by 32 to 52 or has bottomed out at
        // 0.
        EXPECT_TRUE(win[inside + i] == 0 || (d >= 32 && d <= 52)) << b << " became " << (int)win[inside + i];
    }
    // Releasing the button and presenting again clears the mask.
    Headless_SetMouse(9, 214, 0);
    ZOL_LowLevelAPI_SoftRender();
    ZOL_GetGP2XInputState(&mask);
    EXPECT_EQ(mask, 0u);
}

// A click on the picture can begin and end between two frames (a touchpad
// tap): the presentation then never sees the button held, yet the click
// presses its button for one frame, as a tapped key does.
TEST_F(Desktop, ClickShorterThanAFramePressesItsButtonForOneFrame)
{
    struct Click {
        int x, y, down;
    };
    // Mode 12 is a TV mode, where clicks on the picture press nothing. A double click gives START
    // in two consecutive frames. Two different buttons clicked within one frame combine to
    // 0x100|0x200 = 0x300.
    const struct {
        const char *name;
        unsigned mode;
        std::vector<Click> events; // queued before the first frame
        std::vector<unsigned> masks;
    } cases[] = {
        {"START", 0, {{612, 220, 1}, {612, 220, 0}}, {0x100, 0, 0}},
        {"exit", 0, {{9, 214, 1}, {9, 214, 0}}, {0x80000, 0}},
        {"volume middle: mute", 0, {{80, 230, 1}, {80, 230, 0}}, {0x30000, 0}},
        {"double click", 0, {{612, 220, 1}, {612, 220, 0}, {612, 220, 1}, {612, 220, 0}}, {0x100, 0x100, 0}},
        {"two buttons", 0, {{612, 220, 1}, {612, 220, 0}, {550, 220, 1}, {550, 220, 0}}, {0x300, 0}},
        {"beside every zone", 0, {{300, 330, 1}, {300, 330, 0}}, {0, 0}},
        {"TV screen has no zones", 12, {{9, 214, 1}, {9, 214, 0}}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZOL_FreeLowLevelAPI(1);
        ASSERT_EQ(StartHeadlessAPI(), 0);
        ZOL_SetDisplayMode(c.mode, 16);
        // At presentation the mouse is already up at the last click position, so only the queued
        // button events can produce a press.
        Headless_SetMouse(c.events.back().x, c.events.back().y, 0); // released when the frame is presented
        for (const Click &e : c.events)
            Headless_PushLeftButton(e.x, e.y, e.down);
        for (size_t frame = 0; frame < c.masks.size(); frame++) {
            unsigned mask = ~0u;
            ZOL_GetGP2XInputState(&mask);
            EXPECT_EQ(mask, c.masks[frame]) << "frame " << frame;
            // Each read is followed by a presented frame, in the order the frame loop uses.
            ZOL_LowLevelAPI_SoftRender();
        }
    }
}

// Outside the screen opening the window shows exactly the picture.
static int PictureMismatches()
{
    const unsigned char *win = (const unsigned char *)g_Screen->pixels;
    int bad = 0;
    // Scans the whole 660 by 380 window but skips x 169..488 and y 45..284, the 320 by 240 screen
    // opening. It counts the pixels that differ from BMP_GP2XW32.
    for (int y = 0; y < 380; y++)
        for (int x = 0; x < 660; x++)
            if ((x < 169 || x > 488 || y < 45 || y > 284) && memcmp(win + y * 1980 + x * 3, BMP_GP2XW32 + y * 1980 + x * 3, 3))
                bad++;
    return bad;
}

TEST_F(Desktop, PictureAroundThePanelIsWholeAfterEveryFrame)
{
    ZOL_LowLevelAPI_SoftRender();
    // A first frame with the mouse away from every zone shows the picture unchanged.
    EXPECT_EQ(PictureMismatches(), 0);
    Headless_SetMouse(580, 160, 0); // over X: darkened
    ZOL_LowLevelAPI_SoftRender();
    EXPECT_GT(PictureMismatches(), 0);
    Headless_SetMouse(300, 330, 0); // away again: the highlight is gone
    ZOL_LowLevelAPI_SoftRender();
    EXPECT_EQ(PictureMismatches(), 0);
    // A window opened anew (here by a TV mode and back) gets the whole picture.
    ZOL_SetDisplayMode(12, 16);
    ZOL_LowLevelAPI_SoftRender();
    ZOL_SetDisplayMode(0, 16);
    ZOL_LowLevelAPI_SoftRender();
    EXPECT_EQ(PictureMismatches(), 0);
}

// The text of a notice box drawn over a window image (`pitch` bytes per
// row) that is otherwise `plain`: the console font's glyphs, light on dark,
// read back from the pixels that differ; "" when none differ.
std::string NoticeText(const std::vector<unsigned char> &win, const std::vector<unsigned char> &plain, int pitch)
{
    // Takes the first differing byte in row-major order as the box's top-left corner, so anything
    // else that changed above or left of the box would mislead it.
    size_t first = 0;
    while (first < win.size() && win[first] == plain[first])
        first++;
    if (first == win.size())
        return "";
    const int top = (int)(first / pitch), left = (int)(first % pitch) / 3; // the box's top left corner
    std::string text;
    // Glyph cells start 4 pixels right of the corner and 2 rows below it. Each cell is 8 pixels
    // wide, and the scan stops before running past the right edge of a row.
    for (int x = left + 4; (x + 8) * 3 <= pitch; x += 8) {
        unsigned char cell[8] = {};
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++)
                if (win[(size_t)(top + 2 + row) * pitch + (x + col) * 3] == 240)
                    cell[row] |= (unsigned char)(0x80 >> col);
        int found = -1;
        // The 8 rows are compared with the console font's glyphs for codes 32 to 126. A cell
        // matching none of them ends the text.
        for (int c = 32; c < 127 && found < 0; c++)
            if (memcmp(cell, g_uc_ZOL_DBG_CHARSET + 8 * c, 8) == 0)
                found = c;
        if (found < 0) // past the box
            break;
        text += (char)found;
    }
    // Blank cells inside the box match the space glyph, so trailing spaces are trimmed.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// After Scroll Lock the window names the input mode for two seconds: in the
// panel modes on the picture above the screen, so the screen (and what the
// capture files hold) stays the demo's; in the TV modes over the screen. In
// keyboard mode no key quits or opens the menu: the notice tells the way
// back (Scroll Lock again) and what it gives back.
TEST_F(Desktop, InputModeSwitchIsShownBriefly)
{
    // Mode 0 is a panel mode and 12 a TV mode; each gets a fresh backend.
    for (unsigned mode : {0u, 12u}) {
        SCOPED_TRACE(mode);
        ZOL_FreeLowLevelAPI(1);
        ASSERT_EQ(StartHeadlessAPI(), 0);
        ZOL_SetDisplayMode(mode, 16);
        // The notice's two seconds are timed from this clock value.
        Headless_SetTicks(5000);
        const size_t bytes = (size_t)g_Screen->pitch * g_Screen->h;
        auto frame = [&] {
            ZOL_LowLevelAPI_SoftRender();
            const unsigned char *p = (const unsigned char *)g_Screen->pixels;
            return std::vector<unsigned char>(p, p + bytes);
        };
        auto screen = [&](const std::vector<unsigned char> &win) { // the output frame, as captured
            std::vector<unsigned char> out;
            for (int y = 0; y < 240; y++) {
                // Panel mode: the screen rows start at window row 45, column 169, and are 960
                // bytes long (320 pixels times 3). TV mode: the first 240 rows of 2160 bytes each
                // (720 pixels times 3).
                const size_t at = mode == 0 ? (45 + y) * 1980 + 169 * 3 : (size_t)y * 2160;
                out.insert(out.end(), win.begin() + at, win.begin() + at + (mode == 0 ? 960 : 2160));
            }
            return out;
        };
        const std::vector<unsigned char> plain = frame();
        SwitchInputMode();
        const std::vector<unsigned char> keyboard = frame();
        EXPECT_NE(keyboard, plain) << "keyboard mode is shown";
        const std::string said = NoticeText(keyboard, plain, g_Screen->pitch);
        // rfind with position 0 is true only when the text begins with the phrase.
        EXPECT_EQ(said.rfind("Keyboard mode", 0), 0u) << said;
        EXPECT_NE(said.find("Scroll Lock again"), std::string::npos) << said;
        EXPECT_NE(said.find("Escape"), std::string::npos) << said;
        EXPECT_NE(said.find("menu"), std::string::npos) << said;
        if (mode == 0) {
            EXPECT_EQ(screen(keyboard), screen(plain)) << "the screen itself is untouched";
            EXPECT_GT(PictureMismatches(), 0);
        }
        // 1990 ms after the switch the frame is still byte-identical; by 60000 ms the notice has
        // gone.
        Headless_SetTicks(5000 + 1990);
        EXPECT_EQ(frame(), keyboard) << "still shown";
        // Switching back starts a new notice naming button mode.
        SwitchInputMode();
        const std::vector<unsigned char> buttons = frame();
        EXPECT_NE(buttons, plain);
        EXPECT_NE(buttons, keyboard) << "the other mode is named";
        EXPECT_EQ(NoticeText(buttons, plain, g_Screen->pitch).rfind("Button mode", 0), 0u);
        Headless_SetTicks(60000);
        EXPECT_EQ(frame(), plain) << "gone after two seconds";
    }
}

TEST_F(Desktop, WaitVSyncWaitsEverySecondCall)
{
    // The first call of a pair records the clock and does not wait. The second call waits until 17
    // ms after it, all 17 ms here since the clock did not move.
    Headless_SetTicks(1000);
    ZOL_WaitVSync();
    EXPECT_EQ(Headless_TotalDelay(), 0u) << "first call of a pair does not wait";
    ZOL_WaitVSync();
    EXPECT_EQ(Headless_TotalDelay(), 17u) << "second call waits until 17 ms after the first";

    Headless_SetTicks(2000);
    ZOL_WaitVSync();
    // 10 ms have passed since the first call, so 17 - 10 = 7 ms remain.
    Headless_SetTicks(2010);
    unsigned before = Headless_TotalDelay();
    ZOL_WaitVSync();
    // Headless_TotalDelay accumulates across calls, so each check takes a difference.
    EXPECT_EQ(Headless_TotalDelay() - before, 7u);

    Headless_SetTicks(3000);
    ZOL_WaitVSync();
    // 100 ms late, the wait is still 4 ms rather than none.
    Headless_SetTicks(3100);
    before = Headless_TotalDelay();
    ZOL_WaitVSync();
    EXPECT_EQ(Headless_TotalDelay() - before, 4u) << "a late frame still waits 4 ms";
}

TEST_F(Desktop, FrameTimeCountsFromTheFirstCallAfterAReset)
{
    Headless_SetTicks(500);
    unsigned ms = 99, n = 0;
    // The first call after start-up reads 0 and sets the origin at 500. The call at 530 gives 30,
    // and the two calls make a frame count of 2.
    ZOL_GetFrameTime(&ms);
    EXPECT_EQ(ms, 0u);
    Headless_SetTicks(530);
    ZOL_GetFrameTime(&ms);
    EXPECT_EQ(ms, 30u);
    ZOL_GetFrameCount(&n);
    EXPECT_EQ(n, 2u);
    // After a reset the next call becomes the new origin, so at 900 it reads 0 again.
    ZOL_ResetFrameTime();
    Headless_SetTicks(900);
    ZOL_GetFrameTime(&ms);
    EXPECT_EQ(ms, 0u);
}

TEST_F(Desktop, TVFieldFollowsTheClockInTVModesOnly)
{
    int field = 7;
    // In panel mode 0 the call answers 2 and leaves the field untouched.
    EXPECT_EQ(ZOL_GetCurrentTVFieldOutput(&field), 2);
    EXPECT_EQ(field, 7);
    ZOL_SetDisplayMode(12, 16);
    // In mode 12 the field changes from 0 to 1 between 15 and 16 ms into a 33 ms period. Mode 26
    // uses 40 ms periods, where 20 ms in gives field 1.
    Headless_SetTicks(33 * 10 + 15);
    ZOL_GetCurrentTVFieldOutput(&field);
    EXPECT_EQ(field, 0);
    Headless_SetTicks(33 * 10 + 16);
    ZOL_GetCurrentTVFieldOutput(&field);
    EXPECT_EQ(field, 1);
    ZOL_SetDisplayMode(26, 16);
    Headless_SetTicks(40 * 3 + 20);
    ZOL_GetCurrentTVFieldOutput(&field);
    EXPECT_EQ(field, 1);
}

TEST_F(Desktop, DisplayModeResetsLayersAndSize)
{
    // Turns on a region, the cursor and a video plane, so the mode change can be seen to switch
    // them off.
    ZOL_SetRGBRegionOperation(2, 1, 0, 1, 8, 1, 2, 3, 4);
    ZOL_SetCursorParams(1, 32, 0, 0, 0x7F4800);
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0);
    ZOL_SetDisplayMode(12, 16);
    int w, h;
    ZOL_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 240);
    // After the mode change the cursor, video plane 0 and regions 0 to 3 are off. Region 4 is on,
    // and region 1 keeps its show flag.
    EXPECT_EQ(g_cursorLayer.enable, 0);
    EXPECT_EQ(g_YUVPlane[0].enable, 0);
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(g_RGBLayerRegion[r].enable, 0);
    EXPECT_EQ(g_RGBLayerRegion[4].enable, 1);
    EXPECT_EQ(g_RGBLayerRegion[1].show, 1);
    ZOL_SetDisplayMode(26, 16);
    ZOL_GetDisplaySize(&w, &h);
    // Mode 26 reports a height of 288 while the window itself is 720 by 576.
    EXPECT_EQ(h, 288);
    EXPECT_EQ(g_Screen->w, 720);
    EXPECT_EQ(g_Screen->h, 576);
    // Mode 33 and region 6 are both refused with 4.
    EXPECT_EQ(ZOL_SetDisplayMode(33, 16), 4);
    EXPECT_EQ(ZOL_SetRGBRegionOperation(6, 1, 1, 0, 0, 0, 0, 0, 0), 4);
}

TEST_F(Desktop, AddressesAndDeviceStubs)
{
    ZOL_SetRGBStartAddress(0x220003);
    // The start address drops its low bits, so 0x220003 is stored as 0x220000.
    EXPECT_EQ(g_ulRGBVideoMemOffset, 0x220000u);
    void *base;
    ZOL_GetVideoBasePtr(&base);
    EXPECT_EQ(ZOL_GetVideoPtrOn920(0x220000), (unsigned char *)base + 0x220000);

    // Fixed answers from the device stubs: clock 199, setting the clock fails with 2, power level
    // 1023, LED state 5 or 6, and HID and SD detection 2.
    unsigned mhz = 0;
    unsigned short level = 0;
    EXPECT_EQ(ZOL_GetCPUClock(&mhz), 0);
    EXPECT_EQ(mhz, 199u);
    EXPECT_EQ(ZOL_SetCPUClock(200), 2);
    EXPECT_EQ(ZOL_GetPowerState(&level), 0);
    EXPECT_EQ(level, 1023);
    EXPECT_EQ(ZOL_GetBatteryLEDState(), 5);
    ZOL_SetBatteryLEDState(1);
    EXPECT_EQ(ZOL_GetBatteryLEDState(), 6);
    EXPECT_EQ(ZOL_HIDDetection(1), 2);
    EXPECT_EQ(ZOL_GetSDState(), 2);
    EXPECT_EQ(ZOL_CheckOpen2X(1, 1), 0);
}

// ---- Frame capture ----------------------------------------------------------------
static std::vector<unsigned char> ReadFile(const fs::path &p)
{
    // Reads the whole file as bytes; if it cannot be opened the vector is empty.
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static unsigned U32(const std::vector<unsigned char> &b, size_t at)
{
    // Little-endian 32-bit read. The top byte is widened to unsigned before its 24-bit shift so it
    // cannot reach the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (unsigned)b[at + 3] << 24;
}

TEST_F(Desktop, CaptureWritesNumberedBottomUpBMPFiles)
{
    // The process id keeps concurrent test runs from sharing a folder.
    fs::path dir = fs::temp_directory_path() / ("orv_capture_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string prefix = (dir / "shot").string();
    EXPECT_EQ(ZOL_SaveOnDisk(1, prefix.c_str()), 2);

    // A frame with a red top row and a blue bottom row.
    void *base;
    ZOL_GetVideoBasePtr(&base);
    // Treats memory at 0x220000 as a 320 by 240 RGB565 frame, with 0xF800 pure red and 0x001F pure
    // blue.
    unsigned short *frame = (unsigned short *)((unsigned char *)base + 0x220000);
    for (int i = 0; i < 320 * 240; i++)
        frame[i] = 0;
    for (int x = 0; x < 320; x++) {
        frame[x] = 0xF800;
        frame[239 * 320 + x] = 0x001F;
    }
    ZOL_SetRGBStartAddress(0x220000);
    // Each presented frame writes one file while capture is on, numbered from 000000.
    ZOL_LowLevelAPI_SoftRender();
    ZOL_LowLevelAPI_SoftRender();

    ASSERT_TRUE(fs::exists(dir / "shot_000000.bmp"));
    ASSERT_TRUE(fs::exists(dir / "shot_000001.bmp"));
    auto b = ReadFile(dir / "shot_000000.bmp");
    // 54 header bytes plus 320 times 240 times 3. Rows need no padding because 960 is a multiple
    // of 4.
    ASSERT_EQ(b.size(), 54u + 320 * 240 * 3);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The header fields in order are file size, reserved zero, pixel data offset 54, info header
    // size 40, width, and a positive height for bottom-up rows. Then come 1 plane, 24 bits, no
    // compression, image size, and a resolution of 4000 by 3000.
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 6), 0u);
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 320u);
    EXPECT_EQ(U32(b, 22), 240u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 320u * 240 * 3);
    EXPECT_EQ(U32(b, 38), 4000u);
    EXPECT_EQ(U32(b, 42), 3000u);
    // First stored row is the bottom one (blue), last stored row the top one (red).
    EXPECT_EQ(b[54], 0xF8);
    EXPECT_EQ(b[56], 0);
    size_t top = 54 + 239 * 320 * 3;
    EXPECT_EQ(b[top], 0);
    EXPECT_EQ(b[top + 2], 0xF8);
    fs::remove_all(dir);
}

TEST_F(Desktop, CaptureIntoAnUnwritableFolderLosesOnlyThatFrame)
{
    std::string prefix = "/nonexistent-folder/for/sure/shot";
    ZOL_SaveOnDisk(1, prefix.c_str());
    // A save into a folder that cannot be written answers 0.
    EXPECT_EQ(ZOL_LowLevelAPI_SaveBMP(prefix.c_str()), 0);
    fs::path dir = fs::temp_directory_path() / ("orv_capture_test2_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string good = (dir / "x").string();
    EXPECT_EQ(ZOL_LowLevelAPI_SaveBMP(good.c_str()), 1);
    // The next successful save answers 1 and is numbered 000001, since the failed attempt still
    // took number 0.
    EXPECT_TRUE(fs::exists(dir / "x_000001.bmp")) << "the failed attempt used up number 0";
    fs::remove_all(dir);
}

TEST_F(Desktop, LongCapturePrefixIsCut)
{
    std::string prefix(1000, 'a');
    ZOL_SaveOnDisk(1, prefix.c_str());
    // A 1000-character prefix is stored as 271 characters; the second call turns capture off
    // again.
    EXPECT_EQ(strlen(g_strSaveFilePath), 271u);
    ZOL_SaveOnDisk(0, 0);
}

TEST_F(Desktop, TVModesPresentTheWholeScreen)
{
    ZOL_SetDisplayMode(12, 16);
    ZOL_LowLevelAPI_SoftRender();
    int x, y, w, h;
    // Headless_LastUpdate gives the rectangle of the last presented update: 720 by 480 in TV mode
    // 12 and 660 by 380 for the panel window.
    Headless_LastUpdate(&x, &y, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 480);
    ZOL_SetDisplayMode(0, 16);
    ZOL_LowLevelAPI_SoftRender();
    Headless_LastUpdate(&x, &y, &w, &h);
    EXPECT_EQ(w, 660);
    EXPECT_EQ(h, 380);
}

} // namespace
