// Development viewer for the polygon renderer: draws meshes flat-shaded,
// texture-mapped and environment-mapped into RGB565 frames and writes them as
// PPM images (convert them to PNG to look at them).
//
//   mesh_viewer OUTDIR [width height [time_ms]]
//
// Writes OUTDIR/flat.ppm, tex.ppm, env.ppm (the object centred) and
// OUTDIR/clip.ppm (the three modes pushed across the screen edges, so the
// clipper's work is visible). Textures are generated here.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Matrix.h"
#include "Mesh.h"
#include "Render3D.h"
#include "Torus.h"

namespace {

const float kPi = 3.14159265f;

unsigned short Rgb565(int r, int g, int b)
{
    r = r < 0 ? 0 : r > 255 ? 255 : r;
    g = g < 0 ? 0 : g > 255 ? 255 : g;
    b = b < 0 ? 0 : b > 255 ? 255 : b;
    return (unsigned short)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Checkerboard of 32-texel squares over a colour gradient, with a thin grid.
std::vector<unsigned short> MakeCheckerTexture()
{
    std::vector<unsigned short> t(65536);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const bool dark = ((x >> 5) ^ (y >> 5)) & 1;
            int r = x, g = 255 - y, b = 128 + (x - y) / 2;
            if (dark) {
                r /= 3;
                g /= 3;
                b /= 3;
            }
            if ((x & 31) == 0 || (y & 31) == 0)
                r = g = b = 255;
            t[y * 256 + x] = Rgb565(r, g, b);
        }
    return t;
}

// Environment map indexed by the normal's x and y: a lit sphere with a warm
// key light, a cold rim and a sharp highlight.
std::vector<unsigned short> MakeEnvTexture()
{
    std::vector<unsigned short> t(65536);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float nx = (x - 127.5f) / 128.0f, ny = (y - 127.5f) / 128.0f;
            const float rr = nx * nx + ny * ny;
            const float nz = rr < 1.0f ? std::sqrt(1.0f - rr) : 0.0f;
            const float diffuse = std::fmax(0.0f, -0.4f * nx - 0.5f * ny + 0.77f * nz);
            const float spec = std::pow(std::fmax(0.0f, -0.3f * nx - 0.4f * ny + 0.87f * nz), 40.0f);
            const float rim = std::pow(1.0f - nz, 3.0f);
            const int r = (int)(30 + 200 * diffuse + 255 * spec + 40 * rim);
            const int g = (int)(20 + 150 * diffuse + 255 * spec + 120 * rim);
            const int b = (int)(60 + 90 * diffuse + 255 * spec + 230 * rim);
            t[y * 256 + x] = Rgb565(r, g, b);
        }
    return t;
}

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

bool WritePpm(const Frame &f, const std::string &path)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
    std::vector<unsigned char> row((size_t)f.width * 3);
    for (int y = 0; y < f.height; y++) {
        for (int x = 0; x < f.width; x++) {
            const unsigned p = f.pixels[(size_t)y * f.width + x];
            row[x * 3 + 0] = (unsigned char)(((p >> 11) & 31) * 255 / 31);
            row[x * 3 + 1] = (unsigned char)(((p >> 5) & 63) * 255 / 63);
            row[x * 3 + 2] = (unsigned char)((p & 31) * 255 / 31);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

// Object matrix and object-then-camera matrix for a tumbling object at (tx, ty).
void ObjectMatrices(float t, float scale, float tx, float ty, FixedMatrix object, FixedMatrix modelView)
{
    Transform cam = {1, 1, 1, 0, 0, 0, 0, 0, 300, 1};
    Transform obj = {scale, scale, scale, 1.2f + 0.0004f * t, 0.0003f * t, 0.0006f * t, tx, ty, 0, 1};
    FixedMatrix view;
    GetTransformMatrix(&cam, view);
    GetTransformMatrix(&obj, object);
    MatrixMul(modelView, object, view);
}

enum Mode { kFlat, kTex, kEnv };

void Draw(Mode mode, Mesh &mesh, float t, float scale, float tx, float ty)
{
    FixedMatrix object, mv;
    ObjectMatrices(t, scale, tx, ty, object, mv);
    if (mode == kFlat) {
        const int light[3] = {(int)(std::cos(0.7f) * 4096), -1200, (int)(std::sin(0.7f) * -4096)};
        RenderFlatMesh(&mesh, mv, light, 0xFF5533, 48);
    } else if (mode == kTex) {
        RenderTexMesh(&mesh, mv);
    } else {
        RenderEnvMesh(&mesh, mv, object);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [width height [time_ms]]\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    const int width = argc > 3 ? std::atoi(argv[2]) : 360;
    const int height = argc > 3 ? std::atoi(argv[3]) : 288;
    const float t = argc > 4 ? (float)std::atof(argv[4]) : 1200.0f;
    if (width < 16 || height < 16 || width > 2047 || height > 2047) {
        std::fprintf(stderr, "frame size out of range\n");
        return 1;
    }

    std::vector<unsigned short> checker = MakeCheckerTexture();
    std::vector<unsigned short> env = MakeEnvTexture();
    Mesh torus = {};
    CreateTorus(&torus, 15.0f, 40.0f, 12, 15, env.data());
    Mesh fine = {}; // a smoother torus for the flat and textured views
    CreateTorus(&fine, 15.0f, 40.0f, 24, 32, checker.data());

    const struct {
        Mode mode;
        Mesh *mesh;
        const char *name;
    } views[] = {{kFlat, &fine, "flat"}, {kTex, &fine, "tex"}, {kEnv, &torus, "env"}};

    bool ok = true;
    for (const auto &view : views) {
        Frame frame(width, height);
        frame.Target();
        Draw(view.mode, *view.mesh, t, 2.0f, 0, 0);
        ok &= WritePpm(frame, dir + "/" + view.name + ".ppm");
    }

    // All three across the edges: flat at the top left, textured at the right,
    // environment-mapped at the bottom.
    Frame clip(width, height);
    clip.Target();
    Draw(kFlat, fine, t, 1.6f, -150, -110);
    Draw(kTex, fine, t + 500, 1.6f, 160, -20);
    Draw(kEnv, torus, t + 900, 1.6f, -20, 130);
    ok &= WritePpm(clip, dir + "/clip.ppm");

    if (!ok) {
        std::fprintf(stderr, "could not write the images into %s\n", dir.c_str());
        return 1;
    }
    std::printf("wrote flat, tex, env and clip images (%dx%d) into %s\n", width, height, dir.c_str());
    return 0;
}
