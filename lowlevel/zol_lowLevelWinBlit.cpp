// Software blitter (first cut).
#include "zol_lowLevelWin.h"

int ZOL_HwBitBlt(unsigned, int, unsigned short, unsigned short, unsigned, int, unsigned, unsigned short,
                 unsigned short, unsigned short)
{
    return 0;
}

int ZOL_HwBitBltSemiFix(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                        unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                        unsigned short colour0, unsigned short colour1)
{
    return ZOL_HwBitBlt(dstOffset, dstPitch, width, height, srcOffset, srcPitch, flags, transparentColour, colour0,
                        colour1);
}

int ZOL_HwBitBltRotate(unsigned, int, unsigned short, unsigned short, unsigned, int, unsigned) { return 0; }
