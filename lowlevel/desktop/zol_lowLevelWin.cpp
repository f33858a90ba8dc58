// Desktop backend, platform half: life cycle, display modes, layer setters,
// clocks and frame pacing, keyboard and window input, presentation of the
// composed frame inside the handheld picture, frame capture, device stubs.
#include "zol_lowLevelWin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_lowLevelCommon.h"
#include "zol_lowLevelDbg.h"
#include "zol_platform.h"

// ---- Desktop state (the display state is in zol_lowLevelWinState.cpp) ---------------
unsigned g_ulGP2X_FRAME_COUNT = 0;
unsigned g_ulGP2XInputStateWinGUI = 0;
int g_bSaveOnDisk = 0;
char g_strSaveFilePath[272];
int g_nDiskWriteFrameID = 0;
int g_bGP2XBatteryLEDState = 0;

static unsigned s_ulBaseFrameTime = 0;
static unsigned s_ulLastFrame = 0;
static int s_nFrame = 0;

static int bReadGP2XMode = 1;
static int bScrollLockDown = 0;
static unsigned ulGP2XInputState = 0;
// Keyboard-mode events wait here for ZOL_GetHIDEvent, oldest first; when
// nobody reads them the oldest make room for new ones.
struct KeyboardEvent {
    unsigned short type, code;
    int value;
};
static KeyboardEvent s_KeyboardQueue[64];
static unsigned s_nKeyboardHead = 0, s_nKeyboardCount = 0;
// An event taken from the window but kept for the next call (see below).
static PlatEvent s_HeldEvent;
static bool s_bHeldEvent = false;
// Buttons of the window picture pressed by a click since the last button
// mask was read: a click shorter than a frame is over before the
// presentation reads the mouse, yet it counts as held for one frame.
static unsigned s_ulClickedButtons = 0;
// After Scroll Lock has switched the input mode the window says which mode is
// on, for a short while, outside the emulated display (see Present).
static const unsigned MODE_NOTICE_MS = 2000;
static bool s_bModeNotice = false;
static unsigned s_ulModeNoticeFrom = 0;


// Virtual clock for reproducible runs: 1000/60 ms per presented frame, delays return at once.
static bool s_bFixedClock = false;
static unsigned s_ulPresentedFrames = 0;
// Keep only every Nth captured frame (ORVALITH_CAPTURE_EVERY).
static int s_nCaptureEvery = 1;
// Or only the frames of these numbers (ORVALITH_CAPTURE_FRAMES), when s_nCaptureFrames > 0.
static unsigned s_CaptureFrames[ZOL_CAPTURE_FRAMES_MAX];
static int s_nCaptureFrames = 0;
// A capture that was asked for and could not be written (reported once; the
// program then ends with a failure status).
static bool s_bCaptureFailed = false;
static int s_nCaptureErrno = 0; // why the last frame could not be written

static const struct {
    int w, h;
} s_DisplaySizes[33] = {
    {320, 240}, {160, 240}, {160, 120}, {80, 120},  {80, 60},   {320, 240}, {720, 480}, {720, 240}, {584, 480},
    {512, 240}, {392, 240}, {360, 480}, {360, 240}, {296, 240}, {256, 240}, {180, 240}, {180, 120}, {90, 120},
    {90, 60},   {320, 240}, {720, 576}, {720, 288}, {704, 576}, {512, 288}, {392, 288}, {360, 576}, {360, 288},
    {352, 288}, {256, 288}, {180, 288}, {180, 144}, {90, 144},  {90, 72}};

static unsigned Ticks()
{
    if (s_bFixedClock)
        return (unsigned)((unsigned long long)s_ulPresentedFrames * 1000u / 60u);
    return PLAT_GetTicks();
}

static void Delay(unsigned ms)
{
    if (!s_bFixedClock)
        PLAT_Delay(ms);
}

bool ZOL_WinFixedClock() { return s_bFixedClock; }

// The picture around the panel is copied whole only after the window has
// been (re)opened; later frames restore just what they overwrote.
struct HotZone;
static unsigned s_ulWindowOpenings = 0;
static unsigned s_ulFramedOpening = ~0u;
static const HotZone *s_pLastHighlight = 0;

static SDL_Surface *OpenWindow(int width, int height, int fullscreen)
{
    s_ulWindowOpenings++;
    s_pLastHighlight = 0;
    return PLAT_OpenWindow(width, height, fullscreen);
}

static int IsNTSC() { return g_ulDISPLAY_MODE >= 5 && g_ulDISPLAY_MODE <= 18; }

void ZOL_WinOutputSize(int *width, int *height)
{
    if (ZOL_WinIsPanel()) {
        *width = 320;
        *height = 240;
    } else if (IsNTSC()) {
        *width = 720;
        *height = 480;
    } else {
        *width = 720;
        *height = 576;
    }
}

