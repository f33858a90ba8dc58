// Light and shadow: one light-surface command (six 192x192 light images
// added into the 256x180 surface, as the second core does each glow frame),
// one whole shadow-phase frame at 360x288 (geometry, six lights, markers,
// conversion, caption) and the screen conversion alone at 360x288.
#include <benchmark/benchmark.h>

#include <vector>

#include "dp_lightShadow.h"
#include "platform_headless.h"
#include "zol_basictools.h"
#include "zol_coproc_layout.h"
#include "zol_lowlevel.h"

namespace {

// Set once by Setup: the coprocessor memory as words and the video memory as bytes, the two
// buffers the light-surface command reads and writes.
unsigned *g_cp = nullptr;
unsigned char *g_video = nullptr;

void Setup()
{
    // Setup runs only once per process, so all three benchmarks share the one initialised state,
    // whatever order they run in.
    static bool done = false;
    if (done)
        return;
    Headless_Reset();
    ZOL_InitLowLevelAPI("bench");
    ZOL_PreCalc_SinCos(0, 0);
    void *p = nullptr;
    ZOL_GetDualCoreMemPtr(&p);
    g_cp = (unsigned *)p;
    ZOL_GetVideoBasePtr(&p);
    g_video = (unsigned char *)p;
    ZOL_DP_LightShadow_Init(26);
    done = true;
}

void BM_LightSurfaceCommand(benchmark::State &state)
{
    Setup();
    // Fills g_lightObj for time 5000; the loop then copies each of the six lights' x, y and type
    // into slot set 0.
    ComputeGlowLights(5000);
    for (int l = 0; l < 6; l++) {
        g_cp[ZOL_CP_SLOTS_X(0) + l] = g_lightObj[l][0];
        g_cp[ZOL_CP_SLOTS_Y(0) + l] = g_lightObj[l][1];
        g_cp[ZOL_CP_SLOTS_TYPE(0) + l] = g_lightObj[l][2];
    }
    // A select of 0 makes the command read slot set 0 and add into surface 0.
    g_cp[ZOL_CP_SURF_SELECT] = 0;
    for (auto _ : state) {
        // The dispatcher is called directly on this thread, and the surface is not cleared between
        // iterations, so each run adds onto the previous sums.
        ZOL_Arm940T_Main(ZOL_CP_CMD_LIGHT_SURFACE, g_cp, g_video);
        benchmark::DoNotOptimize(g_video);
    }
}
BENCHMARK(BM_LightSurfaceCommand)->Unit(benchmark::kMicrosecond);

void BM_ShadowFrame360x288(benchmark::State &state)
{
    Setup();
    ZOL_DP_LightShadow_Reset();
    unsigned t = 20000;
    for (auto _ : state) {
        ZOL_DP_LightShadow_Paint(t, 40000, 26);
        // Steps 17 ms a frame from 20000, wrapping back to 20000 once past 36000.
        t = t < 36000 ? t + 17 : 20000;
    }
}
BENCHMARK(BM_ShadowFrame360x288)->Unit(benchmark::kMicrosecond);

void BM_ScreenConversion360x288(benchmark::State &state)
{
    Setup();
    std::vector<unsigned> rows(288);
    LightShadowRowColours(12000, 40000, 288, rows.data());
    std::vector<unsigned> surface(256 * 180);
    for (unsigned i = 0; i < surface.size(); i++)
        surface[i] = i * 0x00100401u;
    std::vector<unsigned char> frame(360 * 288 * 3);
    for (auto _ : state) {
        RenderLightShadowScreen(frame.data(), 360, 288, rows.data(), 0xFFFFFFFFu, surface.data(), 40, 100, 256, 180,
                                180);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ScreenConversion360x288)->Unit(benchmark::kMicrosecond);

} // namespace
