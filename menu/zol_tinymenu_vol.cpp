// The overlay menu: the demo clock that stands still while the user has
// paused, the volume box on the volume buttons and the tiny START menu.
// Both overlays live on the hardware cursor layer only, so whatever the demo
// painted last stays visible underneath.
#include "zol_tinymenu_vol.h"

#include <math.h>
#include <string.h>

#include "zol_basictools.h"
#include "zol_lowlevel.h"

// ---- Module state ------------------------------------------------------------------------
unsigned g_TMV_ABSOLUTE_TIMER_START = 0;
// Demo time is measured from g_TMV_ABSOLUTE_TIMER_START; while this is nonzero the clock is frozen
// at the time it holds. PauseClock and ResumeClock move the start forward by each pause's length
// so no paused time is ever counted.
unsigned g_TMV_ABSOLUTE_TIMER_START_PAUSE = 0;

// Level 10 of 0..20; ZOL_TMV_Vol_Initialize sets it again.
int g_TMV_VOLUME_INDEX = 10;
// Filled by ZOL_TMV_Vol_Initialize with i * 128 / 20, e.g. level 1 → 6, level 10 → 64, level 20 →
// 128.
int g_TMV_VOLUME_TABLE[ZOL_TMV_VOLUME_LEVELS];
int g_TMV_MUTE_ENABLE = 0;
// Starts set so the first read after start-up picks up the initial volume.
int g_TMV_IS_VOLUME_CHANGE = 1;
int g_TMV_IS_VOLUME_SHOW = 0;
unsigned g_TMV_VOLCTRL_SHOW_UNTIL_TIME = 0;
unsigned g_TMV_VOLCTRL_TILD_TIME = 0;
// The panel defaults here match what ZOL_TMV_Vol_Initialize sets when lcd is 1.
int g_TMV_Volume_LCD = 1;
unsigned short g_TMV_VOLCTRL_POSX = 240, g_TMV_VOLCTRL_POSY = 195;

int g_TMV_TINYMENU_STATE = ZOL_TMV_RUNNING;
int g_TMV_TINYMENU_SHOW = 0;
int g_TMV_TINYMENU_SELITEM = 0;
unsigned g_TMV_TINYMENU_FADEIN_UNTIL_TIME = 0, g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = 0;
unsigned g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME = 0, g_TMV_TINYMENU_DO_PREV_UNTIL_TIME = 0;
unsigned g_TMV_TINYMENU_TIME_START_SHOWING = 0;
int g_TMV_TINYMENU_NEXT_PRESSED = 0, g_TMV_TINYMENU_PREV_PRESSED = 0;
int g_TMV_Tinymenu_LCD = 1;
unsigned short g_TMV_TINYMENU_POSX = 144, g_TMV_TINYMENU_POSY = 104;
// The menu is composed here and copied to ZOL_TMV_MENU_IMAGE each drawn frame. The panel layout
// uses the first 1024 bytes; the TV layout uses two 1024-byte fields.
unsigned char g_TMV_TINYMENU_BUFFER[2048];

// ---- Small helpers ------------------------------------------------------------------------
static unsigned Now(void)
{
    unsigned now;
    ZOL_GetTime(&now);
    return now;
}

static unsigned char *VideoPtr(unsigned offset)
{
    void *base;
    ZOL_GetVideoBasePtr(&base);
    return (unsigned char *)base + offset;
}

// Both overlays take their cursor size from the volume box's layout flag: 32 on the panel, 64 on
// TV.
static unsigned short CursorSize(void) { return g_TMV_Volume_LCD ? 32 : 64; }

// Cursor images are addressed in output pixels. Panel: 32 x 32, 8 bytes per
// row. TV: 64 pixels across, 16 bytes per row, even output rows in the first
// field, odd rows in the second field 1024 bytes further.
static inline unsigned char *PixelByte(unsigned char *image, int lcd, int x, int y, int *shift)
{
    *shift = (x & 3) * 2;
    // Example, panel, x = 13, y = 2: byte 2 * 8 + 3 = 19, shift 2, so bits 2..3 of that byte.
    if (lcd)
        return image + y * 8 + (x >> 2);
    // Example, TV, x = 13, y = 5: odd row, so field 2 at 1024, field row 2 at 32 bytes, plus 3 →
    // byte 1059.
    return image + (y & 1) * 1024 + (y >> 1) * 16 + (x >> 2);
}

static inline int GetPixel(unsigned char *image, int lcd, int x, int y)
{
    int shift;
    const unsigned char *p = PixelByte(image, lcd, x, y, &shift);
    return (*p >> shift) & 3;
}

static inline void SetPixel(unsigned char *image, int lcd, int x, int y, int value)
{
    int shift;
    unsigned char *p = PixelByte(image, lcd, x, y, &shift);
    *p = (unsigned char)((*p & ~(3 << shift)) | (value << shift));
}