bool ZOL_WinCurrentFrame(ZOL_WinFrame *f)
{
    if (!g_Screen || !g_Screen->pixels || !g_GP2X_VIDEO_BASE_PTR)
        return false;
    ZOL_WinOutputSize(&f->w, &f->h);
    f->out = (unsigned char *)g_Screen->pixels;
    f->tv = !ZOL_WinIsPanel();
    // The surface must hold the packed frame; the window always does (660x380 or the TV size).
    return (long long)g_Screen->pitch * g_Screen->h >= (long long)f->w * f->h * 3;
}

// Regions 1..4 off, region 5 on; cursor and both YUV planes off.
static void ResetLayers()
{
    for (int i = 0; i < 5; i++) {
        g_RGBLayerRegion[i].enable = 0;
        g_RGBLayerRegion[i].show = 1;
        g_RGBLayerRegion[i].mode = 0;
    }
    g_RGBLayerRegion[4].enable = 1;
    g_cursorLayer.enable = 0;
    g_YUVPlane[0].enable = 0;
    g_YUVPlane[1].enable = 0;
}

// ---- Life cycle ---------------------------------------------------------------------
int ZOL_InitLowLevelAPI(const char *caption)
{
    printf("Orvalith low-level display layer (desktop emulation of the GP2X display controller)\n");

    g_bEnableGamma = 0;
    g_bSaveOnDisk = 0;
    for (unsigned i = 0; i < 256; i++) {
        g_ulGammaTable[i] = i | i << 8 | i << 16;
        g_ulRGBColorTable[i] = 0;
    }
    g_bGP2XBatteryLEDState = 0;
    g_bOSDLayerEnable = 0;
    g_ulOSDHeaderEvenField = 0;
    g_ulOSDHeaderOddField = 0;
    g_cursorLayer.enable = 0;
    g_YUVPlane[0].enable = 0;
    g_YUVPlane[1].enable = 0;
    for (int i = 0; i < 5; i++) {
        g_RGBLayerRegion[i].show = 1;
        g_RGBLayerRegion[i].enable = 0;
    }
    g_RGBLayerRegion[4].enable = 1;

    const char *clock = getenv("ORVALITH_CLOCK");
    s_bFixedClock = clock && strcmp(clock, "fixed") == 0;
    // On the virtual clock the emulated second core carries out a frame's
    // commands at once when the frame ends (ZOL_WaitVSync), and sleeps in
    // between, so that every run shows the same frames.
    ZOL_DualCoreSetVirtualClock(s_bFixedClock ? 1 : 0);
    if (!s_bFixedClock)
        ZOL_DualCoreSetPacing(2, 5);
    s_ulPresentedFrames = 0;
    s_nFrame = 0;
    s_ulLastFrame = 0;
    bReadGP2XMode = 1;
    bScrollLockDown = 0;
    ulGP2XInputState = 0;
    g_ulGP2XInputStateWinGUI = 0;
    s_nKeyboardHead = s_nKeyboardCount = 0;
    s_bHeldEvent = false;
    s_ulClickedButtons = 0;
    s_bModeNotice = false;
    g_nDiskWriteFrameID = 0;

    s_bCaptureFailed = false;
    const char *capture = 0;
    if (ZOL_WinCaptureSettings(&capture, &s_nCaptureEvery, s_CaptureFrames, &s_nCaptureFrames) != 0)
        return 1;

    if (!g_pGP2X_DUALCORE_MEM)
        g_pGP2X_DUALCORE_MEM = (unsigned char *)calloc(1, ZOL_DUALCORE_MEM_SIZE);
    if (!g_pGP2X_DUALCORE_MEM) {
        printf("Could not allocate the coprocessor memory (%u bytes).\n", ZOL_DUALCORE_MEM_SIZE);
        return 1;
    }
    ZOL_DualCoreResetChannel();
    if (!g_GP2X_VIDEO_BASE_PTR)
        g_GP2X_VIDEO_BASE_PTR = (unsigned char *)malloc(ZOL_VIDEO_MEM_SIZE);
    if (!g_GP2X_VIDEO_BASE_PTR) {
        printf("Could not allocate the video memory (%u bytes).\n", ZOL_VIDEO_MEM_SIZE);
        free(g_pGP2X_DUALCORE_MEM);
        g_pGP2X_DUALCORE_MEM = 0;
        return 1;
    }

    if (PLAT_Init() != 0)
        return 1;
    PLAT_ShowCursor(1);
    g_Screen = OpenWindow(660, 380, 0);
    if (!g_Screen)
        return 1;
    g_nColorBitDepth = 16;
    g_nScreenSizeX = 320;
    g_nScreenSizeY = 240;
    g_ulGP2X_FRAME_COUNT = 0;
    g_ulDISPLAY_MODE = 0;

    PLAT_SetCaption(caption);
    for (unsigned q = 0; q < 4; q++)
        ZOL_SetYUVSaturationAndHUE(q, 128, 0);

    if (capture)
        ZOL_SaveOnDisk(1, capture);
    return 0;
}

