// The overlay menu: demo clock, volume control, tiny menu and their cursor
// images, driven by button masks on the headless clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform_headless.h"
#include "test_support.h"
#include "zol_lowLevelWin.h"
#include "zol_shell.h"
#include "zol_tinymenu_vol.h"

namespace fs = std::filesystem;

namespace {

// Short names for the button mask bits, so tests can combine them with |, as in VUP | VDOWN for
// mute.
constexpr unsigned START = ZOL_BTN_START, B = ZOL_BTN_B, LEFT = ZOL_BTN_LEFT, RIGHT = ZOL_BTN_RIGHT,
                   SELECT = ZOL_BTN_SELECT, VDOWN = ZOL_BTN_VOLDOWN, VUP = ZOL_BTN_VOLUP;

// A pixel of a 2-bit picture of the given width (cursor format).
int BitmapPixel(const unsigned char *bmp, int width, int x, int y)
{
    // Each pixel takes two bits and each row is padded to whole bytes: width 32 gives 8 bytes per
    // row, width 11 gives (22 + 7) / 8 = 3.
    int rowBytes = (2 * width + 7) / 8;
    // Four pixels share a byte, the lowest bits first: x = 5 is in byte 1, shifted right by 2.
    return (bmp[y * rowBytes + x / 4] >> (x % 4 * 2)) & 3;
}

// A pixel of a cursor image in output coordinates: panel 32 x 32; TV 64
// pixels across with even rows in the first field and odd rows 1024 bytes on.
int ImagePixel(const unsigned char *image, bool panel, int x, int y)
{
    // A panel row is 8 bytes (32 pixels). A TV row is 16 bytes (64 pixels) in field y & 1 at field
    // row y >> 1, so y = 33 starts at byte 1024 + 16 * 16 = 1280.
    const unsigned char *p = panel ? image + y * 8 + x / 4 : image + (y & 1) * 1024 + (y >> 1) * 16 + x / 4;
    return (*p >> (x % 4 * 2)) & 3;
}

// Fetches the video base on every call and returns the byte at the given offset from it.
unsigned char *Video(unsigned offset)
{
    void *base;
    ZOL_GetVideoBasePtr(&base);
    return (unsigned char *)base + offset;
}

// The 21 level images, 0 to 20, lie ZOL_TMV_IMAGE_STRIDE bytes apart from ZOL_TMV_LEVEL_IMAGE.
const unsigned char *LevelImage(int level) { return Video(ZOL_TMV_LEVEL_IMAGE + ZOL_TMV_IMAGE_STRIDE * level); }

// Entry d is the picture the tests expect for digit d, so digit 0 uses the picture named with 1.
const unsigned char *const kDigits[10] = {BMP_VOLUME_NUMBER_1, BMP_VOLUME_NUMBER_2, BMP_VOLUME_NUMBER_3,
                                          BMP_VOLUME_NUMBER_4, BMP_VOLUME_NUMBER_5, BMP_VOLUME_NUMBER_6,
                                          BMP_VOLUME_NUMBER_7, BMP_VOLUME_NUMBER_8, BMP_VOLUME_NUMBER_9,
                                          BMP_VOLUME_NUMBER_10};

// Shared state is the fake clock now and the last button mask. Tests call Init, then drive frames
// with Frame, Hold, Tap and Wait, and read the overlay's globals and the cursor layer.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wait(0) hands the starting time of 10000 ms to the headless clock before any overlay
        // code reads it.
        ASSERT_EQ(StartHeadlessAPI(), 0);
        Wait(0);
    }
    void TearDown() override { ZOL_FreeLowLevelAPI(1); }

    // lcd 1 selects the 32-pixel panel images and 0 the 64-pixel TV ones. Clearing previous makes
    // a button held on the next frame count as a fresh press. A test may call Init again to start
    // over on the same session.
    void Init(int lcd = 1, int pal = 0)
    {
        ZOL_TMV_Vol_Initialize(lcd, pal);
        ZOL_TMV_TinyMenu_Initialize(lcd, pal);
        ZOL_TMV_Start_Absolute_Timer();
        previous = 0;
    }
    // Time moves only here, so everything inside one Frame sees the same tick.
    void Wait(unsigned ms)
    {
        now += ms;
        Headless_SetTicks(now);
    }
    // One frame of the shell's loop with these buttons held.
    void Frame(unsigned buttons)
    {
        // Passing the mask from the last frame lets the handler tell a fresh press (in buttons,
        // not in previous) from a hold.
        ZOL_TMV_HandleVolAndTinyMenu(buttons, previous);
        previous = buttons;
    }
    // Frames every 20 ms for ms milliseconds with these buttons held.
    void Hold(unsigned buttons, unsigned ms)
    {
        // The frame runs before the wait, so Hold(B, 280) from tick T gives frames at T to T + 260
        // and leaves the clock at T + 280.
        for (unsigned t = 0; t < ms; t += 20) {
            Frame(buttons);
            Wait(20);
        }
    }
    // Press and release, then idle frames for the rest of the given time.
    void Tap(unsigned buttons, unsigned ms = 400)
    {
        // ms must be at least 20: below that the unsigned subtraction wraps around to a huge hold.
        // The default gives one pressed frame and 19 idle ones.
        Frame(buttons);
        Wait(20);
        Hold(0, ms - 20);
    }
    // Opens the menu and lets its slide finish.
    void Open() { Tap(START); }

    // The fake clock in milliseconds. Deadlines in the overlay's globals are checked against it,
    // for example now + 2000.
    unsigned now = 10000;
    unsigned previous = 0;
};

// ---- Demo clock ---------------------------------------------------------------------------------

