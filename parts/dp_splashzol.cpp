// Demo part: splash logo. The first group's logo is stored as run-length code;
// each of its pixels picks a colour from a strip of gradient bands and scales it
// by its own intensity.
#include "dp_splashzol.h"

#include "zol_basictools.h"
#include "zol_lowlevel.h"

// Cleared by Init and set by the next Paint once it has blanked the frame.
int g_bZolLogoInit = 0;

static const int STRIP_LENGTH = 1390;
static const int LOGO_WIDTH = 360;
static const unsigned FRAME = 0x220000;

// Where each colour band starts in the strip's scaled positions.
static const int BAND_BASE[16] = {0, 0, 0, 0, 0, 0, 1162, 1025, 973, 886, 735, 584, 557, 393, 256, 0};

int ZOL_DP_SplashZol_Reset(void) { return 1; }

int ZOL_DP_SplashZol_Init(unsigned mode)
{
    (void)mode;
    g_bZolLogoInit = 0;
    return 1;
}

// Shift 0, 8 or 16 takes the blue, green or red byte of 0xRRGGBB, matching the strip's byte order.
static int Channel(int colour, int shift) { return (colour >> shift) & 255; }

void ZOL_DP_SplashZol_DrawColorStrip(unsigned char *strip, int length, int start, int span,
                                     const ZOL_ColorStop *stops, int count)
{
    int previous = 0; // black
    int p = start;
    for (int i = 0; i < count; i++) {
        // Ends at start + span * position / 10000; the unsigned sum wraps back to the right value
        // for a negative start. Example: start 520, span 150, stop 3300 gives 520 + 49 = 569.
        int end = (int)((unsigned)start + (unsigned)span * (unsigned)stops[i].position / 10000u);
        if (end >= length)
            end = length - 1;
        // t runs 0..n - 1, so each ramp stops one step short of its colour; with n at most 0 the
        // loop never runs.
        const int n = end - p;
        for (int x = p, t = 0; x < end; x++, t++) {
            // Skipped pixels still count in t, so the part that lands in the strip keeps its place
            // in the ramp.
            if (x < 0)
                continue;
            unsigned char *px = strip + 3 * x;
            for (int c = 0; c < 3; c++) {
                const int from = Channel(previous, 8 * c);
                const int to = Channel(stops[i].colour, 8 * c);
                // The ramp value lies between from and to, so v is never negative; overlapping
                // bands add and clip at 255.
                const int v = px[c] + from + (to - from) * t / n;
                px[c] = (unsigned char)(v > 255 ? 255 : v);
            }
        }
        if (end > p)
            p = end;
        previous = stops[i].colour;
    }
}

int ZOL_DrawSingleSegment(int panel, unsigned videoOffset, const unsigned short *code, const unsigned char *strip,
                          int stripLength)
{
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    // An 8.8 factor onto the strip: 1390 * 256 / 4170 = 85, so band 6 at offset 0 reads strip
    // pixel 1162 * 85 >> 8 = 385.
    const int scale = stripLength * 256 / 4170;
    const unsigned rowStep = panel ? 320u : 360u;
    unsigned out = videoOffset & ~1u; // byte offset of the current output row
    int c = 0;
    for (; *code; code++) {
        const unsigned w = *code;
        if (w < 1536) {
            c += (int)w;
        } else {
            // Intensity f (0..15) scales each strip channel by f / 16 as it is packed into RGB565
            // below.
            const unsigned f = w >> 12, b = (w >> 8) & 15, o = w & 255;
            const int k = (int)(((o + BAND_BASE[b]) * (unsigned)scale) >> 8);
            if (k < stripLength) {
                const unsigned char *s = strip + 3 * k;
                const unsigned short v = (unsigned short)(((s[0] * f) >> 7) | (((s[1] * f) >> 1) & 0x7E0) |
                                                          (((s[2] * f) << 4) & 0xF800));
                int column = panel ? c - 20 : c;
                // On the 320-pixel frame columns 20..339 land at 0..319; the others are dropped
                // but still advance c.
                if (!panel || (c >= 20 && c <= 339)) {
                    const unsigned at = out + 2u * (unsigned)column;
                    if (at + 2 <= ZOL_VIDEO_MEM_SIZE && at >= out)
                        *(unsigned short *)((unsigned char *)base + at) = v;
                }
            }
            c++;
        }
        // A long skip can pass several row ends: c = 350 plus a skip of 20 leaves c = 10 one row
        // lower.
        while (c >= LOGO_WIDTH) {
            c -= LOGO_WIDTH;
            out += 2 * rowStep;
        }
    }
    return 1;
}

int ZOL_DP_SplashZol_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    if (!g_bZolLogoInit) {
        ZOL_FAST_MEMSET((unsigned char *)base + FRAME, 0, 360 * 288 * 2);
        g_bZolLogoInit = 1;
    }
    // Only the call at elapsed 0 draws the logo; later calls leave the frame untouched.
    if (elapsed > 0)
        return 0;

    // Two bright violet bands and two dim ones share one shape; then a white ramp.
    static const ZOL_ColorStop bright[4] = {{0, 0x000040}, {3300, 0x600060}, {6600, 0x7F1FFF}, {10000, 0x000040}};
    static const ZOL_ColorStop dim[4] = {{0, 0x000020}, {3300, 0x300030}, {6600, 0x3F0F7F}, {10000, 0x000020}};
    static const ZOL_ColorStop white[3] = {{0, 0x000000}, {100, 0xFFFFFF}, {10000, 0xFFFFFF}};
    unsigned char strip[STRIP_LENGTH * 3] = {0};
    ZOL_DP_SplashZol_DrawColorStrip(strip, STRIP_LENGTH, -150, 150, bright, 4);
    ZOL_DP_SplashZol_DrawColorStrip(strip, STRIP_LENGTH, 520, 150, bright, 4);
    ZOL_DP_SplashZol_DrawColorStrip(strip, STRIP_LENGTH, 35, 75, dim, 4);
    ZOL_DP_SplashZol_DrawColorStrip(strip, STRIP_LENGTH, 335, 75, dim, 4);
    ZOL_DP_SplashZol_DrawColorStrip(strip, STRIP_LENGTH, 523, 2780, white, 3);

    const unsigned offset = mode == 0 ? 0x22E600 : (mode == 26 ? 0x232FC0 : 0x2302C0);
    ZOL_DrawSingleSegment(mode == 0 ? 1 : 0, offset, g_pZolLogo, strip, STRIP_LENGTH);
    ZOL_SetRGBStartAddress(FRAME);
    return 0;
}