// A pixel of a built-in picture of the given width.
static inline int BitmapPixel(const unsigned char *bitmap, int width, int x, int y)
{
    // Rows are rounded up to whole bytes: width 11 gives (22 + 7) / 8 = 3 bytes, width 20 gives 5,
    // so a 20 x 20 icon is the 100 bytes the header declares.
    const int rowBytes = (2 * width + 7) / 8;
    return (bitmap[y * rowBytes + (x >> 2)] >> ((x & 3) * 2)) & 3;
}

// Places a picture with its top-left pixel at output pixel (x, y) with the
// block copy; in the TV layout y is even, so even picture rows land in the
// first field and odd rows in the second, both from field row y / 2.
static void PutBitmap(unsigned char *image, int lcd, const unsigned char *bitmap, int width, int height, int x, int y)
{
    // Offsets, pitches and row widths are passed in bits: a panel row is 64 bits (32 pixels of 2
    // bits), so pixel (x, y) starts at y * 64 + x * 2. A TV field row is 128 bits.
    if (lcd)
        ZOL_BLKMEMCPY(image, (unsigned)(y * 64 + x * 2), 64, bitmap, (unsigned)(width * 2), (unsigned)height);
    else
        ZOL_BLKMEMCPY_INTERLACE(image, image + 1024, (unsigned)((y >> 1) * 128 + x * 2), 128, bitmap,
                                (unsigned)(width * 2), (unsigned)height);
}

// ---- Demo clock ---------------------------------------------------------------------------
static void PauseClock(void)
{
    // Calling this while already paused folds the old pause into the start and restarts it at now,
    // so the frozen demo time stays the same. Example: start 1000, paused at 5000 (demo 4000),
    // paused again at 6000: start 2000, pause 6000, still demo 4000.
    unsigned now = Now();
    if (g_TMV_ABSOLUTE_TIMER_START_PAUSE)
        g_TMV_ABSOLUTE_TIMER_START += now - g_TMV_ABSOLUTE_TIMER_START_PAUSE;
    g_TMV_ABSOLUTE_TIMER_START_PAUSE = now;
}

static void ResumeClock(void)
{
    if (g_TMV_ABSOLUTE_TIMER_START_PAUSE) {
        // Example: start 1000, paused at 5000, resumed at 8000: start becomes 4000, so demo time
        // is 4000 at 8000 and runs on from where it froze.
        g_TMV_ABSOLUTE_TIMER_START += Now() - g_TMV_ABSOLUTE_TIMER_START_PAUSE;
        g_TMV_ABSOLUTE_TIMER_START_PAUSE = 0;
    }
}

int ZOL_TMV_Start_Absolute_Timer(void)
{
    g_TMV_ABSOLUTE_TIMER_START = Now();
    g_TMV_ABSOLUTE_TIMER_START_PAUSE = 0;
    return 0;
}

unsigned ZOL_TMV_Retrieve_Absolute_Timer(void)
{
    // While paused, the clock is read at the pause start, so it stands still. Unsigned subtraction
    // keeps this right across a wrap of the millisecond counter.
    unsigned at = g_TMV_ABSOLUTE_TIMER_START_PAUSE ? g_TMV_ABSOLUTE_TIMER_START_PAUSE : Now();
    return at - g_TMV_ABSOLUTE_TIMER_START;
}

// ---- Volume control ----------------------------------------------------------------------------
static const unsigned char *const s_Digits[10] = {
    BMP_VOLUME_NUMBER_1, BMP_VOLUME_NUMBER_2, BMP_VOLUME_NUMBER_3, BMP_VOLUME_NUMBER_4, BMP_VOLUME_NUMBER_5,
    BMP_VOLUME_NUMBER_6, BMP_VOLUME_NUMBER_7, BMP_VOLUME_NUMBER_8, BMP_VOLUME_NUMBER_9, BMP_VOLUME_NUMBER_10};

enum { DIGIT_W = 11, DIGIT_H = 13 };