TEST_F(Overlay, DemoClockStandsStillWhilePausedAndGoesOnWithoutAJump)
{
    Init();
    Wait(30000);
    // The timer counts from Start_Absolute_Timer in Init, so 30000 ms of waiting reads as 30000.
    EXPECT_EQ(ZOL_TMV_Retrieve_Absolute_Timer(), 30000u);
    Frame(START);
    Hold(START, 10000);
    EXPECT_EQ(ZOL_TMV_Retrieve_Absolute_Timer(), 30000u) << "frozen from the moment the menu opened";
    // Moves to the item after resume, which confirming with B makes hidden.
    Tap(LEFT);  // to "hide"
    Tap(B);     // hidden: still paused
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_HIDDEN);
    Hold(0, 5000);
    // A fresh press brings the hidden menu back as open, and the timer stays frozen.
    Tap(RIGHT); // wakes the menu, still paused
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    EXPECT_EQ(ZOL_TMV_Retrieve_Absolute_Timer(), 30000u);
    Tap(RIGHT); // back to "resume"
    // Resuming happens on this very frame; the clock has not moved, so the timer still reads the
    // frozen value.
    Frame(B);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_RUNNING);
    EXPECT_EQ(ZOL_TMV_Retrieve_Absolute_Timer(), 30000u);
    // 16 ms after resuming the timer has gained exactly 16: the 15+ seconds spent paused are left
    // out, not caught up.
    Wait(16);
    EXPECT_EQ(ZOL_TMV_Retrieve_Absolute_Timer(), 30016u);
}

// ---- Tiny menu states ---------------------------------------------------------------------------

TEST_F(Overlay, NavigationMovesBothWaysAndWraps)
{
    Init();
    Frame(START);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    // The menu takes the screen on the opening frame itself, before its slide.
    EXPECT_EQ(g_TMV_TINYMENU_SHOW, 1);
    // Keeping START held lets the slide end without a second, fresh START press.
    Hold(START, 400);
    struct Step {
        unsigned button;
        int item;
    } steps[] = {{LEFT, 1}, {LEFT, 2}, {LEFT, 0}, {RIGHT, 2}, {SELECT, 1}, {RIGHT, 0}};
    for (const Step &s : steps) {
        Frame(s.button);
        Wait(20);
        Frame(0);
        // 20 ms into the change the item has not switched; 300 ms more passes the 290 ms change.
        EXPECT_NE(g_TMV_TINYMENU_SELITEM, s.item) << "the item changes only when the 290 ms change is over";
        Hold(0, 300);
        EXPECT_EQ(g_TMV_TINYMENU_SELITEM, s.item);
        EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    }
}

// Items 0, 1 and 2 are resume, hide and quit. lefts is how many LEFT taps reach the item from
// resume.
TEST_F(Overlay, SelectingEachItem)
{
    struct Case {
        int lefts;
        unsigned confirm;
        int state;    // right after the confirming press
        int show;     // the menu still owns the cursor once the slide is over
        int cursorOn; // cursor enabled once the slide is over
    } cases[] = {
        {0, B, ZOL_TMV_RUNNING, 0, 0},
        {0, START, ZOL_TMV_RUNNING, 0, 0},
        {1, B, ZOL_TMV_HIDDEN, 1, 0},
        {2, START, ZOL_TMV_QUIT, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.lefts << " confirmed with " << c.confirm);
        // Init for each case resets the volume and menu state and the previous mask, so the cases
        // do not carry over.
        Init();
        Open();
        for (int i = 0; i < c.lefts; i++)
            Tap(LEFT);
        // The state switches on the confirming frame itself, before any slide.
        Frame(c.confirm);
        EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), c.state);
        Wait(20);
        // 420 ms after confirming, past the slide, the state is still the one chosen.
        Hold(0, 400);
        EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), c.state);
        EXPECT_EQ(g_TMV_TINYMENU_SHOW, c.show);
        EXPECT_EQ(g_cursorLayer.enable, c.cursorOn);
    }
}

TEST_F(Overlay, HiddenMenuWakesOnAFreshPress)
{
    Init();
    Open();
    Tap(LEFT);
    Frame(B);
    ASSERT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_HIDDEN);
    // B is still in the previous mask from the confirming frame, so these frames are holds and do
    // not wake the menu.
    Hold(B, 400); // still held from the choice: not a fresh press
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_HIDDEN);
    EXPECT_EQ(g_cursorLayer.enable, 0) << "the paused picture shows without the menu";
    Hold(0, 100);
    // Pressed after all buttons were up, Y is a fresh press and wakes the menu.
    Frame(ZOL_BTN_Y);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    EXPECT_EQ(g_TMV_TINYMENU_SELITEM, 1) << "waking keeps the item";
    EXPECT_EQ(g_cursorLayer.enable, 1);
    // Waking starts a new slide-in timed from the waking frame.
    EXPECT_EQ(g_TMV_TINYMENU_FADEIN_UNTIL_TIME, now + ZOL_TMV_MENU_SLIDE_MS);
}

TEST_F(Overlay, PressesDuringAnAnimationAreIgnored)
{
    Init();
    Frame(START);
    Wait(100);
    // 100 ms into the opening slide neither LEFT nor the B after it is taken: the item stays 0 and
    // the state stays open.
    Frame(LEFT); // during the opening slide
    Wait(20);
    Frame(B);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    Hold(0, 600);
    EXPECT_EQ(g_TMV_TINYMENU_SELITEM, 0);
    Frame(LEFT);
    Wait(100);
    Frame(0);
    // B is a fresh press here, yet nothing happens while the LEFT change started 100 ms earlier is
    // still running.
    Frame(B); // during the item change
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    Wait(20);
    // Had RIGHT been taken, the item would have gone back to 0; it ends at 1.
    Frame(RIGHT); // previous, during the same change
    Hold(0, 600);
    EXPECT_EQ(g_TMV_TINYMENU_SELITEM, 1);
}