int ZOL_FreeLowLevelAPI(int)
{
    ZOL_DualCoreStop();
    free(g_pGP2X_DUALCORE_MEM);
    g_pGP2X_DUALCORE_MEM = 0;
    ZOL_DualCoreResetChannel(); // no memory: the queue is gone
    free(g_GP2X_VIDEO_BASE_PTR);
    g_GP2X_VIDEO_BASE_PTR = 0;
    g_Screen = 0;
    PLAT_Quit();
    return s_bCaptureFailed ? 3 : 0;
}

// ---- Timing ---------------------------------------------------------------------------
int ZOL_GetTime(unsigned *ms)
{
    *ms = Ticks();
    return 0;
}

int ZOL_DelayMS(unsigned ms)
{
    Delay(ms);
    return 0;
}

int ZOL_GetFrameTime(unsigned *ms)
{
    if (g_ulGP2X_FRAME_COUNT == 0) {
        s_ulBaseFrameTime = Ticks();
        *ms = 0;
    } else {
        *ms = Ticks() - s_ulBaseFrameTime;
    }
    g_ulGP2X_FRAME_COUNT++;
    return 0;
}

int ZOL_ResetFrameTime(void)
{
    g_ulGP2X_FRAME_COUNT = 0;
    return 0;
}

int ZOL_GetFrameCount(unsigned *count)
{
    *count = g_ulGP2X_FRAME_COUNT;
    return 0;
}

// Every second call waits so that a pair of frames takes at least 17 ms.
int ZOL_WaitVSync(void)
{
    // On the virtual clock a frame lasts as long as its work: the second core
    // finishes what it was given before the frame ends, so every run shows the
    // same frames.
    ZOL_DualCoreFrameEnd();
    unsigned now = Ticks();
    if (s_nFrame & 1) {
        unsigned elapsed = now - s_ulLastFrame;
        Delay(elapsed < 17 ? 17 - elapsed : 4);
    }
    s_ulLastFrame = now;
    s_nFrame++;
    return 0;
}

int ZOL_WaitVSync2(void) { return 0; }
int ZOL_WaitHSync(void) { return 0; }
int ZOL_WaitHwBlitter(int) { return 0; }

int ZOL_GetCurrentTVFieldOutput(int *field)
{
    if (ZOL_WinIsPanel())
        return 2;
    unsigned t = Ticks();
    if (IsNTSC())
        *field = (t % 33) > 15 ? 1 : 0;
    else
        *field = (t % 40) > 19 ? 1 : 0;
    return 0;
}

// ---- Input ------------------------------------------------------------------------------
static const struct {
    int key;
    unsigned bits;
} s_ButtonKeys[20] = {
    {SDLK_KP_MINUS, 0x10000}, {SDLK_KP_PLUS, 0x20000}, {SDLK_KP_DIVIDE, 0x400}, {SDLK_KP_MULTIPLY, 0x800},
    {SDLK_HOME, 0x1000},      {SDLK_END, 0x8000},      {SDLK_INSERT, 0x4000},   {SDLK_PAGEUP, 0x2000},
    {SDLK_DELETE, 0x200},     {SDLK_PAGEDOWN, 0x100},  {SDLK_KP7, 0x2},         {SDLK_KP8, 0x1},
    {SDLK_KP9, 0x80},         {SDLK_KP4, 0x4},         {SDLK_KP5, 0x40000},     {SDLK_KP6, 0x40},
    {SDLK_KP1, 0x8},          {SDLK_KP2, 0x10},        {SDLK_KP3, 0x20},        {SDLK_ESCAPE, 0x80000}};