int ZOL_TMV_Vol_Initialize(int lcd, int pal)
{
    g_TMV_VOLUME_INDEX = 10;
    for (int i = 0; i < ZOL_TMV_VOLUME_LEVELS; i++)
        g_TMV_VOLUME_TABLE[i] = (i * 128) / 20;
    g_TMV_MUTE_ENABLE = 0;
    g_TMV_IS_VOLUME_CHANGE = 1;
    g_TMV_IS_VOLUME_SHOW = 0;
    g_TMV_VOLCTRL_SHOW_UNTIL_TIME = 0;
    g_TMV_VOLCTRL_TILD_TIME = 0;
    g_TMV_Volume_LCD = lcd ? 1 : 0;
    if (lcd) {
        g_TMV_VOLCTRL_POSX = 240;
        g_TMV_VOLCTRL_POSY = 195;
    } else {
        g_TMV_VOLCTRL_POSX = 540;
        g_TMV_VOLCTRL_POSY = pal ? 219 : 179;
    }

    // Each of the 21 level images lies ZOL_TMV_IMAGE_STRIDE (2048) bytes after the previous, above
    // the muted image.
    unsigned char *muted = VideoPtr(ZOL_TMV_MUTED_IMAGE);
    unsigned char *level[ZOL_TMV_VOLUME_LEVELS];
    for (int i = 0; i < ZOL_TMV_VOLUME_LEVELS; i++)
        level[i] = VideoPtr(ZOL_TMV_LEVEL_IMAGE + ZOL_TMV_IMAGE_STRIDE * i);

    int tensX, unitsX, digitY, barX0, barX1, barY0, barY1, barSpan;
    unsigned imageBytes;
    if (lcd) {
        // The 152 bytes are 19 rows of 8 bytes. 0xAA makes every 2-bit pixel 2 (transparent), so
        // the cursor area below the picture shows nothing.
        memcpy(muted, BMP_VOLUMEBKG_MUTED_SMALL, 152);
        memset(muted + 152, 0xAA, 360);
        memcpy(level[0], BMP_VOLUMEBKG_SMALL, 152);
        memset(level[0] + 152, 0xAA, 872);
        imageBytes = 1024;
        tensX = 10, unitsX = 21, digitY = 19;
        barX0 = 3, barX1 = 28, barY0 = 13, barY1 = 15, barSpan = 26;
    } else {
        // In the TV layout the whole 2048 bytes are first made transparent. The 64 x 30 picture is
        // then split over both fields.
        memset(muted, 0xAA, 2048);
        PutBitmap(muted, 0, BMP_VOLUMEBKG_MUTED_BIG, 64, 30, 0, 0);
        memset(level[0], 0xAA, 2048);
        PutBitmap(level[0], 0, BMP_VOLUMEBKG_BIG, 64, 30, 0, 0);
        imageBytes = 2048;
        tensX = 42, unitsX = 53, digitY = 32; // field row 16
        barX0 = 4, barX1 = 59, barY0 = 20, barY1 = 24, barSpan = 56;
    }

    // Levels 10 and 20 carry their tens digit; the levels after them inherit it.
    memcpy(level[10], level[0], imageBytes);
    // Only levels 10 and 20 get a tens digit here: s_Digits[1] draws "1", s_Digits[2] draws "2".
    PutBitmap(level[10], lcd, s_Digits[1], DIGIT_W, DIGIT_H, tensX, digitY);
    memcpy(level[20], level[0], imageBytes);
    PutBitmap(level[20], lcd, s_Digits[2], DIGIT_W, DIGIT_H, tensX, digitY);
    // This runs in ascending order and before the units loop. Levels 1..9 thus copy the bare
    // background, and 11..19 copy level 10 with its "1", each carrying only the tens digit. Level
    // 20 keeps its own "2".
    for (int i = 1; i < 20; i++)
        if (i != 10)
            memcpy(level[i], level[i - 1], imageBytes);

    // s_Digits[d] shows the digit d (BMP_VOLUME_NUMBER_1 is 0), so level 15 gets "5" after its
    // inherited "1", and levels 0..9 show a single digit.
    for (int i = 0; i < ZOL_TMV_VOLUME_LEVELS; i++)
        PutBitmap(level[i], lcd, s_Digits[i % 10], DIGIT_W, DIGIT_H, unitsX, digitY);

    // Shorten the level bar of every level below the top.
    for (int i = 0; i < 20; i++)
        for (int y = barY0; y <= barY1; y++)
            for (int x = barX0 + (i * barSpan) / 20; x <= barX1; x++)
                SetPixel(level[i], lcd, x, y, 0);
    // The bar loop above sets bar pixels to 0 (colour 2) from column barX0 + i * barSpan / 20 to
    // barX1. Panel level 10 keeps columns 3..15 and clears 16..28. Level 0 clears the whole bar;
    // level 20 keeps it full.
    return 0;
}

int ZOL_TMV_Vol_GetVolume(void)
{
    // The change flag is cleared only here, so it stays set across frames until someone reads the
    // volume.
    g_TMV_IS_VOLUME_CHANGE = 0;
    return g_TMV_MUTE_ENABLE ? 0 : g_TMV_VOLUME_TABLE[g_TMV_VOLUME_INDEX];
}

static int StepVolume(int step, int limit)
{
    // Volume buttons are ignored while the menu is shown.
    if (g_TMV_TINYMENU_SHOW)
        return 0;
    unsigned now = Now();
    // Every press restarts the 2-second display, even one that changes nothing.
    g_TMV_VOLCTRL_SHOW_UNTIL_TIME = now + ZOL_TMV_VOLUME_SHOW_MS;
    // The first step after muting only unmutes and keeps the level.
    if (g_TMV_MUTE_ENABLE) {
        g_TMV_MUTE_ENABLE = 0;
        g_TMV_IS_VOLUME_CHANGE = 1;
    } else if (g_TMV_VOLUME_INDEX == limit) {
        // At the limit the level stays and a 200 ms flicker starts instead.
        g_TMV_VOLCTRL_TILD_TIME = now + ZOL_TMV_VOLUME_FLICKER_MS;
    } else {
        g_TMV_VOLUME_INDEX += step;
        g_TMV_IS_VOLUME_CHANGE = 1;
    }
    return 0;
}

