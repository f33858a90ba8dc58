// The twister's frame at 360x288: sky, ray fan, twisted bar and the credit
// lines (times with the screen full of text).
#include <benchmark/benchmark.h>

#include <vector>

#include "dp_twister.h"
#include "dp_voxel.h"

namespace {

void BM_TwisterFrame(benchmark::State &state)
{
    OSTREL_DP_Voxel_Init(26);
    OSTREL_DP_Twister_Init(26);
    std::vector<unsigned short> frame(360 * 288);
    unsigned t = 10000;
    for (auto _ : state) {
        DrawTwisterFrame(frame.data(), t, 360, 288);
        benchmark::DoNotOptimize(frame.data());
        t = t < 60000 ? t + 16 : 10000;
    }
}
BENCHMARK(BM_TwisterFrame)->Unit(benchmark::kMicrosecond);

} // namespace
