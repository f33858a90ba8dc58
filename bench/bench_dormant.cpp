// Frame costs of the parts without a time window, at 360x288 (PAL), each with
// the frame composed for the screen as the program would: the splash logo,
// the particles (sort included), the line physic strands and the test part.
#include <benchmark/benchmark.h>

#include "dp_linePhysic.h"
#include "dp_particles.h"
#include "dp_splashzol.h"
#include "dp_testPart.h"
#include "platform_headless.h"
#include "zol_basictools.h"
#include "zol_lowLevelWin.h"
#include "zol_lowlevel.h"

namespace {

const unsigned PAL = 26;

void Start()
{
    Headless_Reset();
    ZOL_InitLowLevelAPI("bench");
    ZOL_SetDisplayMode(PAL, 16);
    ZOL_PreCalc_SinCos(0, 0);
}

template <int (*Paint)(unsigned, unsigned, unsigned), int (*Reset)(void)>
void PartFrame(benchmark::State &state)
{
    Start();
    Reset();
    unsigned t = (unsigned)state.range(0);
    for (auto _ : state) {
        Paint(t, 0, PAL);
        ZOL_LowLevelAPI_SoftRender_Compose();
        t += 16;
    }
    ZOL_FreeLowLevelAPI(0);
}

int SplashReset() { return ZOL_DP_SplashZol_Init(PAL); }

void BM_SplashLogo(benchmark::State &state)
{
    Start();
    SplashReset();
    for (auto _ : state) {
        ZOL_DP_SplashZol_Paint(0, 0, PAL);
        ZOL_LowLevelAPI_SoftRender_Compose();
    }
    ZOL_FreeLowLevelAPI(0);
}
BENCHMARK(BM_SplashLogo)->Unit(benchmark::kMicrosecond);

// Scene 1 once every particle is visible.
BENCHMARK_TEMPLATE(PartFrame, ZOL_DP_Particles_Paint, ZOL_DP_Particles_Reset)
    ->Name("BM_Particles")->Arg(5000)->Unit(benchmark::kMicrosecond);

// The particles frame with its composition in PAL (26) and on the panel (0),
// its 8-bit OSD area decoded pixel by pixel (0) or row by row (1).
void BM_ParticlesOSDRows(benchmark::State &state)
{
    const unsigned mode = (unsigned)state.range(0);
    Headless_Reset();
    ZOL_InitLowLevelAPI("bench");
    ZOL_SetDisplayMode(mode, 16);
    ZOL_PreCalc_SinCos(0, 0);
    ZOL_DP_Particles_Reset();
    const int was = ZOL_WinOSDRowDecoding((int)state.range(1));
    unsigned t = 5000;
    for (auto _ : state) {
        ZOL_DP_Particles_Paint(t, 0, mode);
        ZOL_LowLevelAPI_SoftRender_Compose();
        t += 16;
    }
    ZOL_WinOSDRowDecoding(was);
    ZOL_FreeLowLevelAPI(0);
}
BENCHMARK(BM_ParticlesOSDRows)->ArgsProduct({{26, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK_TEMPLATE(PartFrame, ZOL_DP_LinePhysic_Paint, ZOL_DP_LinePhysic_Reset)
    ->Name("BM_LinePhysic")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(PartFrame, ZOL_DP_TestPart_Paint, ZOL_DP_TestPart_Reset)
    ->Name("BM_TestPart")->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
