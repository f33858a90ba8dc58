// Colour conversions, palettes, gamma and picture controls shared by both backends.
// (first cut: storage only; the exact conversions follow)
#include "zol_lowlevel.h"

unsigned ZOL_RGBtoYUY2Color(int, int, int) { return 0; }
int ZOL_YUY2toRGBColor(unsigned, int *red, int *green, int *blue)
{
    *red = *green = *blue = 0;
    return 0;
}
unsigned ZOL_Dual16bitRGBtoYUY2Color(unsigned) { return 0; }
int ZOL_YUY2ColortoDual16bitRGB(unsigned, unsigned *dual)
{
    *dual = 0;
    return 0;
}
unsigned ZOL_RGBAtoYUVAColor(int, int, int, unsigned char) { return 0; }
int ZOL_YUVAtoRGBAColor(unsigned, int *red, int *green, int *blue, int *alpha)
{
    *red = *green = *blue = *alpha = 0;
    return 0;
}
int ZOL_SetOSDPaletteUsingRGB(unsigned short, const unsigned *, unsigned short) { return 0; }
int ZOL_SetPalette(unsigned short first, const unsigned *colours, unsigned short count)
{
    for (unsigned i = 0; i < count && first + i < 256; i++)
        g_ulRGBColorTable[first + i] = colours[i];
    return 0;
}
int ZOL_SetOSDPalette(unsigned short, const unsigned *, unsigned short) { return 0; }
int ZOL_SetSPUColor(unsigned short, unsigned) { return 0; }
int ZOL_SetGamma(unsigned short, const unsigned *, unsigned short) { return 0; }
int ZOL_EnableGamma(int on)
{
    g_bEnableGamma = on;
    return 0;
}
int ZOL_SetYUVBrightness(signed char) { return 0; }
int ZOL_SetYUVContrast(unsigned char) { return 0; }
int ZOL_SetYUVSaturationAndHUE(unsigned, unsigned char, unsigned char) { return 0; }
