// The voxel part's frame at 360x288: clearing, the landscape and the scroller,
// flying along the course 16 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "dp_voxel.h"

namespace {

void BM_VoxelFrame(benchmark::State &state)
{
    OSTREL_DP_Voxel_Init(26);
    std::vector<unsigned short> frame(360 * 288);
    unsigned t = 2000;
    for (auto _ : state) {
        playerX = (int)(t << 7);
        std::fill(frame.begin(), frame.end(), 0);
        voxel(frame.data());
        scroller(frame.data(), t);
        benchmark::DoNotOptimize(frame.data());
        t = t < 27000 ? t + 16 : 2000;
    }
}
BENCHMARK(BM_VoxelFrame)->Unit(benchmark::kMicrosecond);

} // namespace
