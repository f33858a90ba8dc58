// The words between the intro's logos: WITH, AND and PRESENT drawn as thick
// vector lines that start huge, turn, drift and shrink, fading in and out.
// Each stroke end point is kept in polar form about its word's centre, so
// turning and zooming a word is a sine and a cosine per end point.
#include <math.h>

#include "dp_logo.h"
#include "zol_basictools.h"
#include "zol_draw.h"

struct IntroWord {
    int (*lines)[8];
    int count;
    int centreX;
};

static const IntroWord s_words[3] = {
    {g_IVE_WITH, 10, 140},
    {g_IVE_AND, 13, 145},
    {g_IVE_PRESENT, 27, 300},
};

static const int WORD_CENTRE_Y = 40;
static const double TWO_PI = 6.28318530718;

// Radius (truncated) and angle (65535 units per turn) of (dx, dy). The angle
// comes from the exact length: dividing by the truncated radius instead would
// pull points towards the x axis (by 14 units for one end of AND's crossbar).
static void ToPolar(int dx, int dy, int *r, int *angle)
{
    const double length = sqrt((double)dx * dx + (double)dy * dy);
    *r = (int)length;
    if (*r == 0) {
        *angle = 0;
        return;
    }
    float a = (float)acos(dx / length);
    if (dy < 0)
        a = (float)(TWO_PI - a);
    *angle = (int)(a * 65535.0 / TWO_PI);
    if (*angle < 0)
        *angle += 65535;
}

void PreComputeIntroTextVector(void)
{
    for (int w = 0; w < 3; w++) {
        for (int i = 0; i < s_words[w].count; i++) {
            int *rec = s_words[w].lines[i];
            ToPolar(rec[0] - s_words[w].centreX, rec[1] - WORD_CENTRE_Y, &rec[4], &rec[5]);
            ToPolar(rec[2] - s_words[w].centreX, rec[3] - WORD_CENTRE_Y, &rec[6], &rec[7]);
        }
    }
}

void DrawInterLogo(unsigned short *frame, int W, int H, int word, int c, int e)
{
    if (word < 0 || word > 2 || e < 16)
        return;

    // Fade in over the first sixteenth, out over the last.
    int g;
    if (c < e / 16)
        g = 63 * c / (e / 16);
    else if (c > 15 * e / 16)
        g = 63 - 63 * (c - 15 * e / 16) / (e / 16);
    else
        g = 63;
    if (g < 0)
        g = 0;
    if (g > 63)
        g = 63;
    unsigned short colour = (unsigned short)((g >> 1) | (g << 5) | ((g << 10) & 0xF800));
    unsigned short background = 0x0000;

    int z, cx, cy, s;
    switch (word) {
    case 0:
        z = _intcos(0x2E00, c, 14 * e / 8) + 0x2F00;
        cx = _intcos((60 * z) >> 10, c, e) + 122;
        cy = _intcos((20 * z) >> 10, c, 2 * e) + 110;
        s = _intsin(0x0FFF, c - e / 8, e);
        break;
    case 1:
        z = _intcos(0x2E00, c, 2 * e) + 0x2F00;
        cx = _intcos((40 * z) >> 10, c, e) + 150;
        cy = _intcos((20 * z) >> 10, c, 2 * e) + 110;
        s = _intsin(0x1555, c, e);
        // Dark lines on white.
        background = 0xFFFF;
        colour = (unsigned short)(((31 - (colour >> 11)) << 11) | ((63 - ((colour >> 5) & 63)) << 5) |
                                  (31 - (colour & 31)));
        break;
    default:
        z = _intcos(0x1E00, c, 2 * e) + 0x1F00;
        cx = _intcos((120 * z) >> 10, c, e) + 120;
        cy = _intcos((30 * z) >> 10, c, 2 * e) + 110;
        s = _intsin(0x0FFF, c, e);
        break;
    }
    if (W == 360)
        cx += 20;

    LogoFill(frame, W, H, background);

    // The spin's amplitude swings below zero half the time; the table helpers
    // take amplitudes from zero up, so the sign is applied to the result.
    const int theta = _intsin(s < 0 ? -s : s, c, 2 * e) * (s < 0 ? -1 : 1);
    const int thickness = (16 * z) >> 10;
    const IntroWord &wd = s_words[word];
    for (int i = 0; i < wd.count; i++) {
        const int *rec = wd.lines[i];
        const int R1 = (z * rec[4]) >> 10, A1 = theta + rec[5];
        const int R2 = (z * rec[6]) >> 10, A2 = theta + rec[7];
        const int x1 = cx + _intcos(R1, A1, 0xFFFF), y1 = cy + _intsin(R1, A1, 0xFFFF);
        const int x2 = cx + _intcos(R2, A2, 0xFFFF), y2 = cy + _intsin(R2, A2, 0xFFFF);
        ZOL_DrawLineW16(frame, W, H, x1, y1, x2, y2, thickness, colour);
    }
}
