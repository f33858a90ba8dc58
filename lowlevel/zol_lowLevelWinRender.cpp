// Software layer compositor (first cut: 16-bit RGB layer, region 5 only).
#include <string.h>

#include "zol_lowLevelWin.h"

int ZOL_LowLevelAPI_SoftRender(void)
{
    if (!g_Screen || !g_GP2X_VIDEO_BASE_PTR)
        return 0;
    int w, h;
    ZOL_WinOutputSize(&w, &h);
    unsigned char *out = (unsigned char *)g_Screen->pixels;
    memset(out, 0, (size_t)w * h * 3);
    if (g_nColorBitDepth == 16) {
        int sw = g_nScreenSizeX < w ? g_nScreenSizeX : w;
        int sh = g_nScreenSizeY < h ? g_nScreenSizeY : h;
        for (int y = 0; y < sh; y++) {
            unsigned off = g_ulRGBVideoMemOffset + (unsigned)(y * g_nScreenSizeX * 2);
            if (off + (unsigned)sw * 2 > ZOL_VIDEO_MEM_SIZE)
                break;
            const unsigned short *src = (const unsigned short *)(g_GP2X_VIDEO_BASE_PTR + off);
            unsigned char *d = out + y * w * 3;
            for (int x = 0; x < sw; x++, d += 3) {
                unsigned p = src[x];
                d[0] = (unsigned char)((p & 31) << 3);
                d[1] = (unsigned char)(((p >> 5) & 63) << 2);
                d[2] = (unsigned char)((p >> 11) << 3);
            }
        }
    }
    return ZOL_LowLevelAPI_Present();
}