int ZOL_TMV_Vol_IncVolume(void) { return StepVolume(1, 20); }
int ZOL_TMV_Vol_DecVolume(void) { return StepVolume(-1, 0); }

int ZOL_TMV_Vol_Mute(void)
{
    // Mute only ever sets muting; unmuting comes from the next volume step.
    if (g_TMV_TINYMENU_SHOW)
        return 0;
    g_TMV_VOLCTRL_SHOW_UNTIL_TIME = Now() + ZOL_TMV_VOLUME_SHOW_MS;
    if (!g_TMV_MUTE_ENABLE) {
        g_TMV_MUTE_ENABLE = 1;
        g_TMV_IS_VOLUME_CHANGE = 1;
    }
    return 0;
}

int ZOL_TMV_Vol_Update(void)
{
    // The menu owns the cursor, so the box display is cancelled without touching the cursor; the
    // change flag is still reported.
    if (g_TMV_TINYMENU_SHOW) {
        g_TMV_VOLCTRL_SHOW_UNTIL_TIME = 0;
        return g_TMV_IS_VOLUME_CHANGE;
    }
    unsigned now = Now();
    if (now < g_TMV_VOLCTRL_SHOW_UNTIL_TIME) {
        unsigned colour1 = 0xFFFFFFFFu, colour2 = 0x80000000u;
        const unsigned left = g_TMV_VOLCTRL_SHOW_UNTIL_TIME - now;
        // The first check also rules out a zero flicker time. Over the 200 ms, g goes from 65536
        // (r = 200) down to 32768 (r = 100) and back. Colour 1's top byte is then (g << 8) * 255
        // >> 24: 0xFF at the ends, 0x7F in the middle.
        if (now < g_TMV_VOLCTRL_TILD_TIME && g_TMV_VOLCTRL_TILD_TIME - now <= ZOL_TMV_VOLUME_FLICKER_MS - 1) {
            // Pushing against a limit: colour 1 dips to half opacity and back.
            const unsigned r = g_TMV_VOLCTRL_TILD_TIME - now;
            const unsigned g = r >= 100 ? (r * 65536u) / 200u : 65536u - (r * 65536u) / 200u;
            colour1 = ((g << 8) * 255u) | 0x00FFFFFFu;
        } else if (left <= ZOL_TMV_VOLUME_FADE_MS - 1) {
            // In the last 240 ms both colours fade in step: g = 65536 gives colour 1 top byte 0xFF
            // and colour 2 top byte 0x80 (g << 15 = 1 << 31), and both fall to 0 as left reaches
            // 0.
            const unsigned g = (left * 65536u) / ZOL_TMV_VOLUME_FADE_MS;
            colour1 = ((g << 8) * 255u) | 0x00FFFFFFu;
            colour2 = (g << 15) & 0xFF000000u;
        }
        const unsigned image = g_TMV_MUTE_ENABLE ? ZOL_TMV_MUTED_IMAGE
                                                 : ZOL_TMV_LEVEL_IMAGE + ZOL_TMV_IMAGE_STRIDE * g_TMV_VOLUME_INDEX;
        ZOL_MoveCursor(g_TMV_VOLCTRL_POSX, g_TMV_VOLCTRL_POSY);
        ZOL_SetCursorParams(1, CursorSize(), colour1, colour2, image);
        g_TMV_IS_VOLUME_SHOW = 1;
    } else if (g_TMV_IS_VOLUME_SHOW) {
        ZOL_SetCursorParams(0, CursorSize(), 0xFFFFFFFFu, 0x80000000u, ZOL_TMV_MUTED_IMAGE);
        g_TMV_IS_VOLUME_SHOW = 0;
    }
    return g_TMV_IS_VOLUME_CHANGE;
}

// ---- Tiny menu ------------------------------------------------------------------------------
int ZOL_TMV_TinyMenu_Initialize(int lcd, int pal)
{
    g_TMV_TINYMENU_STATE = ZOL_TMV_RUNNING;
    g_TMV_TINYMENU_SHOW = 0;
    g_TMV_TINYMENU_SELITEM = 0;
    g_TMV_TINYMENU_FADEIN_UNTIL_TIME = g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = 0;
    g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME = g_TMV_TINYMENU_DO_PREV_UNTIL_TIME = 0;
    g_TMV_TINYMENU_TIME_START_SHOWING = 0;
    g_TMV_TINYMENU_NEXT_PRESSED = g_TMV_TINYMENU_PREV_PRESSED = 0;
    g_TMV_Tinymenu_LCD = lcd ? 1 : 0;
    if (lcd) {
        g_TMV_TINYMENU_POSX = 144;
        g_TMV_TINYMENU_POSY = 104;
    } else {
        g_TMV_TINYMENU_POSX = 328;
        // The panel buffer needs no preparing: each drawn frame clears all 1024 bytes it uses.
        g_TMV_TINYMENU_POSY = pal ? 130 : 90;
        // The lower half of the 64 x 128 TV cursor stays transparent: the menu
        // only ever draws into the first 512 bytes of each field.
        memset(g_TMV_TINYMENU_BUFFER + 0x200, 0xAA, 0x200);
        // Field 1 spans 0x000..0x3FF and field 2 0x400..0x7FF; with 16-byte rows, 0x200 bytes are
        // field rows 32..63.
        memset(g_TMV_TINYMENU_BUFFER + 0x600, 0xAA, 0x200);
    }
    return 0;
}

