// libFuzzer target for the compositor: every layer setting (regions, depth,
// start address, sizes, YUV planes and scalers, OSD, SPU, cursor, picture
// controls, gamma, interlace) and the video memory content come from the
// input. Composition and presentation must stay inside video memory and the
// frame and finish in bounded time.
//
//   fuzz_compositor -max_total_time=600 corpus/compositor
#include "fuzz_input.h"

#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char *mem = FuzzVideoMemory();
    FuzzInput in(data, size);
    static const unsigned kModes[3] = {0, 12, 26};
    static const int kDepths[6] = {4, 8, 16, 24, 16, 7};
    const unsigned mode = kModes[in.ConsumeIntegralInRange<unsigned>(0, 2)];
    const int depth = kDepths[in.ConsumeIntegralInRange<unsigned>(0, 5)];
    uint8_t picks[16];
    uint32_t v[48];
    for (auto &p : picks)
        p = in.ConsumeIntegral<uint8_t>();
    for (auto &x : v)
        x = in.ConsumeIntegral<uint32_t>();
    // The whole input is also the memory content, so that even a short one
    // (all of it spent on settings) gives the layers something to read.
    FuzzPlacement place(mem, data, size);
    auto u16 = [&](int i) { return (unsigned short)v[i]; };

    static unsigned s_lastMode = ~0u;
    if (mode != s_lastMode) {
        ZOL_SetDisplayMode(mode, depth);
        s_lastMode = mode;
    }
    ZOL_ModifyRGBbpp(depth);
    g_nScreenSizeX = mode == 0 ? 320 : 360;
    g_nScreenSizeY = mode == 26 ? 288 : 240;
    ZOL_SetRGBStartAddress(place.Offset(picks[0], v[0]));
    if (picks[1] & 1) {
        g_nScreenSizeX = (int)(v[1] % 1500) - 10;
        g_nScreenSizeY = (int)(v[2] % 1500) - 10;
    }
    for (int r = 1; r <= 5; r++)
        ZOL_SetRGBRegionOperation(r, (int)(v[3] >> r) & 1, (int)(v[4] >> r) & 1, (unsigned short)((v[5] >> (2 * r)) & 3),
                                  (unsigned short)(v[6] >> (4 * r)), u16(7 + r) % 800, (unsigned short)(v[7 + r] >> 16) % 700,
                                  u16(12 + r) % 800, (unsigned short)(v[12 + r] >> 16) % 700);
    ZOL_SetRGBRegionColorKey(v[18]);
    unsigned pal[256];
    for (unsigned i = 0; i < 256; i++)
        pal[i] = v[19] * i ^ v[20];
    ZOL_SetPalette(0, pal, 256);
    for (int plane = 0; plane < 2; plane++) {
        const int b = 21 + plane * 6;
        ZOL_SetYUVVideoPlane(plane, (int)(v[b] & 1), u16(b + 1), (unsigned short)(v[b + 1] >> 16), u16(b + 2),
                             (unsigned short)(v[b + 2] >> 16), u16(b + 3), (unsigned short)(v[b + 3] >> 16),
                             place.Offset(picks[2 + plane], v[b + 4]), (int)(v[b] >> 1) & 1, (int)(v[b] >> 2) & 1,
                             place.Offset(picks[4 + plane], v[b + 5]), (int)(v[b] >> 3) & 1, (int)(v[b] >> 4) & 1);
        ZOL_SetYUVVideoPlaneScaler(plane, 1, u16(33 + plane), (unsigned short)(v[33 + plane] >> 16));
        ZOL_SetYUVVideoPlaneScaler(plane, 0, u16(35 + plane), (unsigned short)(v[35 + plane] >> 16));
    }
    ZOL_SetYUVVideoPlanePriority(picks[6] & 1);
    ZOL_SetYUVBrightness((signed char)picks[7]);
    ZOL_SetYUVContrast(picks[8]);
    ZOL_SetYUVSaturationAndHUE(picks[9] & 3, picks[10], picks[11]);
    ZOL_SetOSDPlane((int)(v[37] & 1), place.Offset(picks[12], v[38]), place.Offset(picks[12] >> 2, v[39]));
    ZOL_SetSPUPlane((int)(v[37] >> 1) & 1, (int)(v[37] >> 2) & 1, (int)(v[37] >> 3) & 1,
                    place.Offset(picks[13], v[40]), place.Offset(picks[13] >> 2, v[41]));
    ZOL_SetCursorParams((int)(v[37] >> 4) & 1, (v[37] >> 5) & 1 ? 64 : 32, v[42], v[43],
                        place.Offset(picks[14], v[44]));
    ZOL_MoveCursor(u16(45), (unsigned short)(v[45] >> 16));
    ZOL_SetTvInterlace((int)(v[37] >> 6) & 1);
    ZOL_EnableGamma((int)(v[37] >> 7) & 1);
    unsigned gamma[256];
    for (unsigned i = 0; i < 256; i++)
        gamma[i] = v[46] * i ^ v[47];
    ZOL_SetGamma(0, gamma, 256);
    ZOL_LowLevelAPI_SoftRender();
    return 0;
}
