// Light and shadow: the rules of the constant tables: square-root and angle
// tables for the shadow geometry, the two cast colour ramps, the two light
// patterns (direction and distance per pixel) and the two petal-shaped light
// images with their row runs. gen_lighttables works them out at build time
// (thousands of square roots and arc cosines that a processor without
// floating point would spend seconds on) and writes them into the program.
#include <math.h>

#include "dp_lightShadow.h"

void LightShadow_BuildTables(void);

unsigned g_ulSqrTbl[256];
short g_ucACos[256], g_ucASin[256];
unsigned g_dwBigLightCast[256], g_dwSmallLightCast[256];
unsigned g_BigLightPat[LS_BIG_PAT * LS_BIG_PAT];
unsigned g_SmallLightPat[LS_SMALL_PAT * LS_SMALL_PAT];
unsigned g_ulLight1[LS_IMAGE_SIZE * LS_IMAGE_SIZE], g_ulLight2[LS_IMAGE_SIZE * LS_IMAGE_SIZE];
int g_nLightStart[LS_IMAGE_SIZE], g_nLightLen[LS_IMAGE_SIZE];

static const double TWO_PI = 6.28318530718;

static void BuildPattern(unsigned *pat, int n, int b, int c)
{
    for (int a = 0; a < n; a++)
        for (int i = 0; i < n; i++) {
            const double f = a - n / 2, x = i - n / 2, r = sqrt(f * f + x * x);
            unsigned w = 0;
            if (r >= b && r <= c) {
                double angle = acos(x / r);
                if (f > 0)
                    angle = TWO_PI - angle;
                double v = c * (r - b + 1) / (c - b);
                if (v > c)
                    v = c;
                w = (unsigned)(int)(angle * 255 / TWO_PI) | (unsigned)(int)(v * 255 / c) << 8;
            }
            pat[a * n + i] = w;
        }
}

// One petal image from an eight-entry palette (0xRRGGBB), the channel scales
// given for blue, green and red. opaque[] marks the pixels inside the petals.
static void BuildLightImage(unsigned *image, const unsigned *pal, int scaleB, int scaleG, int scaleR,
                            unsigned char *opaque)
{
    for (int row = 0; row < LS_IMAGE_SIZE; row++)
        for (int col = 0; col < LS_IMAGE_SIZE; col++) {
            const int x = col - 96, y = row - 96;
            const double s = sqrt((double)(x * x + y * y));
            const int o = (int)(s - 3);
            int o2 = 1;
            if (o > 0) {
                const int ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
                int a8 = 0;
                bool ok;
                if (ax < ay) {
                    const double q = (double)x / o;
                    ok = q >= -1 && q <= 1;
                    if (ok) {
                        a8 = (int)(acos(q) * 255 / TWO_PI);
                        if (y < 0)
                            a8 = 255 - a8;
                    }
                } else {
                    const double q = (double)y / o;
                    ok = q >= -1 && q <= 1;
                    if (ok) {
                        a8 = (int)(asin(q) * 255 / TWO_PI);
                        if (x > 0)
                            a8 += 63;
                    }
                }
                if (ok) {
                    const int k = a8 & 15;
                    const int d = 64 * k - 448;
                    o2 = o - (d < 0 ? -d : d) / 63;
                    if (o2 <= 0)
                        o2 = 1;
                }
            }
            unsigned w = 0;
            const bool inside = o2 < 94;
            if (inside) {
                const int v = 96 - o2;
                int u = v * v * 4095 / 8836;
                if (u > 4095)
                    u = 4095;
                int k1 = u / 511;
                if (k1 > 7)
                    k1 = 7;
                const int k2 = k1 + 1 > 7 ? 7 : k1 + 1;
                const int f = u % 511;
                int A[3];
                for (int b = 0; b < 3; b++) {
                    const int p1 = (pal[k1] >> (8 * b)) & 0xFF, p2 = (pal[k2] >> (8 * b)) & 0xFF;
                    const int ch = p1 * (510 - f) / 511 + p2 * f / 511;
                    A[b] = ch * u / 4095;
                }
                w = (unsigned)(A[0] * scaleB >> 8) << 20 | (unsigned)(A[1] * scaleG >> 8) << 10 |
                    (unsigned)(A[2] * scaleR >> 8);
            }
            image[row * LS_IMAGE_SIZE + col] = w;
            opaque[row * LS_IMAGE_SIZE + col] = inside;
        }
}

void LightShadow_BuildTables(void)
{
    static int s_bBuilt = 0;
    if (s_bBuilt)
        return;
    for (int i = 0; i < 256; i++) {
        g_ulSqrTbl[i] = (unsigned)(float)(sqrt(i * i / 65025.0 + 1) * 65536);
        g_ucACos[i] = (short)(int)(acos((128 - i) / 128.0) * 255 / TWO_PI);
        g_ucASin[i] = (short)(int)(asin((i - 128) / 128.0) * 255 / TWO_PI);
        const float base = (float)((256 - i) / 256.0);
        const float p06 = (float)pow((double)base, (double)(float)0.6);
        const float p15 = (float)pow((double)base, 1.5);
        g_dwBigLightCast[i] = (unsigned)(int)(p06 * 255.0) << 20 | (unsigned)(int)(p15 * 265.0) << 10;
        g_dwSmallLightCast[i] = (unsigned)(int)(p06 * 255.0) | (unsigned)(int)(p15 * 150.0) << 10;
    }
    BuildPattern(g_BigLightPat, LS_BIG_PAT, 8, 65);
    BuildPattern(g_SmallLightPat, LS_SMALL_PAT, 5, 42);

    static const unsigned P1[8] = {0x000000, 0x000000, 0x5E436F, 0x9718E8, 0x508FF8, 0x4CDDF2, 0x79F99D, 0xE7FFD9};
    static const unsigned P2[8] = {0x000000, 0x000000, 0x262626, 0x8F2119, 0xD11E15, 0xF7A939, 0xFFF82B, 0xEFF0DA};
    static unsigned char s_opaque[LS_IMAGE_SIZE * LS_IMAGE_SIZE];
    BuildLightImage(g_ulLight2, P2, 352, 368, 384, s_opaque);
    BuildLightImage(g_ulLight1, P1, 384, 368, 352, s_opaque);
    // Both images share one shape, so one set of row runs serves both.
    for (int row = 0; row < LS_IMAGE_SIZE; row++) {
        const unsigned char *r = s_opaque + row * LS_IMAGE_SIZE;
        int start = 0, len = 0;
        while (start < LS_IMAGE_SIZE && !r[start])
            start++;
        for (int c = 0; c < LS_IMAGE_SIZE; c++)
            len += r[c];
        g_nLightStart[row] = start;
        g_nLightLen[row] = len;
    }
    s_bBuilt = 1;
}