int ZOL_TMV_TinyMenu_GetState(void) { return g_TMV_TINYMENU_STATE; }

static int Animating(void)
{
    // Any of the four end times being nonzero means a slide or an item change is under way.
    return g_TMV_TINYMENU_FADEIN_UNTIL_TIME || g_TMV_TINYMENU_FADEOUT_UNTIL_TIME || g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME ||
           g_TMV_TINYMENU_DO_PREV_UNTIL_TIME;
}

// Opens the menu at time now: it slides in, no item change under way.
static void SlideIn(unsigned now)
{
    g_TMV_TINYMENU_STATE = ZOL_TMV_OPEN;
    g_TMV_TINYMENU_TIME_START_SHOWING = now;
    g_TMV_TINYMENU_FADEIN_UNTIL_TIME = now + ZOL_TMV_MENU_SLIDE_MS;
    g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = 0;
    g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME = g_TMV_TINYMENU_DO_PREV_UNTIL_TIME = 0;
}

int ZOL_TMV_TinyMenu_Activate(void)
{
    unsigned now = Now();
    // Opening from the running state always selects item 0 (resume) and freezes the demo clock.
    g_TMV_TINYMENU_SELITEM = 0;
    g_TMV_TINYMENU_SHOW = 1;
    PauseClock();
    SlideIn(now);
    return 0;
}

int ZOL_TMV_TinyMenu_Awake(void)
{
    // Awake brings back a hidden menu. It keeps the selected item and does not touch the clock,
    // which stayed frozen while hidden.
    SlideIn(Now());
    return 0;
}

// Starts an item change (next or previous, by the end time it sets) unless
// the menu is still moving.
static int StartItemChange(unsigned *untilTime)
{
    // A press that arrives during a slide or change is dropped, not queued.
    if (Animating())
        return 0;
    unsigned now = Now();
    // Restarting this time also restarts the ten-second glint cycle.
    g_TMV_TINYMENU_TIME_START_SHOWING = now;
    *untilTime = now + ZOL_TMV_MENU_CHANGE_MS;
    return 0;
}

int ZOL_TMV_TinyMenu_Next(void) { return StartItemChange(&g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME); }
int ZOL_TMV_TinyMenu_Prev(void) { return StartItemChange(&g_TMV_TINYMENU_DO_PREV_UNTIL_TIME); }

int ZOL_TMV_TinyMenu_Select(void)
{
    // Selecting is ignored until any slide or item change has finished.
    if (Animating())
        return 0;
    unsigned now = Now();
    switch (g_TMV_TINYMENU_SELITEM) {
    // Resume: the clock runs on and the menu slides out. ZOL_TMV_TinyMenu_Update clears
    // g_TMV_TINYMENU_SHOW when the slide ends.
    case 0:
        g_TMV_TINYMENU_STATE = ZOL_TMV_RUNNING;
        ResumeClock();
        g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = now + ZOL_TMV_MENU_SLIDE_MS;
        g_TMV_TINYMENU_FADEIN_UNTIL_TIME = 0;
        break;
    // Hide: the clock stays frozen and the menu slides out. g_TMV_TINYMENU_SHOW stays 1, so volume
    // buttons remain ignored.
    case 1:
        g_TMV_TINYMENU_STATE = ZOL_TMV_HIDDEN;
        g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = now + ZOL_TMV_MENU_SLIDE_MS;
        g_TMV_TINYMENU_FADEIN_UNTIL_TIME = 0;
        break;
    // Quit sets no animation; the caller learns of it through ZOL_TMV_TinyMenu_GetState.
    default:
        g_TMV_TINYMENU_STATE = ZOL_TMV_QUIT;
        break;
    }
    return 0;
}

int ZOL_TMV_TinyMenu_SetNextState(int pressed)
{
    g_TMV_TINYMENU_NEXT_PRESSED = pressed ? 1 : 0;
    return 0;
}

int ZOL_TMV_TinyMenu_SetPreviousState(int pressed)
{
    g_TMV_TINYMENU_PREV_PRESSED = pressed ? 1 : 0;
    return 0;
}

// Pictures of one layout; item i shows icon and label number s_ItemImage[i].
struct MenuArt {
    const unsigned char *icon[3];
    const unsigned char *label[3];
    const unsigned char *arrow[4]; // next released, previous released, next pressed, previous pressed
    // Sizes in pixels: icon square, label, arrow.
    int iconSize, labelW, labelH, arrowW, arrowH;
    // iconX is the icon's left column; labelY is the label's top row; prevArrowX is the second
    // arrow's column. slide is how far the menu moves while sliding; glintBand is the glint's
    // width in x + y.
    int iconX, labelY, prevArrowX, slide, glintBand;
};

