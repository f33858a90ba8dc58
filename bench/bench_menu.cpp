// Overlay menu: the per-frame cost while the menu is shown (still, changing
// item, glinting) and while the volume box is shown, and building the 22
// volume images at start-up.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform_headless.h"
#include "zol_lowlevel.h"
#include "zol_tinymenu_vol.h"

namespace {

unsigned s_now = 10000;

void Start(int lcd)
{
    unsetenv("ORVALITH_CLOCK");
    Headless_Reset();
    ZOL_InitLowLevelAPI("bench");
    s_now = 10000;
    Headless_SetTicks(s_now);
    ZOL_TMV_Vol_Initialize(lcd, 0);
    ZOL_TMV_TinyMenu_Initialize(lcd, 0);
    ZOL_TMV_Start_Absolute_Timer();
}

void Tick(unsigned ms)
{
    s_now += ms;
    Headless_SetTicks(s_now);
}

// range(0): 1 panel, 0 TV; range(1): 0 menu at rest, 1 changing item (the
// squeeze-and-stretch), 2 glint.
void BM_MenuFrame(benchmark::State &state)
{
    const int lcd = (int)state.range(0), mode = (int)state.range(1);
    Start(lcd);
    ZOL_TMV_HandleVolAndTinyMenu(ZOL_BTN_START, 0);
    Tick(400);
    ZOL_TMV_HandleVolAndTinyMenu(0, ZOL_BTN_START);
    if (mode == 1)
        ZOL_TMV_TinyMenu_Next();
    if (mode == 2)
        Tick(9500 - 400);
    for (auto _ : state) {
        ZOL_TMV_HandleVolAndTinyMenu(0, 0);
        if (mode == 1) // keep the change half way
            g_TMV_TINYMENU_DO_NEXT_UNTIL_TIME = s_now + 145;
    }
    ZOL_FreeLowLevelAPI(1);
}
BENCHMARK(BM_MenuFrame)->ArgsProduct({{1, 0}, {0, 1, 2}});

void BM_VolumeBoxFrame(benchmark::State &state)
{
    Start((int)state.range(0));
    ZOL_TMV_HandleVolAndTinyMenu(ZOL_BTN_VOLUP, 0);
    for (auto _ : state) {
        g_TMV_VOLCTRL_SHOW_UNTIL_TIME = s_now + 1000;
        ZOL_TMV_HandleVolAndTinyMenu(0, 0);
    }
    ZOL_FreeLowLevelAPI(1);
}
BENCHMARK(BM_VolumeBoxFrame)->Arg(1)->Arg(0);

void BM_VolumeImages(benchmark::State &state)
{
    Start((int)state.range(0));
    for (auto _ : state)
        ZOL_TMV_Vol_Initialize((int)state.range(0), 0);
    ZOL_FreeLowLevelAPI(1);
}
BENCHMARK(BM_VolumeImages)->Arg(1)->Arg(0);

} // namespace
