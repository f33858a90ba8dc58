// Display hardware emulation: compositor (common case and a full layer stack)
// in panel, NTSC and PAL modes, blitter fill and copy, and rotation. Each
// compositor figure also reports x_memcpy: its time over a plain memcpy of the
// same output size measured in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform_headless.h"
#include "zol_lowLevelWin.h"

namespace {

unsigned char *Mem()
{
    static bool s_init = false;
    if (!s_init) {
        unsetenv("ORVALITH_CAPTURE");
        Headless_Reset();
        ZOL_InitLowLevelAPI("bench");
        void *base = nullptr;
        ZOL_GetVideoBasePtr(&base);
        memset(base, 0, ZOL_VIDEO_MEM_SIZE);
        s_init = true;
    }
    void *base = nullptr;
    ZOL_GetVideoBasePtr(&base);
    return (unsigned char *)base;
}

const unsigned kModes[3] = {0, 12, 26};

// Sets the mode with a 16-bit frame at 0x220000 full of varied pixels, every other layer off.
void CommonScene(unsigned code)
{
    unsigned char *mem = Mem();
    ZOL_SetDisplayMode(code, 16);
    ZOL_SetRGBStartAddress(ZOL_RGB_FRAME0);
    ZOL_SetOSDPlane(0, 0, 0);
    ZOL_SetSPUPlane(0, 0, 0, 0, 0);
    ZOL_EnableGamma(0);
    ZOL_SetTvInterlace(1);
    int sx, sy;
    ZOL_GetDisplaySize(&sx, &sy);
    for (int i = 0; i < sx * sy; i++) {
        unsigned p = (unsigned)(i * 2654435761u) >> 16;
        mem[ZOL_RGB_FRAME0 + 2 * i] = (unsigned char)p;
        mem[ZOL_RGB_FRAME0 + 2 * i + 1] = (unsigned char)(p >> 8);
    }
}

// Adds a scaled YUV plane, an OSD area, an SPU band with runs, a cursor and
// a blended full-screen region, so that every step runs.
void FullScene(unsigned code)
{
    CommonScene(code);
    unsigned char *mem = Mem();
    int w, h;
    ZOL_WinOutputSize(&w, &h);
    const bool tv = code > 4;
    // YUV source 256x128 at 0x400000, stretched over the screen.
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            unsigned char *q = mem + 0x400000 + y * 512 + x * 4;
            q[0] = (unsigned char)(16 + x);
            q[1] = (unsigned char)(y * 2);
            q[2] = (unsigned char)(16 + x + 1);
            q[3] = (unsigned char)(255 - y * 2);
        }
    int rows = tv ? h / 2 : h;
    ZOL_SetYUVVideoPlane(1, 1, 0, 0, (unsigned short)(w - 1), (unsigned short)rows, (unsigned short)(rows / 2), 256,
                         0x400000, 0, 0, 0x400000 + 64 * 512, 0, 0);
    ZOL_SetYUVVideoPlaneScaler(1, 1, (unsigned short)(256 * 1024 / w), (unsigned short)(128 * 1024 / h));
    ZOL_SetYUVVideoPlaneScaler(1, 0, (unsigned short)(256 * 1024 / w), (unsigned short)(128 * 1024 / h));
    // OSD: one 8-bit area of a third of the screen, both fields.
    for (unsigned k = 0; k < 256; k++)
        g_ulOSDPalette[k] = (k & 15) << 28 | ((k * 3) & 0xFF) << 16 | ((k * 5) & 0xFF) << 8 | k;
    int ow = w / 2, oh = rows / 3;
    ZOL_WriteOSDHeader(0x500000, 0xFFFFFFFF, 20, 20, (unsigned short)(20 + ow - 1), (unsigned short)(20 + oh), 8,
                       0, 0, 0, 0, 0);
    for (int i = 0; i < ow * oh; i++)
        mem[0x50000C + i] = (unsigned char)(i * 7);
    ZOL_SetOSDPlane(1, 0x500000, 0x500000);
    // SPU: lines of alternating 8-pixel runs over the lower half.
    for (unsigned i = 0; i < 16; i++)
        ZOL_SetSPUColor((unsigned short)i, (40 + i * 12) | 100u << 8 | (40 + i * 12) << 16 | 150u << 24);
    ZOL_WriteSPUBaseCmd(0x600000, 0, 0, 0x4321, 0x8F4F, (unsigned short)(h / 2), (unsigned short)h, 0x610000,
                        0x610000);
    for (int i = 0; i < 0x8000; i++)
        mem[0x610000 + i] = (unsigned char)((i & 1) ? 0x21 : 0x23); // codes 0x21 / 0x23: 8 pixels of value 1 or 3
    ZOL_SetSPUPlane(1, 1, 0, 0x600000, 0);
    // Cursor 64x64, every pixel value.
    for (int i = 0; i < 2048; i++)
        mem[0x7F4800 + i] = (unsigned char)(i * 37);
    ZOL_SetCursorParams(1, 64, 0x80FF8040, 0xF0204060, 0x7F4800);
    ZOL_MoveCursor(40, 40);
    // The RGB layer blended over everything.
    ZOL_SetRGBRegionOperation(5, 1, 1, 2, 8, 0, 0, 0, 0);
    ZOL_SetRGBRegionOperation(1, 1, 0, 0, 0, 10, 10, 100, 60);
    ZOL_EnableGamma(1);
}

// Processor time of this thread, so that other work on the machine does not count.
double ThreadNanos()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