static const struct {
    int key;
    unsigned short code;
} s_KeyboardKeys[105] = {
    {SDLK_a, 30},          {SDLK_b, 48},          {SDLK_c, 46},         {SDLK_d, 32},          {SDLK_e, 18},
    {SDLK_f, 33},          {SDLK_g, 34},          {SDLK_h, 35},         {SDLK_i, 23},          {SDLK_j, 36},
    {SDLK_k, 37},          {SDLK_l, 38},          {SDLK_m, 50},         {SDLK_n, 49},          {SDLK_o, 24},
    {SDLK_p, 25},          {SDLK_q, 16},          {SDLK_r, 19},         {SDLK_s, 31},          {SDLK_t, 20},
    {SDLK_u, 22},          {SDLK_v, 47},          {SDLK_w, 17},         {SDLK_x, 45},          {SDLK_y, 21},
    {SDLK_z, 44},          {SDLK_0, 11},          {SDLK_1, 2},          {SDLK_2, 3},           {SDLK_3, 4},
    {SDLK_4, 5},           {SDLK_5, 6},           {SDLK_6, 7},          {SDLK_7, 8},           {SDLK_8, 9},
    {SDLK_9, 10},          {SDLK_KP0, 82},        {SDLK_KP1, 79},       {SDLK_KP2, 80},        {SDLK_KP3, 81},
    {SDLK_KP4, 75},        {SDLK_KP5, 76},        {SDLK_KP6, 77},       {SDLK_KP7, 71},        {SDLK_KP8, 72},
    {SDLK_KP9, 73},        {SDLK_F1, 59},         {SDLK_F2, 60},        {SDLK_F3, 61},         {SDLK_F4, 62},
    {SDLK_F5, 63},         {SDLK_F6, 64},         {SDLK_F7, 65},        {SDLK_F8, 66},         {SDLK_F9, 67},
    {SDLK_F10, 68},        {SDLK_F11, 87},        {SDLK_F12, 88},       {SDLK_F13, 85},        {SDLK_F14, 89},
    {SDLK_F15, 90},        {SDLK_BACKSPACE, 14},  {SDLK_TAB, 15},       {SDLK_RETURN, 28},     {SDLK_PAUSE, 119},
    {SDLK_ESCAPE, 1},      {SDLK_SPACE, 57},      {SDLK_RSHIFT, 54},    {SDLK_LSHIFT, 42},     {SDLK_RCTRL, 97},
    {SDLK_LCTRL, 29},      {SDLK_RALT, 100},      {SDLK_LALT, 56},      {SDLK_RMETA, 126},     {SDLK_LMETA, 125},
    {SDLK_CAPSLOCK, 58},   {SDLK_NUMLOCK, 69},    {SDLK_DELETE, 111},   {SDLK_KP_PERIOD, 83},  {SDLK_KP_DIVIDE, 98},
    {SDLK_KP_MULTIPLY, 55}, {SDLK_KP_MINUS, 74},  {SDLK_KP_PLUS, 78},   {SDLK_KP_ENTER, 96},   {SDLK_KP_EQUALS, 117},
    {SDLK_UP, 103},        {SDLK_DOWN, 108},      {SDLK_RIGHT, 106},    {SDLK_LEFT, 105},      {SDLK_INSERT, 110},
    {SDLK_HOME, 102},      {SDLK_END, 107},       {SDLK_PAGEUP, 104},   {SDLK_PAGEDOWN, 109},  {SDLK_MINUS, 12},
    {SDLK_EQUALS, 13},     {SDLK_LEFTBRACKET, 26}, {SDLK_RIGHTBRACKET, 27}, {SDLK_SEMICOLON, 39}, {SDLK_QUOTE, 40},
    {SDLK_CARET, 41},      {SDLK_BACKSLASH, 43},  {SDLK_COMMA, 51},     {SDLK_PERIOD, 52},     {SDLK_SLASH, 53}};

static void QueueKeyboardEvent(unsigned short code, int value)
{
    const unsigned size = sizeof s_KeyboardQueue / sizeof s_KeyboardQueue[0];
    if (s_nKeyboardCount == size) {
        s_nKeyboardHead = (s_nKeyboardHead + 1) % size;
        s_nKeyboardCount--;
    }
    s_KeyboardQueue[(s_nKeyboardHead + s_nKeyboardCount) % size] = {1, code, value};
    s_nKeyboardCount++;
}

static bool NextEvent(PlatEvent *ev)
{
    if (s_bHeldEvent) {
        *ev = s_HeldEvent;
        s_bHeldEvent = false;
        return true;
    }
    return PLAT_PollEvent(ev) != 0;
}

