// OSD and SPU command writers (first cut).
#include "zol_lowLevelWin.h"

int ZOL_WriteOSDHeader(unsigned, unsigned, unsigned short, unsigned short, unsigned short, unsigned short,
                       unsigned short, int, int, int, unsigned short, unsigned char)
{
    return 0;
}
int ZOL_WriteSPUBaseCmd(unsigned, int, unsigned, unsigned short, unsigned short, unsigned short, unsigned short,
                        unsigned, unsigned)
{
    return 0;
}
int ZOL_WriteSPUChangeCmd(unsigned, int, unsigned short, unsigned short, unsigned short, const unsigned short *,
                          const unsigned short *, const unsigned short *, const unsigned short *)
{
    return 0;
}
int ZOL_WriteSPUHighlightInfo(unsigned, unsigned short, unsigned short, unsigned short, unsigned short,
                              unsigned short, unsigned short)
{
    return 0;
}