TEST_F(Overlay, StartWithBHeldResumesOnlyOnceTheSlideIsOver)
{
    Init();
    // START and B fresh in the same frame: the open wins and B is only kept held.
    Frame(START | B);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    Wait(20);
    // The frames run from 20 to 280 ms after opening and leave the clock at 300 ms; B held that
    // long has not resumed.
    Hold(B, 280); // up to 300 ms after opening
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_OPEN);
    // Frames at 300, 320 and 340 ms: the held B resumes somewhere in that window, once the slide
    // is over.
    Hold(B, 60);
    EXPECT_EQ(ZOL_TMV_TinyMenu_GetState(), ZOL_TMV_RUNNING);
}

// ---- Volume ---------------------------------------------------------------------------------------

TEST_F(Overlay, VolumeStepsOncePerPressAndStopsAtTheLimits)
{
    Init();
    // Level index 10 maps to 64 in g_TMV_VOLUME_TABLE.
    EXPECT_EQ(ZOL_TMV_Vol_GetVolume(), 64);
    EXPECT_EQ(g_TMV_IS_VOLUME_CHANGE, 0) << "reading the volume clears the change flag";
    // Ten frames with VUP held give only one step, from the first, fresh frame.
    Hold(VUP, 200); // held: one step only
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 11);
    Hold(0, 20);
    for (int i = 0; i < 9; i++)
        Tap(VUP, 40);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 20);
    EXPECT_EQ(ZOL_TMV_Vol_GetVolume(), 128);
    // g_TMV_VOLCTRL_TILD_TIME stays 0 while every step lands inside the range.
    EXPECT_EQ(g_TMV_VOLCTRL_TILD_TIME, 0u);
    Frame(VUP);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 20);
    EXPECT_EQ(g_TMV_IS_VOLUME_CHANGE, 0) << "pushing against the limit is no change";
    // A press at the limit does not step. It sets the flicker deadline 200 ms and the box deadline
    // 2000 ms after this frame.
    EXPECT_EQ(g_TMV_VOLCTRL_TILD_TIME, now + 200);
    EXPECT_EQ(g_TMV_VOLCTRL_SHOW_UNTIL_TIME, now + 2000);
    // Release first, so the first VDOWN tap is fresh; 20 taps take the index from 20 to 0.
    Hold(0, 40);
    for (int i = 0; i < 20; i++)
        Tap(VDOWN, 40);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 0);
    EXPECT_EQ(ZOL_TMV_Vol_GetVolume(), 0);
    Frame(VDOWN);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 0);
    EXPECT_EQ(g_TMV_VOLCTRL_TILD_TIME, now + 200);

    // Spot checks of the index-to-volume table: 0 and 20 are the ends, 10 gives 64.
    const int table[][2] = {{0, 0}, {1, 6}, {3, 19}, {10, 64}, {13, 83}, {19, 121}, {20, 128}};
    for (const auto &t : table)
        EXPECT_EQ(g_TMV_VOLUME_TABLE[t[0]], t[1]) << t[0];
}

TEST_F(Overlay, MuteAndUnmute)
{
    Init();
    // Both volume buttons fresh in one frame mute.
    Tap(VUP | VDOWN, 40);
    EXPECT_EQ(g_TMV_MUTE_ENABLE, 1);
    EXPECT_EQ(ZOL_TMV_Vol_GetVolume(), 0);
    Tap(VUP | VDOWN, 40);
    EXPECT_EQ(g_TMV_MUTE_ENABLE, 1) << "pressing both again keeps it muted";
    Tap(VUP, 40);
    EXPECT_EQ(g_TMV_MUTE_ENABLE, 0);
    // A single button ends the mute and leaves the level where it was.
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 10) << "the unmuting press does not step";
    EXPECT_EQ(ZOL_TMV_Vol_GetVolume(), 64);
    Tap(VUP | VDOWN, 40);
    // VDOWN alone unmutes too, with no step down.
    Tap(VDOWN, 40);
    EXPECT_EQ(g_TMV_MUTE_ENABLE, 0);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 10);
}

