// Development viewer for the 3D scenes' meshes: draws every built-in mesh the
// way its scene draws it (flat, textured over its black backing, or
// environment-mapped) from several angles, and whole frames of the part at
// chosen times, as PPM images (convert them to PNG to look at them).
//
//   scene3d_viewer OUTDIR [width height [time_ms...]]
//
// Writes OUTDIR/mesh_<name>.ppm (a row of views per mesh) and, for every time
// given, OUTDIR/frame_<time>.ppm.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Matrix.h"
#include "Mesh.h"
#include "Render3D.h"
#include "dp_3dpart.h"
#include "zol_basictools.h"

namespace {

struct Frame {
    int width, height;
    std::vector<unsigned short> pixels;
    Frame(int w, int h) : width(w), height(h), pixels((size_t)w * h, 0x52BF) {}
    void Target()
    {
        g_3DPart_Screen = pixels.data();
        g_3DPart_screenWidth = width;
        g_3DPart_screenHeight = height;
        WIDTH = width * 16;
        HEIGHT = height * 16;
    }
};

bool WritePpm(const std::vector<Frame> &row, const std::string &path)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    int width = 0;
    for (const Frame &f : row)
        width += f.width;
    const int height = row[0].height;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; y++)
        for (const Frame &f : row)
            for (int x = 0; x < f.width; x++) {
                const unsigned p = f.pixels[(size_t)y * f.width + x];
                const unsigned char rgb[3] = {(unsigned char)(((p >> 11) & 31) * 255 / 31),
                                              (unsigned char)(((p >> 5) & 63) * 255 / 63),
                                              (unsigned char)((p & 31) * 255 / 31)};
                std::fwrite(rgb, 1, 3, out);
            }
    return std::fclose(out) == 0;
}

enum Mode { kFlat, kTex, kEnv };

struct View {
    float rx, ry, rz;
};

void Draw(Mode mode, Mesh *mesh, Mesh *back, float scale, const View &v)
{
    Transform cam = {1, 1, 1, 0, 0, 0, 0, 0, 300, 1};
    Transform obj = {scale, scale, scale, v.rx, v.ry, v.rz, 0, 0, 0, 1};
    FixedMatrix camera, object, mv;
    GetTransformMatrix(&cam, camera);
    GetTransformMatrix(&obj, object);
    MatrixMul(mv, object, camera);
    const int light[3] = {-2000, -2000, -2800};
    if (back)
        RenderFlatMesh(back, mv, light, 0x000000, 64);
    if (mode == kFlat)
        RenderFlatMesh(mesh, mv, light, mesh == &spiraaltje ? 0x6688FF : 0xFF5533, 48);
    else if (mode == kTex)
        RenderTexMesh(mesh, mv);
    else
        RenderEnvMesh(mesh, mv, object);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [width height [time_ms...]]\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    const int width = argc > 3 ? std::atoi(argv[2]) : 360;
    const int height = argc > 3 ? std::atoi(argv[3]) : 288;
    if (width < 16 || height < 16 || width > 2047 || height > 2047) {
        std::fprintf(stderr, "frame size out of range\n");
        return 1;
    }
    ZOL_PreCalc_SinCos(0, 0);
    AAinit();

    const float pi = 3.14159265f;
    // Logos face the camera with ry = rz = pi, as in their scene.
    const std::vector<View> logoViews = {{0, pi, pi}, {0.4f, pi, pi + 0.3f}, {-0.4f, pi, pi - 0.3f}, {0.9f, pi + 0.7f, pi}};
    const std::vector<View> solidViews = {{0, 0, 0}, {0.6f, 0.3f, 0.2f}, {1.5f, 0.8f, 0.4f}, {2.6f, 1.9f, 0.9f}};
    const std::vector<View> spiralViews = {{pi, 0, 0}, {pi + 0.25f, 0, 1}, {pi - 0.25f, 0, 2}, {pi + 0.8f, 0.3f, 0}};
    const struct {
        const char *name;
        Mode mode;
        Mesh *mesh, *back;
        float scale;
        const std::vector<View> *views;
    } items[] = {
        {"spiral", kFlat, &spiraaltje, nullptr, 4.0f, &spiralViews},
        {"spikeball", kFlat, &spikeball, nullptr, 0.5f, &solidViews},
        {"torus", kEnv, &torus, nullptr, 2.0f, &solidViews},
        {"zol", kTex, &zol, &zolback, 1.0f, &logoViews},
        {"kalmeth", kTex, &kalmeth, &kalmethback, 1.0f, &logoViews},
        {"ostrel", kTex, &ostrel, &ostrelback, 1.0f, &logoViews},
        {"zolback", kFlat, &zolback, nullptr, 1.0f, &logoViews},
    };
    bool ok = true;
    for (const auto &item : items) {
        std::vector<Frame> row;
        for (const View &v : *item.views) {
            row.emplace_back(width, height);
            row.back().Target();
            Draw(item.mode, item.mesh, item.back, item.scale, v);
        }
        ok &= WritePpm(row, dir + "/mesh_" + item.name + ".ppm");
    }
    for (int i = 4; i < argc; i++) {
        const unsigned t = (unsigned)std::strtoul(argv[i], nullptr, 10);
        std::vector<Frame> row;
        row.emplace_back(width, height);
        row.back().Target();
        loop(t);
        ok &= WritePpm(row, dir + "/frame_" + std::to_string(t) + ".ppm");
    }
    if (!ok) {
        std::fprintf(stderr, "could not write the images into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
