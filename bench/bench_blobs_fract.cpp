// Frame costs of the glowing blobs and the fractal maps at 360x288 (PAL):
// each part's Paint alone, and Paint followed by the composition of the frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "dp_Fract.h"
#include "dp_iiblobs.h"
#include "platform_headless.h"
#include "zol_basictools.h"
#include "zol_lowLevelWin.h"

namespace {

const unsigned PAL = 26;

// The headless API in PAL mode (started once for the whole benchmark program).
void Setup()
{
    void *base = nullptr;
    ZOL_GetVideoBasePtr(&base);
    if (!base) {
        unsetenv("ORVALITH_CAPTURE");
        Headless_Reset();
        ZOL_InitLowLevelAPI("bench");
    }
    static bool tables = false;
    if (!tables) {
        ZOL_PreCalc_SinCos(0, 0);
        ZOL_DP_IIBlobs_Init(PAL);
        ZOL_DP_Fract_Init(PAL);
        tables = true;
    }
    ZOL_SetDisplayMode(PAL, 16);
}

// Blobs at 16 ms steps through the part (state.range(1) = 1 adds the composition).
void BM_IIBlobsFrame(benchmark::State &state)
{
    Setup();
    ZOL_DP_IIBlobs_Reset();
    const bool compose = state.range(0) != 0;
    unsigned t = 0;
    for (auto _ : state) {
        ZOL_DP_IIBlobs_Paint(t, 20000, PAL);
        if (compose)
            ZOL_LowLevelAPI_SoftRender_Compose();
        benchmark::ClobberMemory();
        t = t < 19900 ? t + 16 : 100;
    }
    state.SetLabel(compose ? "paint+compose" : "paint");
}
BENCHMARK(BM_IIBlobsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Fractal maps. range(0): 0 = first half around its longest curves (3 x 3000
// steps, t near 8500), 1 = second half (trails at 16 ms per frame);
// range(1) = 1 adds the composition.
void BM_FractFrame(benchmark::State &state)
{
    Setup();
    ZOL_DP_Fract_Reset();
    const bool second = state.range(0) != 0, compose = state.range(1) != 0;
    const unsigned start = second ? 20000 : 8000;
    unsigned t = start;
    for (auto _ : state) {
        ZOL_DP_Fract_Paint(t, 34000, PAL);
        if (compose)
            ZOL_LowLevelAPI_SoftRender_Compose();
        benchmark::ClobberMemory();
        t = t < start + 1000 ? t + 16 : start;
    }
    state.SetLabel(std::string(second ? "second half" : "first half") + (compose ? ", paint+compose" : ", paint"));
}
BENCHMARK(BM_FractFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