// Handles every pending window event, in order, so that a flood of mouse
// motion cannot delay the keys behind it. A button event that would undo a
// change made earlier in the same call (the release of a key pressed since the
// last call, or the other way round) is kept for the next call instead, so
// that every press reaches the frame loop however short it was; a click on
// the window picture likewise. Closing the window asks to quit in both input
// modes.
int ZOL_WinReadSDLEvent(int wantButtonMode, unsigned *mask, unsigned short *type, unsigned short *code, int *value)
{
    unsigned changed = 0;
    PlatEvent ev;
    while (NextEvent(&ev)) {
        const bool down = ev.type == PLAT_EV_KEYDOWN, up = ev.type == PLAT_EV_KEYUP;
        if (ev.type == PLAT_EV_QUIT) {
            ulGP2XInputState |= 0x80000;
            continue;
        }
        if (ev.type == PLAT_EV_LEFTDOWN && ZOL_WinIsPanel()) {
            const unsigned bits = ZOL_WinHotZoneBits(ev.x, ev.y, 1);
            if (bits & changed) { // a second click on the same button: next frame
                s_HeldEvent = ev;
                s_bHeldEvent = true;
                break;
            }
            changed |= bits;
            s_ulClickedButtons |= bits;
            continue;
        }
        if (!down && !up)
            continue;
        unsigned bits = 0;
        for (const auto &k : s_ButtonKeys)
            if (k.key == ev.key)
                bits |= k.bits;
        if (bReadGP2XMode) {
            if (bits & changed) {
                s_HeldEvent = ev;
                s_bHeldEvent = true;
                break;
            }
            changed |= bits;
        }
        if (ev.key == SDLK_SCROLLOCK) {
            if (down) {
                bScrollLockDown = 1;
            } else if (bScrollLockDown) {
                bScrollLockDown = 0;
                bReadGP2XMode = !bReadGP2XMode;
                s_bModeNotice = true;
                s_ulModeNoticeFrom = Ticks();
            }
        }
        if (bReadGP2XMode) {
            if (down)
                ulGP2XInputState |= bits;
            else
                ulGP2XInputState &= ~bits;
        } else {
            for (const auto &k : s_KeyboardKeys)
                if (k.key == ev.key) {
                    QueueKeyboardEvent(k.code, down ? 1 : 0);
                    break;
                }
        }
    }
    *mask = ulGP2XInputState | g_ulGP2XInputStateWinGUI | s_ulClickedButtons;
    if (wantButtonMode)
        s_ulClickedButtons = 0; // the frame loop has seen them
    const KeyboardEvent none = {0, 0, 0};
    const KeyboardEvent &oldest = s_nKeyboardCount ? s_KeyboardQueue[s_nKeyboardHead] : none;
    *type = oldest.type;
    *code = oldest.code;
    *value = oldest.value;
    if (!wantButtonMode && s_nKeyboardCount) {
        s_nKeyboardHead = (s_nKeyboardHead + 1) % (sizeof s_KeyboardQueue / sizeof s_KeyboardQueue[0]);
        s_nKeyboardCount--;
    }
    return (wantButtonMode != 0) == (bReadGP2XMode != 0) ? 1 : 0;
}

int ZOL_GetGP2XInputState(unsigned *mask)
{
    unsigned short type, code;
    int value;
    ZOL_WinReadSDLEvent(1, mask, &type, &code, &value);
    return 0;
}

int ZOL_GetHIDEvent(unsigned short device, unsigned short *type, unsigned short *code, int *value)
{
    if (device != 0)
        return 7;
    unsigned mask;
    unsigned short t, c;
    int v;
    if (!ZOL_WinReadSDLEvent(0, &mask, &t, &c, &v))
        return 7;
    if (t == 0 || c == 0)
        return 8;
    *type = t;
    *code = c;
    *value = v;
    return 10;
}

int ZOL_HIDDetection(int) { return 2; }
int ZOL_GetTouchScreen(short *, short *, short *) { return 2; }

// ---- Hot zones of the window picture ---------------------------------------------------------
struct HotZone {
    int mx1, mx2, my1, my2; // mouse range, inclusive
    int hx1, hx2, hy1, hy2; // highlight, end exclusive
    unsigned bits;
};

static const HotZone s_VolumeZones[3] = {
    {39, 69, 224, 243, 38, 80, 223, 244, 0x10000},
    {70, 90, 224, 243, 38, 122, 223, 244, 0x30000},
    {91, 121, 224, 243, 80, 122, 223, 244, 0x20000}};
static const HotZone s_MenuZones[2] = {
    {540, 585, 198, 251, 539, 586, 197, 252, 0x200},
    {589, 634, 198, 251, 588, 635, 197, 252, 0x100}};
static const HotZone s_ButtonZones[11] = {
    {64, 95, 82, 106, 63, 96, 81, 107, 0x1},         {64, 95, 149, 173, 63, 96, 148, 174, 0x10},
    {34, 58, 111, 143, 33, 59, 110, 144, 0x4},       {102, 126, 111, 143, 101, 127, 110, 144, 0x40},
    {4, 116, 2, 27, 3, 117, 1, 28, 0x400},           {542, 654, 2, 27, 541, 655, 1, 28, 0x800},
    {3, 15, 191, 237, 2, 16, 190, 238, 0x80000},     {567, 597, 78, 108, 566, 598, 77, 109, 0x8000},
    {567, 597, 146, 176, 566, 598, 145, 177, 0x4000}, {532, 562, 112, 142, 531, 563, 111, 143, 0x1000},
    {603, 633, 112, 142, 602, 634, 111, 143, 0x2000}};

static bool Inside(const HotZone &z, int x, int y) { return x >= z.mx1 && x <= z.mx2 && y >= z.my1 && y <= z.my2; }

template <size_t N> static const HotZone *FirstHit(const HotZone (&zones)[N], int x, int y)
{
    for (const HotZone &z : zones)
        if (Inside(z, x, y))
            return &z;
    return 0;
}