// Panel layout: next arrow at columns 0..5, icon 6..25 on rows 0..19, other arrow 26..31, label
// rows 20..31. That fills the 32 x 32 cursor.
static const MenuArt s_ArtSmall = {
    {BMP_TINYMENU_ICON_SMALL_1, BMP_TINYMENU_ICON_SMALL_2, BMP_TINYMENU_ICON_SMALL_3},
    {BMP_TINYMENU_LABEL_SMALL_1, BMP_TINYMENU_LABEL_SMALL_2, BMP_TINYMENU_LABEL_SMALL_3},
    {BMP_TINYMENU_ARROWS_SMALL_1, BMP_TINYMENU_ARROWS_SMALL_2, BMP_TINYMENU_ARROWS_SMALL_3,
     BMP_TINYMENU_ARROWS_SMALL_4},
    20, 32, 12, 6, 20, 6, 20, 26, 12, 7};

// TV layout: the label on output rows 40..63 lies on field rows 20..31, inside the first 512 bytes
// of each field.
static const MenuArt s_ArtBig = {
    {BMP_TINYMENU_ICON_BIG_1, BMP_TINYMENU_ICON_BIG_2, BMP_TINYMENU_ICON_BIG_3},
    {BMP_TINYMENU_LABEL_BIG_1, BMP_TINYMENU_LABEL_BIG_2, BMP_TINYMENU_LABEL_BIG_3},
    {BMP_TINYMENU_ARROWS_BIG_1, BMP_TINYMENU_ARROWS_BIG_2, BMP_TINYMENU_ARROWS_BIG_3, BMP_TINYMENU_ARROWS_BIG_4},
    40, 64, 24, 12, 40, 12, 40, 52, 28, 12};

// Item 0 (resume) uses the pictures numbered 1, item 1 (hide) those numbered 3,
// item 2 (quit) those numbered 2.
static const int s_ItemImage[3] = {0, 2, 1};

// The squeeze-and-stretch of an item change over one picture box of width w:
// columns left of the split show item a squeezed, the rest item b stretched.
static void DrawSplit(unsigned char *image, int lcd, const unsigned char *a, const unsigned char *b, int w, int h,
                      int split, int x0, int y0)
{
    // Columns left of the split sample a at x * w / (split + 1); the others sample b at (x -
    // split) * w / (w - split). Example, w = 20, split = 5: columns 0..4 read a's 0, 3, 6, 10, 13.
    // Callers keep split in 0..w - 1, so neither divisor is 0 and sx stays below w.
    for (int x = 0; x < w; x++) {
        const unsigned char *src;
        int sx;
        if (x < split) {
            src = a;
            sx = (x * w) / (split + 1);
        } else {
            src = b;
            sx = ((x - split) * w) / (w - split);
        }
        for (int y = 0; y < h; y++) {
            int v = BitmapPixel(src, w, sx, y);
            // Source pixels of value 0 are skipped and keep what the buffer already holds.
            if (v)
                SetPixel(image, lcd, x0 + x, y0 + y, v);
        }
    }
}