TEST_F(Overlay, VolumeBoxShowsTwoSecondsFlickersAtLimitsAndFadesOut)
{
    Init();
    // The box deadline is counted from this press, not from the last held frame.
    const unsigned pressed = now;
    Frame(VUP);
    EXPECT_EQ(g_cursorLayer.enable, 1);
    EXPECT_EQ(g_cursorLayer.x, 240);
    EXPECT_EQ(g_cursorLayer.y, 195);
    EXPECT_EQ(g_cursorLayer.size, 0);
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_LEVEL_IMAGE + 11 * ZOL_TMV_IMAGE_STRIDE);
    EXPECT_EQ(g_cursorLayer.colour1, 0xFFFFFFFFu);
    EXPECT_EQ(g_cursorLayer.colour2, 0x80000000u);
    EXPECT_EQ(g_TMV_IS_VOLUME_CHANGE, 0) << "the frame handed the new volume to the player";
    Hold(VUP, 1000);
    // Brings the clock to 1900 ms after the first press: holding VUP for 1000 ms did not push the
    // two-second deadline back.
    Wait(pressed + 1900 - now); // 100 ms left: fading
    Frame(0);
    // With 100 ms left both alphas are scaled by the same factor: 0x6A is 106 of 255, 0x35 is 53
    // of 128.
    EXPECT_EQ(g_cursorLayer.colour1, 0x6AFFFFFFu);
    EXPECT_EQ(g_cursorLayer.colour2, 0x35000000u);
    Wait(100);
    Frame(0);
    EXPECT_EQ(g_cursorLayer.enable, 0);
    EXPECT_EQ(g_TMV_IS_VOLUME_SHOW, 0);

    // At the top: colour 1 dips to half opacity and comes back within 200 ms.
    g_TMV_VOLUME_INDEX = 20;
    Frame(VUP);
    EXPECT_EQ(g_cursorLayer.colour1, 0xFFFFFFFFu) << "the flicker starts on the next frame";
    Wait(50);
    // VUP stays held, so these frames are not fresh presses and the flicker from the first frame
    // runs on: alpha 0xBF at 50 ms, 0x7F at 100 ms, 0xFD at 199 ms, falling and rising by about
    // 1.28 per ms.
    Frame(VUP);
    EXPECT_EQ(g_cursorLayer.colour1 >> 24, 0xBFu);
    Wait(50);
    Frame(VUP);
    EXPECT_EQ(g_cursorLayer.colour1 >> 24, 0x7Fu);
    Wait(99);
    Frame(VUP);
    EXPECT_EQ(g_cursorLayer.colour1 >> 24, 0xFDu);
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_LEVEL_IMAGE + 20 * ZOL_TMV_IMAGE_STRIDE);

    Hold(0, 20);
    Tap(VUP | VDOWN, 40);
    // Muting switches the box to the muted image at once.
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_MUTED_IMAGE);
}

TEST_F(Overlay, MenuTakesTheCursorFromTheVolumeBoxAndSilencesTheVolumeButtons)
{
    Init();
    Tap(VUP, 100);
    ASSERT_EQ(g_cursorLayer.offset, ZOL_TMV_LEVEL_IMAGE + 11 * ZOL_TMV_IMAGE_STRIDE);
    Frame(START);
    // Opening the menu hands the cursor to the menu image on the same frame.
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_MENU_IMAGE);
    Wait(20);
    Frame(START);
    // One frame after the menu took the cursor, the box deadline is cleared.
    EXPECT_EQ(g_TMV_VOLCTRL_SHOW_UNTIL_TIME, 0u) << "the box is cancelled";
    Hold(START, 400);
    Tap(VUP);
    Tap(VUP | VDOWN);
    // While the menu is open, both the step and the mute are ignored.
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 11);
    EXPECT_EQ(g_TMV_MUTE_ENABLE, 0);
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_MENU_IMAGE);
    Frame(B); // resume: the menu slides out
    Wait(100);
    Frame(0);
    // This VUP comes 100 ms after resuming, during the slide-out, and is ignored.
    Tap(VUP, 100); // still sliding out
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 11);
    Hold(0, 200);
    // 400 ms after resuming the slide is over: VUP steps to 12 and the box comes back with that
    // level's image.
    Frame(VUP);
    EXPECT_EQ(g_TMV_VOLUME_INDEX, 12);
    EXPECT_EQ(g_cursorLayer.offset, ZOL_TMV_LEVEL_IMAGE + 12 * ZOL_TMV_IMAGE_STRIDE);
}

TEST_F(Overlay, TvLayoutsPlaceTheBoxAndTheMenu)
{
    struct Case {
        int pal;
        unsigned short boxY, menuY;
    } cases[] = {{0, 179, 90}, {1, 219, 130}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pal);
        Init(0, c.pal);
        Tap(VDOWN, 100);
        EXPECT_EQ(g_cursorLayer.x, 540);
        EXPECT_EQ(g_cursorLayer.y, c.boxY);
        EXPECT_EQ(g_cursorLayer.size, 1);
        Open();
        EXPECT_EQ(g_cursorLayer.x, 328);
        EXPECT_EQ(g_cursorLayer.y, c.menuY);
        EXPECT_EQ(g_cursorLayer.size, 1);
        // Resuming closes the menu before the next case re-initialises.
        Tap(B);
    }
}

// ---- Volume images ------------------------------------------------------------------------------

TEST_F(Overlay, PanelVolumeImagesCarryBarAndDigits)
{
    Init(1, 0);
    const unsigned char *muted = Video(ZOL_TMV_MUTED_IMAGE);
    // 152 bytes are 19 rows of 8 bytes: the muted box picture. 0xAA packs four pixels of value 2,
    // the value the tests expect in every unused area, and the rest of the 32 x 32 image (512
    // bytes) is filled with it.
    EXPECT_EQ(memcmp(muted, BMP_VOLUMEBKG_MUTED_SMALL, 152), 0);
    for (int i = 152; i < 512; i++)
        ASSERT_EQ(muted[i], 0xAA) << i;
    for (int level = 0; level <= 20; level++) {
        SCOPED_TRACE(level);
        const unsigned char *img = LevelImage(level);
        // The box itself, bar rows aside.
        for (int y = 0; y < 19; y++)
            for (int x = 0; x < 32; x++)
                if (y < 13 || y > 15 || x < 3 || x > 28) {
                    // Outside the bar area, rows 13 to 15 and columns 3 to 28, every level image
                    // repeats the box picture.
                    ASSERT_EQ(ImagePixel(img, true, x, y), BitmapPixel(BMP_VOLUMEBKG_SMALL, 32, x, y)) << x << "," << y;
                }
        // Bar: 26 pixels at the top level, (level * 26) / 20 below it.
        const int length = level == 20 ? 26 : level * 26 / 20;
        // Bar pixels are 1 up to the length and 0 after it. For example, level 11 gives 11 * 26 /
        // 20 = 14 pixels, columns 3 to 16.
        for (int y = 13; y <= 15; y++)
            for (int x = 3; x <= 28; x++)
                ASSERT_EQ(ImagePixel(img, true, x, y), x < 3 + length ? 1 : 0) << x << "," << y;
        // Units digit at (21, 19); tens digit at (10, 19) from level 10 on, else nothing.
        for (int y = 0; y < 13; y++)
            for (int x = 0; x < 11; x++) {
                // The units digit appears at every level, so level 0 shows the picture for digit
                // 0.
                ASSERT_EQ(ImagePixel(img, true, 21 + x, 19 + y), BitmapPixel(kDigits[level % 10], 11, x, y));
                // Below level 10 the tens cell holds value 2 only, the same as the unused area.
                int tens = level < 10 ? 2 : BitmapPixel(kDigits[level / 10], 11, x, y);
                ASSERT_EQ(ImagePixel(img, true, 10 + x, 19 + y), tens);
            }
        // Rows 19 to 31 left of the tens cell are unused.
        for (int y = 19; y < 32; y++)
            for (int x = 0; x < 10; x++)
                ASSERT_EQ(ImagePixel(img, true, x, y), 2);
    }
}