// Zone groups 1 (volume) and 2 (menu buttons) are tested on their own; among
// the rest the first match wins. The last zone matched is the one highlighted.
static const HotZone *MatchZones(int x, int y, unsigned *bits, int leftHeld)
{
    const HotZone *groups[3] = {FirstHit(s_VolumeZones, x, y), FirstHit(s_MenuZones, x, y),
                                FirstHit(s_ButtonZones, x, y)};
    const HotZone *hit = 0;
    unsigned b = 0;
    for (const HotZone *z : groups)
        if (z) {
            hit = z;
            if (leftHeld)
                b |= z->bits;
        }
    if (bits)
        *bits = b;
    return hit;
}

unsigned ZOL_WinHotZoneBits(int x, int y, int leftHeld)
{
    unsigned bits = 0;
    MatchZones(x, y, &bits, leftHeld);
    return bits;
}

int ZOL_WinHotZoneHighlight(int x, int y, int *x1, int *y1, int *x2, int *y2)
{
    const HotZone *z = MatchZones(x, y, 0, 0);
    if (!z)
        return 0;
    *x1 = z->hx1;
    *y1 = z->hy1;
    *x2 = z->hx2;
    *y2 = z->hy2;
    return 1;
}

// ---- Presentation ------------------------------------------------------------------------------
// Text in the console font, light on a dark box, into a 24-bit image with
// `pitch` bytes per row.
static void DrawNotice(unsigned char *image, int pitch, int x, int y, const char *text)
{
    const int w = (int)strlen(text) * 8 + 8, h = 12;
    for (int row = 0; row < h; row++)
        memset(image + (y + row) * pitch + x * 3, 16, (size_t)w * 3);
    for (int i = 0; text[i]; i++) {
        const unsigned char *glyph = g_uc_ZOL_DBG_CHARSET + 8 * (unsigned char)text[i];
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++)
                if (glyph[row] & (0x80 >> col))
                    memset(image + (y + 2 + row) * pitch + (x + 4 + i * 8 + col) * 3, 240, 3);
    }
}

// The input mode, for MODE_NOTICE_MS after a switch: in panel modes on the
// handheld picture just above the screen (which the next frame puts back), in
// the TV modes over the top left corner of the screen.
static void ShowModeNotice(unsigned char *win)
{
    if (!s_bModeNotice)
        return;
    if (Ticks() - s_ulModeNoticeFrom >= MODE_NOTICE_MS) {
        s_bModeNotice = false;
        return;
    }
    // Keyboard mode leaves no key that quits or opens the menu: say how to get them back.
    const char *text = bReadGP2XMode ? "Button mode (Scroll Lock: keyboard)"
                                     : "Keyboard mode: Scroll Lock again for the buttons (Escape, menu)";
    if (ZOL_WinIsPanel())
        DrawNotice(win, 1980, 169 + (320 - 8 - (int)strlen(text) * 8) / 2, 45 - 14, text);
    else
        DrawNotice(win, 720 * 3, 8, 8, text);
}

int ZOL_LowLevelAPI_Present(void)
{
    if (!g_Screen)
        return 0;
    unsigned char *win = (unsigned char *)g_Screen->pixels;
    if (ZOL_WinIsPanel()) {
        // Move the packed 320x240 frame into the screen opening, last row
        // first: every destination row lies at or after its source row, so
        // no source byte is overwritten before it is read.
        for (int y = 239; y >= 0; y--)
            memmove(win + (45 + y) * 1980 + 169 * 3, win + y * 960, 960);
        // Put the picture back around the opening. The composition buffer
        // only covered the top rows of the window; the rest of the picture is
        // still there, except where the last highlight darkened it, unless
        // the window has been opened anew since the last frame.
        const bool whole = s_ulFramedOpening != s_ulWindowOpenings;
        const int dirtyRows = whole ? 380 : (320 * 240 * 3 + 1979) / 1980;
        memcpy(win, BMP_GP2XW32, 45 * 1980);
        for (int y = 45; y < 285 && y < dirtyRows; y++) {
            memcpy(win + y * 1980, BMP_GP2XW32 + y * 1980, 507);
            memcpy(win + y * 1980 + 1467, BMP_GP2XW32 + y * 1980 + 1467, 513);
        }
        if (whole)
            memcpy(win + 285 * 1980, BMP_GP2XW32 + 285 * 1980, 95 * 1980);
        else if (s_pLastHighlight)
            for (int y = s_pLastHighlight->hy1; y < s_pLastHighlight->hy2; y++) {
                const int at = y * 1980 + s_pLastHighlight->hx1 * 3;
                memcpy(win + at, BMP_GP2XW32 + at, (size_t)(s_pLastHighlight->hx2 - s_pLastHighlight->hx1) * 3);
            }
        s_ulFramedOpening = s_ulWindowOpenings;

        int mx, my, left;
        PLAT_GetMouse(&mx, &my, &left);
        g_ulGP2XInputStateWinGUI = 0;
        const HotZone *z = MatchZones(mx, my, &g_ulGP2XInputStateWinGUI, left);
        s_pLastHighlight = z;
        if (z) {
            int d = (int)(sin(Ticks() * 6.28318530718 / 1200) * 10 + 42);
            for (int y = z->hy1; y < z->hy2; y++) {
                unsigned char *p = win + y * 1980 + z->hx1 * 3;
                for (int i = 0; i < (z->hx2 - z->hx1) * 3; i++)
                    p[i] = p[i] > d ? (unsigned char)(p[i] - d) : 0;
            }
        }
        ShowModeNotice(win);
        PLAT_UpdateRect(0, 0, 660, 380);
    } else {
        ShowModeNotice(win);
        PLAT_UpdateRect(0, 0, 720, IsNTSC() ? 480 : 576);
    }
    s_ulPresentedFrames++;
    Delay(2);
    if (g_bSaveOnDisk) {
        // Presented frames count from 1 since initialisation; keep the 1st, the
        // (N+1)th, ... or, from a list, the frames named by number (from 0).
        int number = 0;
        if (ZOL_WinCaptureKeeps(s_ulPresentedFrames - 1, s_nCaptureEvery, s_CaptureFrames, s_nCaptureFrames, &number)) {
            if (s_nCaptureFrames > 0)
                g_nDiskWriteFrameID = number;
            int saved = ZOL_LowLevelAPI_SaveBMP(g_strSaveFilePath);
            if (!saved) {
                // One line, then no more attempts: the demo itself goes on.
                ZOL_WinCaptureStopped(g_strSaveFilePath, g_nDiskWriteFrameID - 1, s_nCaptureErrno);
                g_bSaveOnDisk = 0;
                s_bCaptureFailed = true;
            }
            return saved;
        }
    }
    return 0;
}

