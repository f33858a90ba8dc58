// The 3D logo scenes' frame costs at 360x288: one benchmark per scene at its
// heaviest moment (found by timing every 100 ms of each scene), plus the
// background alone (the fill and the spiral).
#include <benchmark/benchmark.h>

#include <vector>

#include "Render3D.h"
#include "dp_3dpart.h"
#include "zol_basictools.h"

namespace {

const int W = 360, H = 288;

struct Target {
    std::vector<unsigned short> frame = std::vector<unsigned short>(W * H);
    Target()
    {
        static bool ready = false;
        if (!ready) {
            ZOL_PreCalc_SinCos(0, 0);
            AAinit();
            ready = true;
        }
        g_3DPart_Screen = frame.data();
        g_3DPart_screenWidth = W;
        g_3DPart_screenHeight = H;
        WIDTH = W * 16;
        HEIGHT = H * 16;
    }
};

// state.range(0) = part time: the torus at double size, Zolvane, Kalmeth and
// Ostrel stretched tallest, the spiked ball spinning in the centre, and past
// the last scene (background only).
void BM_3DPartFrame(benchmark::State &state)
{
    Target target;
    const unsigned t = (unsigned)state.range(0);
    for (auto _ : state) {
        loop(t);
        benchmark::DoNotOptimize(target.frame.data());
    }
}
BENCHMARK(BM_3DPartFrame)
    ->Arg(7000)
    ->Arg(14200)
    ->Arg(23600)
    ->Arg(31000)
    ->Arg(44800)
    ->Arg(50000)
    ->ArgName("t")
    ->Unit(benchmark::kMicrosecond);

} // namespace