TEST_F(Overlay, TvVolumeImagesAreSplitIntoFields)
{
    // TV images are 64 pixels across and 128 rows; 64 rows of 16 bytes per field give the
    // 1024-byte field offset.
    Init(0, 0);
    for (int level : {0, 7, 10, 15, 20}) {
        SCOPED_TRACE(level);
        const unsigned char *img = LevelImage(level);
        // Output row r lies in field r & 1 at field row r >> 1.
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 64; x++)
                if (y < 20 || y > 24 || x < 4 || x > 59) {
                    ASSERT_EQ(ImagePixel(img, false, x, y), BitmapPixel(BMP_VOLUMEBKG_BIG, 64, x, y)) << x << "," << y;
                }
        // Level 7 gives 7 * 56 / 20 = 19 pixels of the 56-pixel bar.
        const int length = level == 20 ? 56 : level * 56 / 20;
        for (int y = 20; y <= 24; y++)
            for (int x = 4; x <= 59; x++)
                ASSERT_EQ(ImagePixel(img, false, x, y), x < 4 + length ? 1 : 0) << x << "," << y;
        // Digits from field row 16: output rows 32..44, units at x = 53, tens at x = 42.
        for (int y = 0; y < 13; y++)
            for (int x = 0; x < 11; x++) {
                // The 11 x 13 digit pictures are copied at their own size in the TV image, not
                // doubled.
                ASSERT_EQ(ImagePixel(img, false, 53 + x, 32 + y), BitmapPixel(kDigits[level % 10], 11, x, y));
                int tens = level < 10 ? 2 : BitmapPixel(kDigits[level / 10], 11, x, y);
                ASSERT_EQ(ImagePixel(img, false, 42 + x, 32 + y), tens);
            }
        // Rows 30 to 127 hold value 2, apart from the block of rows 32 to 44 from x = 42, where
        // the two digits are.
        for (int y = 30; y < 128; y++)
            for (int x = 0; x < 64; x++)
                if (!(y >= 32 && y < 45 && x >= 42)) {
                    ASSERT_EQ(ImagePixel(img, false, x, y), 2) << x << "," << y;
                }
    }
    const unsigned char *muted = Video(ZOL_TMV_MUTED_IMAGE);
    // Only the 30 rows of the box are compared for the muted TV image.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(ImagePixel(muted, false, x, y), BitmapPixel(BMP_VOLUMEBKG_MUTED_BIG, 64, x, y));
}

// ---- Menu image ---------------------------------------------------------------------------------

struct Art {
    bool panel;
    // Sizes and positions in output pixels. prevArrowX is where the second arrow starts, and
    // labelY is the first row of the label.
    int icon, labelW, labelH, arrowW, arrowH, iconX, labelY, prevArrowX;
    const unsigned char *icons[3], *labels[3], *arrows[4];
};
// Panel layout, 32 pixels across: arrow at x 0 to 5, 20-pixel icon at 6 to 25, second arrow at 26
// to 31, all 20 rows tall, then a 32 x 12 label from row 20.
const Art kSmall = {true, 20, 32, 12, 6, 20, 6, 20, 26,
                    {BMP_TINYMENU_ICON_SMALL_1, BMP_TINYMENU_ICON_SMALL_2, BMP_TINYMENU_ICON_SMALL_3},
                    {BMP_TINYMENU_LABEL_SMALL_1, BMP_TINYMENU_LABEL_SMALL_2, BMP_TINYMENU_LABEL_SMALL_3},
                    {BMP_TINYMENU_ARROWS_SMALL_1, BMP_TINYMENU_ARROWS_SMALL_2, BMP_TINYMENU_ARROWS_SMALL_3,
                     BMP_TINYMENU_ARROWS_SMALL_4}};
// Every size and position is doubled, filling the top 64 rows of the 64 x 128 TV image.
const Art kBig = {false, 40, 64, 24, 12, 40, 12, 40, 52,
                  {BMP_TINYMENU_ICON_BIG_1, BMP_TINYMENU_ICON_BIG_2, BMP_TINYMENU_ICON_BIG_3},
                  {BMP_TINYMENU_LABEL_BIG_1, BMP_TINYMENU_LABEL_BIG_2, BMP_TINYMENU_LABEL_BIG_3},
                  {BMP_TINYMENU_ARROWS_BIG_1, BMP_TINYMENU_ARROWS_BIG_2, BMP_TINYMENU_ARROWS_BIG_3,
                   BMP_TINYMENU_ARROWS_BIG_4}};