// ---- Frame capture -------------------------------------------------------------------------------
int ZOL_SaveOnDisk(int on, const char *prefix)
{
    g_bSaveOnDisk = on;
    if (prefix) {
        strncpy(g_strSaveFilePath, prefix, sizeof g_strSaveFilePath - 1);
        g_strSaveFilePath[sizeof g_strSaveFilePath - 1] = 0;
    }
    return 2;
}

// The frame just presented: in panel modes the screen opening of the window.
int ZOL_LowLevelAPI_SaveBMP(const char *prefix)
{
    int w, h;
    ZOL_WinOutputSize(&w, &h);
    const int number = g_nDiskWriteFrameID++;
    s_nCaptureErrno = 0;
    if (!g_Screen)
        return 0;
    const unsigned char *win = (const unsigned char *)g_Screen->pixels;
    const bool panel = ZOL_WinIsPanel();
    return ZOL_WinWriteCapture(prefix, number, panel ? win + 45 * 1980 + 169 * 3 : win, w, h,
                               panel ? 1980 : (size_t)w * 3, &s_nCaptureErrno);
}

// ---- Display mode ----------------------------------------------------------------------------------
int ZOL_SetDisplayMode(unsigned code, int depth)
{
    if (code > 32)
        return 4;
    g_nColorBitDepth = depth;
    PLAT_ShowCursor(1);
    if (code <= 4) {
        g_Screen = OpenWindow(660, 380, 0);
    } else if (code <= 18) {
        g_Screen = OpenWindow(720, 480, 1);
        PLAT_ShowCursor(0);
    } else {
        g_Screen = OpenWindow(720, 576, 0);
    }
    if (!g_Screen)
        return 1;
    g_nScreenSizeX = s_DisplaySizes[code].w;
    g_nScreenSizeY = s_DisplaySizes[code].h;
    ResetLayers();
    g_ulDISPLAY_MODE = code;
    return 0;
}

int ZOL_GetDisplayMode(unsigned *code, int *depth)
{
    *code = g_ulDISPLAY_MODE;
    *depth = g_nColorBitDepth;
    return 0;
}

int ZOL_GetDisplaySize(int *width, int *height)
{
    *width = g_nScreenSizeX;
    *height = g_nScreenSizeY;
    return 0;
}

int ZOL_SetTvInterlace(int on)
{
    g_bTVInterlace = on;
    return 0;
}

int ZOL_ModifyRGBbpp(int depth)
{
    g_nColorBitDepth = depth;
    return 0;
}

int ZOL_GetVideoBasePtr(void **base)
{
    *base = g_GP2X_VIDEO_BASE_PTR;
    return 0;
}

void *ZOL_GetVideoPtrOn920(unsigned offset) { return g_GP2X_VIDEO_BASE_PTR + offset; }

// ---- Layer setters (the compositor reads what they store) ---------------------------------------------
int ZOL_SetRGBStartAddress(unsigned offset)
{
    g_ulRGBVideoMemOffset = offset & ~3u;
    return 0;
}

int ZOL_SetRGBRegionColorKey(unsigned key)
{
    g_ulRegionColorKey = key & 0xFFFFFF;
    return 0;
}

