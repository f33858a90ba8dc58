// Demo part: line physics. Three thick strands rise from the bottom edge and
// sway, each segment bending a little more than the one below it; the frame
// rate is printed over the picture with the debug console.
#include "dp_linePhysic.h"

#include "zol_basictools.h"
#include "zol_draw.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowlevel.h"

int g_bLinePhysicFirstPaint = 0;

static int s_RGB_FIRST_BUF = 1;
static unsigned s_PrevAbsTime = 0;
static unsigned s_FrameCount = 0;
static unsigned s_nFPS = 0;

static const int STRAND_COUNT = 3;
static const int SEGMENT_COUNT = 14;

int ZOL_DP_LinePhysic_Reset(void)
{
    g_bLinePhysicFirstPaint = 0;
    return 1;
}

int ZOL_DP_LinePhysic_Init(unsigned mode)
{
    (void)mode;
    g_bLinePhysicFirstPaint = 0;
    return 1;
}

int ZOL_DP_LinePhysic_Paint(unsigned t, unsigned duration, unsigned mode)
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

    if (!g_bLinePhysicFirstPaint) {
        for (int r = 1; r <= 4; r++)
            ZOL_SetRGBRegionOperation(r, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        g_bLinePhysicFirstPaint = 1;
        ZOL_SetSPUPlane(0, 0, 0, 0, 0);
        ZOL_ModifyRGBbpp(16);
    }

    const unsigned back = s_RGB_FIRST_BUF ? 0x220000 : 0x26C000;
    ZOL_HwBitBlt(back, W, (unsigned short)W, (unsigned short)H, 0, 0, 0, 0, 0, 0);
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    unsigned short *frame = (unsigned short *)((unsigned char *)base + back);
    ZOL_WaitHwBlitter(0);

    for (int s = 0; s < STRAND_COUNT; s++) {
        int x = W / 2 - 30 + 30 * s;
        int y = H;
        int thickness = 30;
        int angle = 600 + 200 * s; // tenths of a degree
        int sway = 70 - 28 * s;
        int phase = (int)t;
        const unsigned short colour = (unsigned short)(0xFFFF - 15042 * s);
        for (int n = 0; n < SEGMENT_COUNT; n++) {
            angle += _intsin(sway, phase, 4000);
            const int degrees = angle / 10;
            const int x2 = x - _intcos(20 - n, degrees, 360);
            const int y2 = y - _intsin(20 - n, degrees, 360);
            ZOL_DrawLineW16(frame, W, H, x, y, x2, y2, thickness, colour);
            x = x2;
            y = y2;
            thickness -= 2;
            sway += 35;
            phase += 100;
        }
    }

    ZOL_SetRGBStartAddress(back);
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgColor(7, 0);
    ZOL_DbgGotoXY(1, 20);
    ZOL_DbgPrint("FPS=%d\n", (int)s_nFPS);
    ZOL_DbgDrawScr(4, (int)back);

    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