double MemcpyNanos(size_t bytes)
{
    static std::vector<unsigned char> a, b;
    a.assign(bytes, 1);
    b.assign(bytes, 2);
    for (int i = 0; i < 20; i++)
        memcpy(b.data(), a.data(), bytes);
    const int n = 500;
    double t0 = ThreadNanos();
    for (int i = 0; i < n; i++) {
        memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    return (ThreadNanos() - t0) / n;
}

template <typename F>
void TimedLoop(benchmark::State &state, F &&body, long long modeIndex = -1)
{
    int w, h;
    ZOL_WinOutputSize(&w, &h);
    double copy = MemcpyNanos((size_t)w * h * 3);
    double t0 = ThreadNanos();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    double each = (ThreadNanos() - t0) / (double)state.iterations();
    state.counters["x_memcpy"] = each / copy;
    state.counters["memcpy_us"] = copy / 1000.0;
    state.counters["frame_us"] = each / 1000.0;
    if (modeIndex < 0)
        modeIndex = state.range(0);
    state.SetLabel(modeIndex == 0 ? "panel" : (modeIndex == 1 ? "NTSC" : "PAL"));
}

void BM_ComposeCommon(benchmark::State &state)
{
    CommonScene(kModes[state.range(0)]);
    TimedLoop(state, [] { ZOL_LowLevelAPI_SoftRender_Compose(); });
}
BENCHMARK(BM_ComposeCommon)->DenseRange(0, 2);

// The other depths of the common case: 4, 8 and 24 bits (palette and true
// colour) in panel, NTSC and PAL, each beside a memcpy of the output size.
void BM_ComposeCommonDepth(benchmark::State &state)
{
    CommonScene(kModes[state.range(1)]);
    const int depth = (int)state.range(0);
    ZOL_ModifyRGBbpp(depth);
    unsigned pal[256];
    for (unsigned i = 0; i < 256; i++)
        pal[i] = i * 0x010203u;
    ZOL_SetPalette(0, pal, 256);
    TimedLoop(state, [] { ZOL_LowLevelAPI_SoftRender_Compose(); }, state.range(1));
    ZOL_ModifyRGBbpp(16);
}
BENCHMARK(BM_ComposeCommonDepth)->ArgsProduct({{4, 8, 24}, {0, 1, 2}});

// The panel common case through each row conversion level (0 plain/SSE2,
// 1 SSSE3, 2 AVX2); levels the processor lacks are skipped.

void BM_ComposeCommonLevel(benchmark::State &state)
{
    CommonScene(0);
    const int best = ZOL_WinComposeSimdLevel(-1);
    if (state.range(0) > best) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    ZOL_WinComposeSimdLevel((int)state.range(0));
    TimedLoop(state, [] { ZOL_LowLevelAPI_SoftRender_Compose(); });
    state.SetLabel(state.range(0) == 0 ? "SSE2" : (state.range(0) == 1 ? "SSSE3" : "AVX2"));
    ZOL_WinComposeSimdLevel(best);
}
BENCHMARK(BM_ComposeCommonLevel)->DenseRange(0, 2);

void BM_SoftRenderCommon(benchmark::State &state)
{
    CommonScene(kModes[state.range(0)]);
    TimedLoop(state, [] { ZOL_LowLevelAPI_SoftRender(); });
}
BENCHMARK(BM_SoftRenderCommon)->DenseRange(0, 2);

void BM_ComposeFull(benchmark::State &state)
{
    FullScene(kModes[state.range(0)]);
    TimedLoop(state, [] { ZOL_LowLevelAPI_SoftRender_Compose(); });
    ZOL_SetDisplayMode(0, 16);
    ZOL_SetOSDPlane(0, 0, 0);
    ZOL_SetSPUPlane(0, 0, 0, 0, 0);
    ZOL_EnableGamma(0);
}
BENCHMARK(BM_ComposeFull)->DenseRange(0, 2);

void BM_Memcpy(benchmark::State &state)
{
    const size_t sizes[3] = {320 * 240 * 3, 720 * 480 * 3, 720 * 576 * 3};
    size_t n = sizes[state.range(0)];
    std::vector<unsigned char> a(n, 1), b(n, 2);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}
BENCHMARK(BM_Memcpy)->DenseRange(0, 2);

// ---- Blitter --------------------------------------------------------------------------------------

void BM_BlitFill(benchmark::State &state)
{
    Mem();
    for (auto _ : state) {
        ZOL_HwBitBlt(ZOL_RGB_FRAME0, 320, 320, 240, 0, 0, 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 320 * 240 * 2);
}
BENCHMARK(BM_BlitFill);

void BM_BlitCopy(benchmark::State &state)
{
    Mem();
    const unsigned flags = 0xC | (state.range(0) ? 0x400u : 0u); // copy, with or without transparency
    for (auto _ : state) {
        ZOL_HwBitBlt(ZOL_RGB_FRAME1, 320, 320, 240, ZOL_RGB_FRAME0, 320, flags, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 320 * 240 * 2);
    state.SetLabel(state.range(0) ? "transparent" : "plain");
}
BENCHMARK(BM_BlitCopy)->DenseRange(0, 1);

void BM_Rotate(benchmark::State &state)
{
    Mem();
    const unsigned mode = (unsigned)state.range(0); // 16-bit pixels, turns 0..3
    for (auto _ : state) {
        ZOL_HwBitBltRotate(0x300000, (mode & 1) ? 240 : 320, 320, 240, ZOL_RGB_FRAME0, 320, 4 + mode);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 320 * 240 * 2);
}
BENCHMARK(BM_Rotate)->DenseRange(0, 3);

} // namespace
