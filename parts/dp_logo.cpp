// Demo part: terminal and logo intro. This file holds the part's schedule
// (which picture shows when), the double buffering and the spreading of the
// start-up work over the first frames. The terminal, the logo reveals and the
// vector words live in dp_logo_terminal.cpp, dp_logo_reveal.cpp and
// dp_logo_words.cpp.
#include "dp_logo.h"

#include "zol_basictools.h"
#include "zol_lowlevel.h"

int g_bLogoFirstPaint = 0;
// This part's own double-buffer flag (every part keeps one of its own).
static int s_RGB_FIRST_BUF = 1;
int s_nPrepareLogo = 0;

static const unsigned LOGO_FRAME_A = 0x220000;
static const unsigned LOGO_FRAME_B = 0x26C000;

// Start-up work, one step per frame: the four logo tables, then the words'
// polar form.
static const int PREPARE_STEPS = 5;

static void PrepareStep(int step)
{
    if (step < 4)
        PrepareLogo(step);
    else
        PreComputeIntroTextVector();
}

// Steps 1-3 belong to the dark grey screen and 4-5 to the grey one. A frame
// does one step; should the frames come so slowly that a step's screen passes
// without it (under 4 frames a second), the grey screen takes the leftovers and
// whatever is still missing afterwards is done at once, before anything needs it.
static void Prepare(int t)
{
    if (s_nPrepareLogo >= PREPARE_STEPS)
        return;
    if (t < 750) {
        if (s_nPrepareLogo < 3)
            PrepareStep(s_nPrepareLogo++);
    } else if (t < 1500) {
        PrepareStep(s_nPrepareLogo++);
    } else {
        while (s_nPrepareLogo < PREPARE_STEPS)
            PrepareStep(s_nPrepareLogo++);
    }
}

void LogoFill(unsigned short *frame, int W, int H, unsigned short colour)
{
    for (int i = 0; i < W * H; i++)
        frame[i] = colour;
}

int ZOL_DP_Logo_Reset(void)
{
    g_bLogoFirstPaint = 0;
    return 1;
}

int ZOL_DP_Logo_Init(unsigned mode)
{
    (void)mode;
    g_bLogoFirstPaint = 0;
    return 1;
}

int ZOL_DP_Logo_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration; // the schedule is absolute
    const int W = mode == 0 ? 320 : 360;
    const int H = mode == 26 ? 288 : 240;

    if (!g_bLogoFirstPaint) {
        ZOL_ModifyRGBbpp(16);
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        g_bLogoFirstPaint = 1;
    }

    const unsigned offset = s_RGB_FIRST_BUF == 1 ? LOGO_FRAME_A : LOGO_FRAME_B;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    unsigned short *frame = (unsigned short *)((unsigned char *)base + offset);

    const int t = elapsed > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)elapsed;
    Prepare(t);

    if (t < 750) {
        LogoFill(frame, W, H, 0x4208);
    } else if (t < 1500) {
        LogoFill(frame, W, H, 0x8C51);
    } else if (t < 2250) {
        LogoFill(frame, W, H, 0xF79E);
    } else if (t < 16000) {
        const int u = t - 2250;
        Draw_Terminal(frame, W, H, u);
        int x, y;
        if (u < 1750) {
            x = 2;
            y = 2;
        } else if (u < 2750) {
            // Half a cosine: from (2, 2) to (252, 182) in one second.
            x = 127 - _intcos(125, u - 1750, 2000);
            y = 92 - _intcos(90, u - 1750, 2000);
        } else {
            x = 252;
            y = 182;
        }
        if (W != 320) {
            // The terminal sits 20 pixels in and 2 down on the wide screens.
            x += 20;
            y += 2;
        }
        DrawAmigaMouse(frame, W, H, x, y);
    } else if (t < 24000) {
        DrawLogoBitmap2(frame, W, H, 1, t - 16000, 8000);
    } else if (t < 30000) {
        DrawInterLogo(frame, W, H, 0, t - 24000, 6000);
    } else if (t < 38000) {
        DrawLogoBitmap2(frame, W, H, 0, t - 30000, 8000);
    } else if (t < 44000) {
        DrawInterLogo(frame, W, H, 1, t - 38000, 6000);
    } else if (t < 52000) {
        DrawLogoBitmap2(frame, W, H, 2, t - 44000, 8000);
    } else if (t < 58000) {
        DrawInterLogo(frame, W, H, 2, t - 52000, 6000);
    } else {
        // The title; past the part's end it stays on its last picture.
        DrawLogoBitmap2(frame, W, H, 3, t < 66000 ? t - 58000 : 7999, 8000);
    }

    ZOL_SetRGBStartAddress(offset);
    s_RGB_FIRST_BUF = s_RGB_FIRST_BUF == 1 ? 0 : 1;
    return 0;
}
