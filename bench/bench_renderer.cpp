// Polygon renderer speed: whole mesh calls on a 360x288 frame, the depth sort
// and the two fillers on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Matrix.h"
#include "Mesh.h"
#include "Render3D.h"
#include "Torus.h"

namespace {

const int kW = 360, kH = 288;
const unsigned short kBackground = 0x52BF;

struct Target {
    std::vector<unsigned short> frame;
    Target() : frame((size_t)kW * kH, kBackground)
    {
        g_3DPart_Screen = frame.data();
        g_3DPart_screenWidth = kW;
        g_3DPart_screenHeight = kH;
        WIDTH = kW * 16;
        HEIGHT = kH * 16;
    }
    void Clear() { std::fill(frame.begin(), frame.end(), kBackground); }
    long Covered() const { return (long)std::count_if(frame.begin(), frame.end(), [](unsigned short p) { return p != kBackground; }); }
};

std::vector<unsigned short> Texture()
{
    std::vector<unsigned short> t(65536);
    for (int i = 0; i < 65536; i++)
        t[i] = (unsigned short)(i * 40503u);
    return t;
}

// Object matrix and camera x object for a tumbling object, like the 3D scenes.
void Matrices(int frame, float scale, FixedMatrix object, FixedMatrix modelView)
{
    const Transform cam = {1, 1, 1, 0, 0, 0, 0, 0, 300, 1};
    const float t = (float)frame * 16.0f;
    const Transform obj = {scale, scale, scale, 1.2f + 0.0025f * t, 0.0007f * t, 0.0015f * t, 0, 0, 0, 1};
    FixedMatrix view;
    GetTransformMatrix(&cam, view);
    GetTransformMatrix(&obj, object);
    MatrixMul(modelView, object, view);
}

// The torus of the 3D scenes (12 x 15 four-sided faces), environment-mapped at
// its full size (scale 2). scale 0 projects every vertex to the centre: all
// faces are culled, which leaves the vertex and face stages alone.
void BM_TorusEnvMapped(benchmark::State &state)
{
    Target target;
    std::vector<unsigned short> tex = Texture();
    Mesh torus{};
    CreateTorus(&torus, 15.0f, 40.0f, 12, 15, tex.data());
    const float scale = (float)state.range(0) / 100.0f;
    FixedMatrix object, mv;
    Matrices(0, scale, object, mv);
    RenderEnvMesh(&torus, mv, object);
    state.counters["pixels"] = (double)target.Covered();
    int frame = 0;
    for (auto _ : state) {
        Matrices(frame++ & 255, scale, object, mv);
        RenderEnvMesh(&torus, mv, object);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TorusEnvMapped)->Arg(200)->Arg(0)->ArgName("scale%");

// A 1000-face torus (40 x 25 four-sided faces), flat-shaded, filling much of the frame.
void BM_FlatMesh1000(benchmark::State &state)
{
    Target target;
    Mesh mesh{};
    CreateTorus(&mesh, 28.0f, 62.0f, 40, 25, nullptr);
    const int light[3] = {2896, -1000, -2896};
    FixedMatrix object, mv;
    Matrices(0, 1.6f, object, mv);
    RenderFlatMesh(&mesh, mv, light, 0xFF5533, 48);
    state.counters["pixels"] = (double)target.Covered();
    int frame = 0;
    for (auto _ : state) {
        Matrices(frame++ & 255, 1.6f, object, mv);
        RenderFlatMesh(&mesh, mv, light, 0xFF5533, 48);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlatMesh1000);

// 2000 visible faces with depth sums in the range of the scenes.
void BM_RadixSort2000(benchmark::State &state)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> depth(3 * 3000, 3 * 6000);
    const unsigned n = 2000;
    std::vector<int> keys(n);
    for (int &k : keys)
        k = depth(rng);
    for (unsigned i = 0; i < n; i++)
        zSortBuf[i].key = keys[i];
    for (auto _ : state) {
        ZSortRadix(n);
        benchmark::DoNotOptimize(zSorted[0]);
    }
    state.SetItemsProcessed((long)state.iterations() * n);
}
BENCHMARK(BM_RadixSort2000);

// One textured triangle of about range(0) pixels (a right triangle with legs L).
void BM_TriangleFiller(benchmark::State &state)
{
    Target target;
    std::vector<unsigned short> tex = Texture();
    const int leg = (int)state.range(0);
    TLVertex a = {16 * 20 + 5, 16 * 10 + 3, 0, 0, 0};
    TLVertex b = {16 * 20 + 9, 16 * (10 + leg) + 7, 0, 0, 262144};
    TLVertex c = {16 * (20 + leg) + 2, 16 * (10 + leg / 2) + 1, 0, 262144, 131072};
    target.Clear();
    RenderTriangleSub(&a, &b, &c, tex.data());
    const long pixels = target.Covered();
    state.counters["pixels"] = (double)pixels;
    for (auto _ : state) {
        RenderTriangleSub(&a, &b, &c, tex.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((long)state.iterations() * pixels);
}
BENCHMARK(BM_TriangleFiller)->Arg(8)->Arg(32)->Arg(250);

// The flat polygon filler on the same shapes, for comparison.
void BM_PolygonFiller(benchmark::State &state)
{
    Target target;
    const int leg = (int)state.range(0);
    TLVertex a = {16 * 20 + 5, 16 * 10 + 3, 0, 0, 0};
    TLVertex b = {16 * 20 + 9, 16 * (10 + leg) + 7, 0, 0, 0};
    TLVertex c = {16 * (20 + leg) + 2, 16 * (10 + leg / 2) + 1, 0, 0, 0};
    TLVertex *list[3] = {&a, &b, &c};
    target.Clear();
    RenderPolygonSub(list, 3, 0xF81F);
    const long pixels = target.Covered();
    state.counters["pixels"] = (double)pixels;
    for (auto _ : state) {
        RenderPolygonSub(list, 3, 0xF81F);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((long)state.iterations() * pixels);
}
BENCHMARK(BM_PolygonFiller)->Arg(8)->Arg(32)->Arg(250);

} // namespace
