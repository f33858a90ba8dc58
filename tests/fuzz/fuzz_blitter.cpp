// libFuzzer target for the blitter: offsets (often near either end of video
// memory), pitches of either sign, sizes, flags and colours from the input,
// for raster-operation blits and rotations. No blit may touch memory outside
// the 8 MB block; the sanitizers check every access.
//
//   fuzz_blitter -max_total_time=600 corpus/blitter
#include "fuzz_input.h"

#include <cstdint>

#include "fuzz_support.h"

namespace {

unsigned Offset(FuzzInput &in)
{
    const unsigned pick = in.ConsumeIntegralInRange<unsigned>(0, 3);
    const unsigned value = in.ConsumeIntegral<uint32_t>();
    switch (pick) {
    case 0:
        return value % 4096; // near the start
    case 1:
        return ZOL_VIDEO_MEM_SIZE - value % 4096; // near the end
    case 2:
        return value % ZOL_VIDEO_MEM_SIZE;
    default:
        return value;
    }
}

int Pitch(FuzzInput &in)
{
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1500, 1500) : in.ConsumeIntegral<int>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzVideoMemory();
    FuzzInput in(data, size);
    while (in.remaining_bytes() > 0) {
        const bool rotate = in.ConsumeBool();
        const unsigned dst = Offset(in), src = Offset(in);
        const int dp = Pitch(in), sp = Pitch(in);
        unsigned w = in.ConsumeIntegral<uint16_t>(), h = in.ConsumeIntegral<uint16_t>();
        // Rows that lie in video memory are all drawn: keep the pixel count
        // of one call to a million so each input stays quick under the sanitizers.
        while ((unsigned long long)w * h > (1u << 20))
            h /= 2;
        if (rotate) {
            ZOL_HwBitBltRotate(dst, dp, (unsigned short)w, (unsigned short)h, src, sp,
                               in.ConsumeIntegralInRange<unsigned>(0, 15));
        } else {
            const unsigned flags = in.ConsumeIntegral<uint16_t>();
            const unsigned short key = in.ConsumeIntegral<uint16_t>(), c0 = in.ConsumeIntegral<uint16_t>(),
                                 c1 = in.ConsumeIntegral<uint16_t>();
            if (in.ConsumeBool())
                ZOL_HwBitBlt(dst, dp, (unsigned short)w, (unsigned short)h, src, sp, flags, key, c0, c1);
            else
                ZOL_HwBitBltSemiFix(dst, dp, (unsigned short)w, (unsigned short)h, src, sp, flags, key, c0, c1);
        }
    }
    return 0;
}
