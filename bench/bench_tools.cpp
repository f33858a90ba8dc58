// Base tools: sine wrapper, console rendering, thick lines and the merge sort.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform_headless.h"
#include "zol_basictools.h"
#include "zol_draw.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowlevel.h"

namespace {

void BM_IntSin(benchmark::State &state)
{
    ZOL_PreCalc_SinCos(nullptr, nullptr);
    int angle = 0, sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++)
            sum += _intsin(1000, angle + i * 37, 3000);
        angle++;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IntSin);

// The whole console (border and 1000 cells) into a 320x240 16-bit frame.
void BM_DbgDrawScr320x240x16(benchmark::State &state)
{
    Headless_Reset();
    ZOL_InitLowLevelAPI("bench");
    ZOL_SetDisplayMode(0, 16);
    ZOL_DbgClrScr(14, 6);
    ZOL_DbgColor(1, 6);
    for (int i = 0; i < 24; i++)
        ZOL_DbgPrint("Line %2d: the quick brown fox jumps\n", i);
    const unsigned flags = (unsigned)state.range(0);
    for (auto _ : state) {
        ZOL_DbgDrawScr(flags, ZOL_RGB_FRAME0);
        benchmark::ClobberMemory();
    }
    ZOL_FreeLowLevelAPI(1);
}
BENCHMARK(BM_DbgDrawScr320x240x16)->Arg(0)->Arg(1)->Arg(4);

// One frame of 1000 random thick lines on 320x240, 16 bits.
void BM_ThickLines1000(benchmark::State &state)
{
    std::mt19937 rng(5);
    struct L {
        int x1, y1, x2, y2, t;
    };
    std::vector<L> lines(1000);
    for (L &l : lines)
        l = {(int)(rng() % 400) - 40, (int)(rng() % 320) - 40, (int)(rng() % 400) - 40, (int)(rng() % 320) - 40,
             1 + (int)(rng() % 16)};
    std::vector<unsigned short> frame(320 * 240);
    for (auto _ : state) {
        unsigned short c = 0;
        for (const L &l : lines)
            ZOL_DrawLineW16(frame.data(), 320, 240, l.x1, l.y1, l.x2, l.y2, l.t, c++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThickLines1000);

struct Particle {
    int x, y, z, depth;
    int vx, vy, vz, colour;
};

int ByDepth(const void *a, const void *b) { return ((const Particle *)a)->depth - ((const Particle *)b)->depth; }

// 1500 records in random depth order, sorted each iteration (the copy back to
// the unsorted order is included in the time).
void BM_Sort1500(benchmark::State &state)
{
    std::mt19937 rng(9);
    std::vector<Particle> source(1500);
    for (Particle &p : source)
        p = {0, 0, 0, (int)(rng() % 65536), 0, 0, 0, 0};
    std::vector<Particle> work(1500);
    for (auto _ : state) {
        std::memcpy(work.data(), source.data(), sizeof(Particle) * 1500);
        ZOL_Sort(work.data(), 1500, sizeof(Particle), ByDepth);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1500);
}
BENCHMARK(BM_Sort1500);

} // namespace