// Compares a region of the menu image with a picture.
::testing::AssertionResult RegionIs(const Art &a, const unsigned char *bmp, int w, int h, int x0, int y0)
{
    // Reads the menu image straight from video memory, so it checks what the last Frame drew.
    const unsigned char *img = Video(ZOL_TMV_MENU_IMAGE);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (ImagePixel(img, a.panel, x0 + x, y0 + y) != BitmapPixel(bmp, w, x, y))
                return ::testing::AssertionFailure() << "differs at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

TEST_F(Overlay, MenuImageShowsArrowsIconAndLabelOfTheItem)
{
    for (const Art *a : {&kSmall, &kBig}) {
        SCOPED_TRACE(a->panel ? "panel" : "TV");
        // The bool panel flag doubles as the lcd argument: true is 1, the panel.
        Init(a->panel, 0);
        Open();
        // Item 0 (resume) uses the pictures numbered 1.
        EXPECT_TRUE(RegionIs(*a, a->arrows[0], a->arrowW, a->arrowH, 0, 0));
        // The arrow at prevArrowX is compared with the picture numbered 2 of the four.
        EXPECT_TRUE(RegionIs(*a, a->arrows[1], a->arrowW, a->arrowH, a->prevArrowX, 0));
        EXPECT_TRUE(RegionIs(*a, a->icons[0], a->icon, a->icon, a->iconX, 0));
        EXPECT_TRUE(RegionIs(*a, a->labels[0], a->labelW, a->labelH, 0, a->labelY));
        // Item 1 (hide) uses those numbered 3, item 2 (quit) those numbered 2.
        Tap(LEFT);
        EXPECT_TRUE(RegionIs(*a, a->icons[2], a->icon, a->icon, a->iconX, 0));
        EXPECT_TRUE(RegionIs(*a, a->labels[2], a->labelW, a->labelH, 0, a->labelY));
        Tap(LEFT);
        EXPECT_TRUE(RegionIs(*a, a->icons[1], a->icon, a->icon, a->iconX, 0));
        EXPECT_TRUE(RegionIs(*a, a->labels[1], a->labelW, a->labelH, 0, a->labelY));
        // Held arrows show their pressed look.
        Hold(LEFT, 20);
        EXPECT_TRUE(RegionIs(*a, a->arrows[2], a->arrowW, a->arrowH, 0, 0));
        Hold(LEFT | RIGHT, 20);
        EXPECT_TRUE(RegionIs(*a, a->arrows[3], a->arrowW, a->arrowH, a->prevArrowX, 0));
        Hold(0, 400);
        if (!a->panel) {
            const unsigned char *img = Video(ZOL_TMV_MENU_IMAGE);
            // Field rows 32 to 63 in both fields (output rows 64 to 127) must stay 0xAA.
            for (int i = 0x200; i < 0x400; i++)
                ASSERT_TRUE(img[i] == 0xAA && img[i + 0x400] == 0xAA) << "the lower half stays transparent";
        }
        // A last move and a confirm close this round before the next layout is set up.
        Tap(LEFT);
        Tap(B);
    }
}

TEST_F(Overlay, ItemChangeSqueezesTheOldItemAndStretchesTheNewOne)
{
    const Art &a = kSmall;
    Init();
    Open();
    Frame(LEFT); // resume -> hide: icon 1 goes, icon 3 comes
    // 145 ms is half of the 290 ms change.
    Wait(145);
    Frame(0);
    // Half way: split s = (19 * 145) / 290 = 9.
    const int s = 9, w = a.icon;
    const unsigned char *img = Video(ZOL_TMV_MENU_IMAGE);
    for (int y = 0; y < w; y++)
        for (int x = 0; x < w; x++) {
            // With s = 9 the old icon is squeezed into columns 0 to 8, column 4 reading its column
            // 4 * 20 / 10 = 8. The new icon is stretched over columns 9 to 19, column 19 reading
            // 10 * 20 / 11 = 18.
            int expected = x < s ? BitmapPixel(a.icons[0], w, x * w / (s + 1), y)
                                 : BitmapPixel(a.icons[2], w, (x - s) * w / (w - s), y);
            ASSERT_EQ(ImagePixel(img, true, a.iconX + x, y), expected) << x << "," << y;
        }
    // Previous: from the start the new item (the one before) grows from the left.
    Hold(0, 400);
    Frame(RIGHT); // hide -> resume
    // 1 ms into a change toward the previous item, 289 of 290 ms remain.
    Wait(1);
    Frame(0);
    const int sp = w - ((w - 1) * 289) / 290 - 1; // 1: one column of the item before
    for (int y = 0; y < w; y++)
        for (int x = 0; x < w; x++) {
            // Here the incoming item is the left part, the reverse of the move to the next item.
            int expected = x < sp ? BitmapPixel(a.icons[0], w, x * w / (sp + 1), y)
                                  : BitmapPixel(a.icons[2], w, (x - sp) * w / (w - sp), y);
            ASSERT_EQ(ImagePixel(img, true, a.iconX + x, y), expected) << x << "," << y;
        }
}

TEST_F(Overlay, GlintSweepsTheIconInTheLastSecondOfTen)
{
    const Art &a = kSmall;
    Init();
    const unsigned shown = now;
    Open();
    const unsigned char *img = Video(ZOL_TMV_MENU_IMAGE);
    // 8990 ms after opening, just before the last second of the ten-second cycle.
    Wait(shown + 8990 - now);
    Frame(0);
    // The hard-coded 6 and 20 are kSmall's iconX and icon size.
    EXPECT_TRUE(RegionIs(a, a.icons[0], 20, 20, 6, 0));
    Wait(510); // t = 9500: k = ((7 + 40) * 500) / 1000 = 23
    Frame(0);
    int inverted = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            int icon = BitmapPixel(a.icons[0], 20, x, y);
            // The band is the diagonals with x + y from 17 to 22 for k = 23. Only non-zero icon
            // pixels turn to 3; value 0 is left alone.
            bool band = x + y > 23 - 7 && x + y < 23;
            int expected = band && icon != 0 ? 3 : icon;
            ASSERT_EQ(ImagePixel(img, true, 6 + x, y), expected) << x << "," << y;
            inverted += expected == 3;
        }
    EXPECT_GT(inverted, 0);
}

