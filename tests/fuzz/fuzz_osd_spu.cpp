// libFuzzer target for the OSD and SPU decoders: the input is laid into video
// memory and its last bytes choose the display mode, the layer switches and
// where the OSD chains, the SPU base command and highlight start. Any content
// must decode without faults (the sanitizers report reads outside video
// memory and writes outside the frame) and in bounded time (-timeout).
//
//   fuzz_osd_spu -max_total_time=600 corpus/osd_spu
#include "fuzz_input.h"

#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char *mem = FuzzVideoMemory();
    FuzzInput in(data, size);
    static const unsigned kModes[3] = {0, 12, 26};
    const unsigned mode = kModes[in.ConsumeIntegralInRange<unsigned>(0, 2)];
    const unsigned switches = in.ConsumeIntegral<uint8_t>();
    unsigned picks[8], values[8];
    for (int i = 0; i < 8; i++) {
        picks[i] = in.ConsumeIntegral<uint8_t>();
        values[i] = in.ConsumeIntegral<uint32_t>();
    }
    unsigned palette[256];
    for (unsigned i = 0; i < 256; i++)
        palette[i] = i * 0x01010101u ^ values[i & 7];
    // The whole input is also the memory content, so that even a short one
    // (all of it spent on settings) gives the layers something to read.
    FuzzPlacement place(mem, data, size);

    static unsigned s_lastMode = ~0u;
    if (mode != s_lastMode) {
        ZOL_SetDisplayMode(mode, 16);
        s_lastMode = mode;
    }
    ZOL_SetOSDPalette(0, palette, 256);
    for (unsigned i = 0; i < 16; i++)
        ZOL_SetSPUColor((unsigned short)i, palette[i * 7]);
    ZOL_SetOSDPlane(switches & 1, place.Offset(picks[0], values[0]), place.Offset(picks[1], values[1]));
    ZOL_SetSPUPlane((switches >> 1) & 1, (switches >> 2) & 1, (switches >> 3) & 1, place.Offset(picks[2], values[2]),
                    place.Offset(picks[3], values[3]));
    // The layers in the compositor's order; now and then the whole composition.
    if ((switches & 0xC0) == 0xC0) {
        ZOL_SetRGBRegionOperation(5, (switches >> 4) & 1, 1, 0, 0, 0, 0, 0, 0);
        ZOL_LowLevelAPI_SoftRender_Compose();
    } else if (switches & 4) {
        ZOL_LowLevelAPI_SoftRender_OSD_Layer();
        ZOL_LowLevelAPI_SoftRender_SPU_Layer();
    } else {
        ZOL_LowLevelAPI_SoftRender_SPU_Layer();
        ZOL_LowLevelAPI_SoftRender_OSD_Layer();
    }
    // Each decoder on its own, as the compositor's steps can be called.
    ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(place.Offset(picks[4], values[4]), (switches >> 5) & 1);
    unsigned stream = place.Offset(picks[5], values[5]);
    static unsigned s_sel[720];
    for (int x = 0; x < 720; x++)
        s_sel[x] = values[6] ^ (unsigned)x;
    ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(&stream, (int)(values[7] % 600), (int)(values[7] % 600) + 64,
                                                 1 + (int)(picks[6] & 1), (int)(picks[7] % 720),
                                                 (int)(values[6] % 2000), s_sel);
    return 0;
}