int ZOL_SetRGBRegionOperation(int region, int enable, int show, unsigned short mode, unsigned short alpha,
                              unsigned short x1, unsigned short y1, unsigned short x2, unsigned short y2)
{
    if (region < 1 || region > 5)
        return 4;
    ZOL_RGBRegion &r = g_RGBLayerRegion[region - 1];
    r.enable = enable;
    r.show = show;
    r.mode = mode;
    r.alpha = alpha;
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    return 0;
}

int ZOL_SetYUVVideoPlane(int plane, int enable, unsigned short x1, unsigned short y1, unsigned short x2,
                         unsigned short y2, unsigned short split, unsigned short srcWidth, unsigned topAddress,
                         int topMirror, int topFlip, unsigned bottomAddress, int bottomMirror, int bottomFlip)
{
    ZOL_YUVPlaneState &p = g_YUVPlane[plane ? 0 : 1];
    p.enable = enable;
    p.x1 = x1;
    p.y1 = y1;
    p.x2 = x2;
    p.y2 = y2;
    p.split = split;
    p.srcWidth = srcWidth;
    p.top.address = topAddress;
    p.top.mirror = topMirror;
    p.top.flip = topFlip;
    p.bottom.address = bottomAddress;
    p.bottom.mirror = bottomMirror;
    p.bottom.flip = bottomFlip;
    return 0;
}

int ZOL_SetYUVVideoPlaneScaler(int plane, int top, unsigned short hstep, unsigned short vstep)
{
    int i = (plane ? 0 : 2) + (top ? 0 : 1);
    g_YUVScaler[i].hstep = hstep;
    g_YUVScaler[i].vstep = vstep;
    return 0;
}

int ZOL_SetYUVVideoPlanePriority(int firstPlaneOnTop)
{
    g_bYUVFirstPlanePriority = firstPlaneOnTop;
    return 0;
}

int ZOL_SetOSDPlane(int enable, unsigned evenHeader, unsigned oddHeader)
{
    g_bOSDLayerEnable = enable;
    g_ulOSDHeaderEvenField = evenHeader;
    g_ulOSDHeaderOddField = oddHeader;
    return 0;
}

int ZOL_SetSPUPlane(int enable, int onTopOfOSD, int highlight, unsigned baseCmdOffset, unsigned highlightInfoOffset)
{
    g_bSPULayerEnable = enable;
    g_bSPUonTopOfOSDLayer = onTopOfOSD;
    g_bSPUHighlight = highlight;
    g_ulSPUBaseCmdMemOffset = baseCmdOffset;
    g_ulSPUHighlightInfoMemOffset = highlightInfoOffset;
    return 0;
}

int ZOL_SetCursorParams(int enable, unsigned short size, unsigned colour1, unsigned colour2, unsigned imageOffset)
{
    g_cursorLayer.enable = enable;
    g_cursorLayer.size = size == 32 ? 0 : 1;
    g_cursorLayer.colour1 = colour1;
    g_cursorLayer.colour2 = colour2;
    g_cursorLayer.offset = imageOffset & ~3u;
    return 0;
}

int ZOL_MoveCursor(unsigned short x, unsigned short y)
{
    g_cursorLayer.x = x;
    g_cursorLayer.y = y;
    return 0;
}

// ---- Device services: the desktop has none of them ----------------------------------------------------
int ZOL_GetCPUClock(unsigned *mhz)
{
    *mhz = 199;
    return 0;
}
int ZOL_SetCPUClock(unsigned) { return 2; }
int ZOL_GetPowerState(unsigned short *level)
{
    *level = 1023;
    return 0;
}
int ZOL_GetBatteryLEDState(void) { return g_bGP2XBatteryLEDState ? 6 : 5; }
int ZOL_SetBatteryLEDState(int on)
{
    g_bGP2XBatteryLEDState = on;
    return 0;
}
int ZOL_GetSDState(void) { return 2; }
int ZOL_GetHardwareModel(int *) { return 2; }
int ZOL_GetFirmwareVersion(int *) { return 2; }
int ZOL_ReadMemRegister(unsigned, unsigned short *) { return 2; }
int ZOL_WriteMemRegister(unsigned, unsigned short) { return 2; }
int ZOL_InCX25874(unsigned char, unsigned char *) { return 2; }
int ZOL_OutCX25874(unsigned char, unsigned char) { return 2; }
int ZOL_WriteCloseCaption(unsigned short) { return 0; }
int ZOL_CC_SetChannel(int) { return 0; }
int ZOL_CC_SetCommand(int) { return 0; }
int ZOL_CC_SetPosition(int, int) { return 0; }
int ZOL_CC_SetColor(int, int) { return 0; }
int ZOL_CC_printf(const char *, ...) { return 0; }
int ZOL_CC_OutputToTV(void) { return 0; }
int ZOL_CheckOpen2X(int, int) { return 0; }