int ZOL_TMV_TinyMenu_Update(void)
{
    if (!g_TMV_TINYMENU_SHOW)
        return 0;
    const unsigned now = Now();
    const unsigned short size = CursorSize();

    // Pulse of the two colours, period 1750 ms.
    const int pulse = (int)(sin(now * 6.28318530718 / ZOL_TMV_MENU_PULSE_MS) * 5177344.0 + 5177344.0);
    const unsigned a = (unsigned)(pulse / 2 + 0xB00000);
    unsigned colour1 = (a * 255u) | 0x00FFFFFFu;
    unsigned colour2 = (a * 128u) & 0xFF000000u;

    if (g_TMV_TINYMENU_FADEIN_UNTIL_TIME && now >= g_TMV_TINYMENU_FADEIN_UNTIL_TIME)
        g_TMV_TINYMENU_FADEIN_UNTIL_TIME = 0;
    // When the slide-out ends the cursor goes off. Only a resume releases it; a hidden menu stops
    // at the check below on the next frames.
    if (g_TMV_TINYMENU_FADEOUT_UNTIL_TIME && now >= g_TMV_TINYMENU_FADEOUT_UNTIL_TIME) {
        g_TMV_TINYMENU_FADEOUT_UNTIL_TIME = 0;
        ZOL_SetCursorParams(0, size, colour1, colour2, ZOL_TMV_MENU_IMAGE);
        if (g_TMV_TINYMENU_STATE == ZOL_TMV_RUNNING)
            g_TMV_TINYMENU_SHOW = 0;
        return 0;
    }
    if (g_TMV_TINYMENU_STATE == ZOL_TMV_HIDDEN && !g_TMV_TINYMENU_FADEOUT_UNTIL_TIME)
        return 0;

    const int lcd = g_TMV_Tinymenu_LCD;
    const MenuArt &art = lcd ? s_ArtSmall : s_ArtBig;

    // Slide in from the left and out to the right, fading both colours.
    int offset = 0;
    // -1 means no slide is under way and the colours keep their pulse.
    int fade = -1;
    const double quarter = 1.570796326795;
    const int d = art.slide;
    if (g_TMV_TINYMENU_FADEIN_UNTIL_TIME) {
        // Expired end times were cleared above, so now is before the end time here; the clamp
        // bounds r to the slide length.
        unsigned r = g_TMV_TINYMENU_FADEIN_UNTIL_TIME - now;
        if (r > ZOL_TMV_MENU_SLIDE_MS)
            r = ZOL_TMV_MENU_SLIDE_MS;
        // Slide-in, panel (d = 12): at r = 320, cos(π/2) = 0 gives offset -12; at r = 0 the offset
        // is 0. fade goes from 0 to 255.
        offset = (int)(-d + d * cos(r * quarter / ZOL_TMV_MENU_SLIDE_MS));
        fade = 255 - (int)((r * 255u) / ZOL_TMV_MENU_SLIDE_MS);
    } else if (g_TMV_TINYMENU_FADEOUT_UNTIL_TIME) {
        unsigned r = g_TMV_TINYMENU_FADEOUT_UNTIL_TIME - now;
        if (r > ZOL_TMV_MENU_SLIDE_MS)
            r = ZOL_TMV_MENU_SLIDE_MS;
        // Slide-out: at r = 320 the offset is 0; at r = 0 it is +d, so the menu leaves to the
        // right while fade falls from 255 to 0.
        offset = (int)(d - d * cos(quarter - r * quarter / ZOL_TMV_MENU_SLIDE_MS));
        fade = (int)((r * 255u) / ZOL_TMV_MENU_SLIDE_MS);
    }
    if (fade >= 0) {
        // Scales only the top byte, e.g. 0xFE with fade 128 becomes 0x7F.
        colour1 = ((((colour1 >> 24) * (unsigned)fade) >> 8) << 24) | (colour1 & 0x00FFFFFFu);
        colour2 = ((((colour2 >> 24) * (unsigned)fade) >> 8) << 24) | (colour2 & 0x00FFFFFFu);
    }

    // An item change that has run its course moves the selection.
    if (g_TMV_TINYMENU_DO_PREV_UNTIL_TIME && now >= g_TMV_TINYMENU_DO_PREV_UNTIL_TIME) {
        g_TMV_TINYMENU_DO_PREV_UNTIL_TIME = 0;
        g_TMV_TINYMENU_SELITEM = g_TMV_TINYMENU_SELITEM == 0 ? 2 : g_TMV_TINYMENU_SELITEM - 1;
    } else if (g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME && now >= g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME) {
        g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME = 0;
        g_TMV_TINYMENU_SELITEM = g_TMV_TINYMENU_SELITEM == 2 ? 0 : g_TMV_TINYMENU_SELITEM + 1;
    }

    // Pixel value 0 (colour 2) is the menu background. In the TV layout only the menu's half of
    // each field is cleared, leaving the transparent lower halves.
    unsigned char *image = g_TMV_TINYMENU_BUFFER;
    if (lcd) {
        memset(image, 0, 1024);
    } else {
        memset(image, 0, 512);
        memset(image + 1024, 0, 512);
    }
    // Each arrow shows its pressed picture while its button is held.
    PutBitmap(image, lcd, art.arrow[g_TMV_TINYMENU_NEXT_PRESSED ? 2 : 0], art.arrowW, art.arrowH, 0, 0);
    PutBitmap(image, lcd, art.arrow[g_TMV_TINYMENU_PREV_PRESSED ? 3 : 1], art.arrowW, art.arrowH, art.prevArrowX, 0);

    const int w = art.iconSize;
    const int item = g_TMV_TINYMENU_SELITEM;
    if (!g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME && !g_TMV_TINYMENU_DO_PREV_UNTIL_TIME) {
        PutBitmap(image, lcd, art.icon[s_ItemImage[item]], w, w, art.iconX, 0);
        PutBitmap(image, lcd, art.label[s_ItemImage[item]], art.labelW, art.labelH, 0, art.labelY);
        // Glint: a diagonal band sweeps over the icon in the last second of every ten.
        const unsigned t = (now - g_TMV_TINYMENU_TIME_START_SHOWING) % 10000u;
        if (t > 9000) {
            const int g = art.glintBand;
            const int k = (int)(((unsigned)(g + w + w) * (t - 9000)) / 1000u);
            if (k >= g)
                for (int y = 0; y < w; y++)
                    for (int x = 0; x < w; x++)
                        if (x + y > k - g && x + y < k && GetPixel(image, lcd, art.iconX + x, y) != 0)
                            SetPixel(image, lcd, art.iconX + x, y, 3);
        }
    } else {
        int from, to, iconSplit, labelSplit;
        const int L = art.labelW;
        if (g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME) {
            const int r = (int)(g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME - now);
            from = item;
            to = item == 2 ? 0 : item + 1;
            // Both changes show the current item at the start and the new one at the end. For
            // next, the split falls from w - 1 to 0, e.g. w = 20, r = 145: 19 * 145 / 290 = 9. For
            // previous, from is the item about to be selected and the split grows from 0.
            iconSplit = ((w - 1) * r) / (int)ZOL_TMV_MENU_CHANGE_MS;
            labelSplit = ((L - 1) * r) / (int)ZOL_TMV_MENU_CHANGE_MS;
        } else {
            const int r = (int)(g_TMV_TINYMENU_DO_PREV_UNTIL_TIME - now);
            from = item == 0 ? 2 : item - 1;
            to = item;
            iconSplit = w - ((w - 1) * r) / (int)ZOL_TMV_MENU_CHANGE_MS - 1;
            labelSplit = L - ((L - 1) * r) / (int)ZOL_TMV_MENU_CHANGE_MS - 1;
        }
        // Keeps the split from going negative should r exceed the change length.
        if (iconSplit < 0)
            iconSplit = 0;
        if (labelSplit < 0)
            labelSplit = 0;
        DrawSplit(image, lcd, art.icon[s_ItemImage[from]], art.icon[s_ItemImage[to]], w, w, iconSplit, art.iconX, 0);
        DrawSplit(image, lcd, art.label[s_ItemImage[from]], art.label[s_ItemImage[to]], L, art.labelH, labelSplit, 0,
                  art.labelY);
    }

    // The whole buffer is copied every drawn frame. The slide offset moves only the cursor
    // position, not the picture.
    memcpy(VideoPtr(ZOL_TMV_MENU_IMAGE), g_TMV_TINYMENU_BUFFER, sizeof g_TMV_TINYMENU_BUFFER);
    ZOL_MoveCursor((unsigned short)(g_TMV_TINYMENU_POSX + offset), g_TMV_TINYMENU_POSY);
    ZOL_SetCursorParams(1, size, colour1, colour2, ZOL_TMV_MENU_IMAGE);
    return 0;
}