TEST_F(Overlay, MenuPulsesSlidesAndFades)
{
    Init();
    Frame(START);
    unsigned lastX = g_cursorLayer.x;
    // On the opening frame the menu starts left of its resting x and nearly transparent.
    EXPECT_LT(lastX, 144);
    EXPECT_LT(g_cursorLayer.colour1 >> 24, 0x20u) << "faded in from nothing";
    for (int i = 0; i < 16; i++) {
        Wait(20);
        Frame(START);
        // During the slide-in x never moves back.
        EXPECT_GE(g_cursorLayer.x, lastX);
        lastX = g_cursorLayer.x;
    }
    Hold(START, 100);
    EXPECT_EQ(g_cursorLayer.x, 144);
    // 144 + 16 = 160 and 104 + 16 = 120: the 32 x 32 menu centred on the 320 x 240 panel.
    EXPECT_EQ(g_cursorLayer.y, 104);
    // The pulse over two periods: white and black, opacity within the fixed ranges.
    unsigned lo1 = 255, hi1 = 0, lo2 = 255, hi2 = 0;
    // 175 frames of 20 ms cover 3.5 seconds of the pulse.
    for (int i = 0; i < 175; i++) {
        Wait(20);
        Frame(0);
        unsigned c1 = g_cursorLayer.colour1, c2 = g_cursorLayer.colour2;
        ASSERT_EQ(c1 & 0xFFFFFF, 0xFFFFFFu);
        ASSERT_EQ(c2 & 0xFFFFFF, 0u);
        lo1 = std::min(lo1, c1 >> 24), hi1 = std::max(hi1, c1 >> 24);
        lo2 = std::min(lo2, c2 >> 24), hi2 = std::max(hi2, c2 >> 24);
    }
    EXPECT_GE(lo1, 0xAFu);
    EXPECT_LE(hi1, 0xFEu);
    EXPECT_LT(lo1, 0xB4u);
    EXPECT_GT(hi1, 0xF8u);
    // Colour 2 keeps its black and an alpha from 0x58 to 0x7F, below colour 1's range.
    EXPECT_GE(lo2, 0x58u);
    EXPECT_LE(hi2, 0x7Fu);
    // Resume: slides out to the right and lets go of the cursor.
    Frame(B);
    Wait(160);
    Frame(0);
    // 160 ms after resuming the menu has moved right of its resting place and faded below alpha
    // 0x90.
    EXPECT_GT(g_cursorLayer.x, 144);
    EXPECT_LT(g_cursorLayer.colour1 >> 24, 0x90u);
    Wait(160);
    Frame(0);
    // By 320 ms the menu has let go of the cursor.
    EXPECT_EQ(g_cursorLayer.enable, 0);
    EXPECT_EQ(g_TMV_TINYMENU_SHOW, 0);
}

// ---- The menu over the running program ---------------------------------------------------------------

struct Bmp {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb; // top-down rows, 3 bytes per pixel (blue, green, red)
    // Points at the blue byte of the pixel; green and red follow.
    const unsigned char *at(int x, int y) const { return &rgb[(y * w + x) * 3]; }
};

bool ReadBmp(const fs::path &path, Bmp &b)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bitmap header takes 54 bytes, and the file must start with "BM".
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return false;
    // Little-endian read; the top byte is cast to unsigned so shifting it by 24 cannot reach the
    // sign bit of an int.
    auto u32 = [&](int o) { return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | (unsigned)d[o + 3] << 24; };
    unsigned off = u32(10);
    int w = (int)u32(18), h = (int)u32(22);
    // A positive height means the rows are stored bottom-up; a negative one means top-down.
    bool bottomUp = h > 0;
    h = h < 0 ? -h : h;
    // Rows are padded to 4 bytes: width 320 gives 960 bytes, width 5 gives 15 rounded up to 16.
    size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
    // Files shorter than their header's rows are rejected instead of read past the end.
    if (d.size() < off + stride * h)
        return false;
    b.w = w, b.h = h;
    b.rgb.resize((size_t)w * h * 3);
    for (int y = 0; y < h; y++) {
        // Bottom-up files are flipped here, so b.rgb is always top-down.
        const unsigned char *row = &d[off + stride * (bottomUp ? h - 1 - y : y)];
        std::memcpy(&b.rgb[(size_t)y * w * 3], row, (size_t)w * 3);
    }
    return true;
}

