// Desktop backend: palettes, gamma and the picture controls, kept in the
// tables and values the software compositor reads.
#include "zol_lowLevelCommon.h"
#include "zol_lowlevel.h"

// ---- Palettes and gamma ----------------------------------------------------------------
// Entries past the end of a table are dropped rather than written beyond it.

static void StoreEntries(unsigned *table, unsigned size, unsigned first, const unsigned *values, unsigned count)
{
    for (unsigned i = 0; i < count && first + i < size; i++)
        table[first + i] = values[i];
}

int ZOL_SetPalette(unsigned short first, const unsigned *colours, unsigned short count)
{
    StoreEntries(g_ulRGBColorTable, 256, first, colours, count);
    return 0;
}

int ZOL_SetOSDPalette(unsigned short first, const unsigned *colours, unsigned short count)
{
    StoreEntries(g_ulOSDPalette, 256, first, colours, count);
    return 0;
}

int ZOL_SetSPUColor(unsigned short index, unsigned colour)
{
    if (index < 16)
        g_ulSPUColorPalette[index] = colour;
    return 0;
}

int ZOL_SetGamma(unsigned short first, const unsigned *values, unsigned short count)
{
    StoreEntries(g_ulGammaTable, 256, first, values, count);
    return 0;
}

int ZOL_EnableGamma(int on)
{
    g_bEnableGamma = on;
    return 0;
}

// ---- Picture controls -------------------------------------------------------------------

int ZOL_SetYUVBrightness(signed char brightness)
{
    g_scYUVBrightness = brightness;
    return 0;
}

int ZOL_SetYUVContrast(unsigned char contrast)
{
    g_ucYUVContrast = contrast;
    return 0;
}

int ZOL_SetYUVSaturationAndHUE(unsigned quadrant, unsigned char saturation, unsigned char hue)
{
    unsigned q = quadrant & 3;
    int s = saturation;
    int sn = g_scHUETable[hue];
    int cs = g_scHUETable[(hue + 64) & 255];
    g_sMLC_HUECb_A[q] = (signed char)((cs * s) >> 8);
    g_sMLC_HUECb_B[q] = (signed char)((sn * s) >> 8);
    g_sMLC_HUECr_A[q] = (signed char)((-sn * s) >> 8);
    g_sMLC_HUECr_B[q] = (signed char)((cs * s) >> 8);
    return 0;
}