// ---- The per-frame entry -----------------------------------------------------------------------
int ZOL_TMV_HandleVolAndTinyMenu(unsigned b, unsigned p)
{
    // Only fresh presses count: both volume buttons newly held mute, and a single one pressed with
    // neither held before steps the level. Holding a button does not repeat.
    const unsigned vol = ZOL_BTN_VOLDOWN | ZOL_BTN_VOLUP;
    const unsigned vb = b & vol, vp = p & vol;
    if (vb == vol && vp != vol)
        ZOL_TMV_Vol_Mute();
    else if (vb == ZOL_BTN_VOLDOWN && vp == 0)
        ZOL_TMV_Vol_DecVolume();
    else if (vb == ZOL_BTN_VOLUP && vp == 0)
        ZOL_TMV_Vol_IncVolume();

    // TinyMenu_VolumeUpdate is called on every frame the change flag is set. Only
    // ZOL_TMV_Vol_GetVolume clears it.
    if (ZOL_TMV_Vol_Update())
        TinyMenu_VolumeUpdate();

    // RIGHT or SELECT light the previous arrow; LEFT lights the next arrow.
    ZOL_TMV_TinyMenu_SetPreviousState((b & (ZOL_BTN_RIGHT | ZOL_BTN_SELECT)) != 0);
    ZOL_TMV_TinyMenu_SetNextState((b & ZOL_BTN_LEFT) != 0);

    const unsigned pressed = b & ~p;
    const int startPressed = (pressed & ZOL_BTN_START) != 0;
    // Any press after a frame with no buttons wakes a hidden menu and does nothing else in that
    // frame.
    if (g_TMV_TINYMENU_STATE == ZOL_TMV_HIDDEN && b != 0 && p == 0) {
        ZOL_TMV_TinyMenu_Awake();
    } else if (startPressed && g_TMV_TINYMENU_STATE == ZOL_TMV_RUNNING) {
        TinyMenu_TogglePause();
        ZOL_TMV_TinyMenu_Activate();
    } else if (!startPressed && !(b & ZOL_BTN_B)) {
        if (g_TMV_TINYMENU_STATE == ZOL_TMV_OPEN) {
            if (pressed & ZOL_BTN_LEFT)
                ZOL_TMV_TinyMenu_Next();
            else if (pressed & (ZOL_BTN_RIGHT | ZOL_BTN_SELECT))
                ZOL_TMV_TinyMenu_Prev();
        }
    } else if (g_TMV_TINYMENU_STATE == ZOL_TMV_OPEN) {
        ZOL_TMV_TinyMenu_Select();
        if (g_TMV_TINYMENU_STATE == ZOL_TMV_RUNNING)
            TinyMenu_TogglePause();
    }

    // Drawing runs every frame after the input, so end times that have passed are handled in this
    // frame.
    ZOL_TMV_TinyMenu_Update();
    return 0;
}
