// Demo part: test part. A shaded band swings up and down and a fan of white
// lines sways from the top-left corner; the frame rate and the part's time are
// printed over the picture with the debug console.
#include "dp_testPart.h"

#include "zol_basictools.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowlevel.h"

int g_bTestPartFirstPaint = 0;

static int s_RGB_FIRST_BUF = 1;
static unsigned s_PrevAbsTime = 0;
static unsigned s_FrameCount = 0;
static unsigned s_nFPS = 0;

int ZOL_DP_TestPart_Reset(void)
{
    g_bTestPartFirstPaint = 0;
    return 1;
}

int ZOL_DP_TestPart_Init(unsigned mode)
{
    (void)mode;
    g_bTestPartFirstPaint = 0;
    return 1;
}

int ZOL_DP_TestPart_Paint(unsigned t, unsigned duration, unsigned mode)
{
    (void)duration;
    if (t / 1000 != s_PrevAbsTime / 1000) {
        s_nFPS = s_FrameCount;
        s_FrameCount = 0;
    }
    s_FrameCount++;
    s_PrevAbsTime = t;

    const int W = mode == 0 ? 320 : 360;
    const int H = mode == 26 ? 288 : 240;

    if (!g_bTestPartFirstPaint) {
        for (int r = 1; r <= 4; r++)
            ZOL_SetRGBRegionOperation(r, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        g_bTestPartFirstPaint = 1;
    }

    const unsigned back = s_RGB_FIRST_BUF ? 0x220000 : 0x26C000;
    ZOL_HwBitBlt(back, W, (unsigned short)W, (unsigned short)H, 0, 0, 0, 0, 0, 0);
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    unsigned short *frame = (unsigned short *)((unsigned char *)base + back);

    const int y0 = _intsin(90, (int)t, 6000) + 120;
    ZOL_WaitHwBlitter(0);

    // The band: eight rows shading up to the middle and back.
    for (int k = 0; k < 8; k++) {
        const int y = y0 + k;
        if (y < 0 || y >= H)
            continue;
        const unsigned v = k < 4 ? (unsigned)(k + 7) : (unsigned)(15 - k);
        const unsigned short colour = (unsigned short)(v | (v << 7) | (v << 11));
        for (int x = 0; x < W; x++)
            frame[y * W + x] = colour;
    }

    // The fan: twelve lines from the top-left corner, the steepest first. At
    // its widest swing the lowest points fall below the frame and are left out.
    int B = _intsin(64, (int)t, 7500) + 160;
    for (int j = 0; j < 12; j++) {
        for (int x = 0; x < W; x++) {
            const int y = (256 + 64 * x) / B;
            if (y >= 0 && y < H)
                frame[y * W + x] = 0xFFFF;
        }
        B += 8;
    }

    ZOL_SetRGBStartAddress(back);
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgColor(7, 0);
    ZOL_DbgGotoXY(1, 2);
    ZOL_DbgPrint("FPS=%d\n", (int)s_nFPS);
    ZOL_DbgPrint(".Time: %d.%d", (int)(t / 1000), (int)((t / 100) % 10));
    ZOL_DbgDrawScr(4, (int)back);

    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
