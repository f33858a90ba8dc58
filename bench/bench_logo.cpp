// The intro's frame costs at 360x288, one benchmark per phase: the boot
// terminal (typed text, flickering rows, pointer), a logo reveal at its most
// blurred, the spinning words (huge and small), and one start-up step.
#include <benchmark/benchmark.h>

#include <vector>

#include "dp_logo.h"
#include "zol_basictools.h"

namespace {

const int W = 360, H = 288;

void Setup()
{
    static bool done = false;
    if (done)
        return;
    ZOL_PreCalc_SinCos(0, 0);
    for (int l = 0; l < 4; l++)
        PrepareLogo(l);
    PreComputeIntroTextVector();
    done = true;
}

// The terminal with all messages typed, its rows flickering (terminal time
// 9500 ms and on), plus the pointer.
void BM_IntroTerminal(benchmark::State &state)
{
    Setup();
    std::vector<unsigned short> frame(W * H);
    s_bInit = 0;
    s_script_pos = 0;
    s_cur_x = s_cur_y = 0;
    s_lastTimeWrite = s_blinkTime = s_lastTime = 0;
    s_nSpeed = 0;
    s_pScript = g_szTerminalScript;
    s_nScriptLen = 256;
    int u = 9500;
    for (auto _ : state) {
        Draw_Terminal(frame.data(), W, H, u);
        DrawAmigaMouse(frame.data(), W, H, 272, 184);
        benchmark::DoNotOptimize(frame.data());
        u = u < 13700 ? u + 16 : 9500;
    }
}
BENCHMARK(BM_IntroTerminal)->Unit(benchmark::kMicrosecond);

// A reveal early in its phase, where every column is blurred with radii up
// to 30 (state.range(0) = logo).
void BM_IntroLogoBlurred(benchmark::State &state)
{
    Setup();
    std::vector<unsigned short> frame(W * H);
    const int logo = (int)state.range(0);
    int a = 300;
    for (auto _ : state) {
        DrawLogoBitmap2(frame.data(), W, H, logo, a, 8000);
        benchmark::DoNotOptimize(frame.data());
        a = a < 400 ? a + 1 : 300;
    }
}
BENCHMARK(BM_IntroLogoBlurred)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The sharp middle of a reveal: a straight copy.
void BM_IntroLogoSharp(benchmark::State &state)
{
    Setup();
    std::vector<unsigned short> frame(W * H);
    for (auto _ : state) {
        DrawLogoBitmap2(frame.data(), W, H, 3, 4000, 8000);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_IntroLogoSharp)->Unit(benchmark::kMicrosecond);

// A word: state.range(0) = word, state.range(1) = time in its phase (early:
// huge lines hundreds of pixels thick; late: small).
void BM_IntroWord(benchmark::State &state)
{
    Setup();
    std::vector<unsigned short> frame(W * H);
    const int word = (int)state.range(0), c = (int)state.range(1);
    for (auto _ : state) {
        DrawInterLogo(frame.data(), W, H, word, c, 6000);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_IntroWord)
    ->Args({0, 1500})
    ->Args({0, 5000})
    ->Args({1, 2500})
    ->Args({1, 5500})
    ->Args({2, 1000})
    ->Args({2, 5500})
    ->Unit(benchmark::kMicrosecond);

// One start-up step: converting a logo into its packed table.
void BM_IntroPrepareLogo(benchmark::State &state)
{
    Setup();
    for (auto _ : state) {
        PrepareLogo(3);
        benchmark::DoNotOptimize(g_ulLogo_Vesk);
    }
}
BENCHMARK(BM_IntroPrepareLogo)->Unit(benchmark::kMicrosecond);

} // namespace