// A scripted session in the whole program on the fixed clock: the volume box,
// then the menu opening, changing item and closing, then quitting through it.
// Every presented frame is captured; ORV_KEEP_MENU_FRAMES keeps them to look at.
TEST(OverlayInProgram, VolumeBoxAndMenuAppearOverTheDemo)
{
    const fs::path dir = fs::path(ORV_BINARY_DIR) / "menu_frames";
    // Emptied first, so the file count below sees only this run's captures.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Headless_Reset();
    // Each loop iteration reads the events up to the next frame end.
    int frame = 1;
    auto until = [&](int target) {
        for (; frame < target; frame++)
            Headless_PushFrameEnd();
    };
    // Key down in one frame and up in the next: press at 150 queues frames 150 and 151 and leaves
    // frame at 152.
    auto press = [&](int key) {
        Headless_PushKey(key, 1);
        Headless_PushFrameEnd();
        Headless_PushKey(key, 0);
        Headless_PushFrameEnd();
        frame += 2;
    };
    until(150);
    press(SDLK_KP_PLUS); // volume up at frame 150 (2.5 s)
    until(240);
    press(SDLK_PAGEDOWN); // START: open
    until(300);
    press(SDLK_KP4); // left: next item
    until(360);
    press(SDLK_KP6); // right: back to resume
    until(420);
    press(SDLK_PAGEUP); // B: resume, slide out
    until(480);
    // Second opening; the two LEFT presses below go resume, hide, quit.
    press(SDLK_PAGEDOWN);
    until(540);
    press(SDLK_KP4);
    until(580);
    press(SDLK_KP4);
    until(620);
    press(SDLK_PAGEUP); // quit
    // 622 here: the quit press queued frames 620 and 621.
    const int lastFrame = frame;

    // Fixed clock, mode 0, no sound and a capture prefix; all four are cleared after the run so
    // later tests do not see them.
    setenv("ORVALITH_CLOCK", "fixed", 1);
    setenv("ORVALITH_MODE", "0", 1);
    setenv("ORVALITH_SOUND", "nosound", 1);
    const std::string prefix = (dir / "f").string();
    setenv("ORVALITH_CAPTURE", prefix.c_str(), 1);
    char name[] = "TheOrvalith.exe";
    char *argv[] = {name, nullptr};
    // Runs the whole program over the queued events; it must end with status 0.
    EXPECT_EQ(ZOL_DemoMain(1, argv), 0);
    for (const char *v : {"ORVALITH_CAPTURE", "ORVALITH_CLOCK", "ORVALITH_MODE", "ORVALITH_SOUND"})
        unsetenv(v);

    auto load = [&](int n) {
        char file[32];
        // Captures are named f_ plus a six-digit frame number.
        std::snprintf(file, sizeof file, "f_%06d.bmp", n);
        Bmp b;
        EXPECT_TRUE(ReadBmp(dir / file, b)) << file;
        return b;
    };
    int frames = 0;
    for (auto &e : fs::directory_iterator(dir))
        frames += e.is_regular_file();
    EXPECT_EQ(frames, lastFrame - 1) << "title card and frames 1..620: quitting ends the run on the frame of the choice";

    // The images the overlay drew, built again: the level 11 box and the menu
    // open on its first item.
    Headless_Reset();
    // A fresh low-level session; the program's run has ended by this point.
    ASSERT_EQ(ZOL_InitLowLevelAPI("test"), 0);
    ZOL_TMV_Vol_Initialize(1, 0);
    ZOL_TMV_TinyMenu_Initialize(1, 0);
    Headless_SetTicks(5000);
    // Activating at 5000 and updating at 5400 lets the opening slide finish, leaving the menu
    // image on item 0.
    ZOL_TMV_TinyMenu_Activate();
    Headless_SetTicks(5400);
    ZOL_TMV_TinyMenu_Update();

    // The volume box at (240, 195) in the panel frame: the level 11 image's
    // colour-1 pixels are fully opaque white.
    {
        // Frame 160 is 10 frames after the volume press at 150, well within the box's two seconds.
        Bmp b = load(160);
        ASSERT_EQ(b.w, 320);
        const unsigned char *img = LevelImage(11);
        int white = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (ImagePixel(img, true, x, y) == 1) {
                    const unsigned char *p = b.at(240 + x, 195 + y);
                    // Colour 1 is fully opaque on the box, so those pixels are pure white in the
                    // capture.
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
                    white++;
                }
        EXPECT_GT(white, 100);
    }
    // While the menu is open the demo stands still outside the menu box, and
    // the menu's colour-1 pixels are bright.
    {
        // Frame 290 is 50 frames after the menu opened, with item 0 still shown. Frame 330 follows
        // the LEFT at 300, so the menu box itself may differ between the two.
        Bmp a = load(290), b = load(330);
        int outsideDiffs = 0, bright = 0, lit = 0;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                // The 32 x 32 menu at (144, 104), where the menu test above finds it.
                bool inMenu = x >= 144 && x < 176 && y >= 104 && y < 136;
                if (!inMenu)
                    outsideDiffs += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
            }
        const unsigned char *img = Video(ZOL_TMV_MENU_IMAGE);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (ImagePixel(img, true, x, y) == 1) {
                    lit++;
                    const unsigned char *p = a.at(144 + x, 104 + y);
                    // Colour 1 never goes below alpha 0xAF in the pulse, so under ordinary alpha
                    // blending white over any background stays near 175 per channel or more, above
                    // the 170 bound.
                    bright += p[0] >= 170 && p[1] >= 170 && p[2] >= 170;
                }
        // The demo is paused, so no pixel outside the menu changes between the two frames.
        EXPECT_EQ(outsideDiffs, 0);
        EXPECT_GT(lit, 50);
        EXPECT_EQ(bright, lit);
    }
    ZOL_FreeLowLevelAPI(1);
    // Set ORV_KEEP_MENU_FRAMES to keep the captured frames for viewing.
    if (!getenv("ORV_KEEP_MENU_FRAMES"))
        fs::remove_all(dir);
}

} // namespace
