// Paints the twister's two 128x128 face textures:
//   BMP_GP2X            a silver handheld console on a night-blue panel
//   BMP_TWISTER_OSTREL  Ostrel's golden ring emblem and name on a wine-red panel
//   gen_twister OUTPUT_FILE [PREVIEW_DIR]
// Each face of the bar shows its texture squeezed to the face's width and
// repeated every 128 rows, so both designs keep their motif in the middle,
// bright rules at the top and bottom that mark the repeats, and darker side
// edges that round the bar's corners.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../intro/logo_art.h"

namespace {

using art::Canvas;
using art::RGB;
using art::hex;
using art::mix;

const int S = 256; // painted at twice the size, then averaged down
const double PI = 3.14159265358979323846;

using Sdf = std::function<double(double, double)>;

double Box(double x, double y, double cx, double cy, double hx, double hy, double r)
{
    const double qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

// Light from the upper left, a little towards the viewer.
const double LX = -0.55, LY = -0.6, LZ = 0.58;

// Paints shape f with a bevelled edge 'bevel' pixels wide: base colour lit by
// the bevel's slope, a highlight on the lit rim.
void Paint(Canvas &c, const Sdf &f, const std::function<RGB(double, double)> &base, double bevel, double gloss = 0.5,
           double opacity = 1)
{
    for (int y = 0; y < S; y++) {
        for (int x = 0; x < S; x++) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = f(px, py);
            const double cover = art::clamp01(0.5 - d) * opacity;
            if (cover <= 0)
                continue;
            auto height = [&](double u, double v) { return art::clamp01(-f(u, v) / bevel); };
            const double gx = (height(px + 1, py) - height(px - 1, py)) * 0.5 * bevel;
            const double gy = (height(px, py + 1) - height(px, py - 1)) * 0.5 * bevel;
            const double n = std::sqrt(gx * gx + gy * gy + 1);
            const double nx = -gx / n, ny = -gy / n, nz = 1 / n;
            const double lit = std::max(0.0, nx * LX + ny * LY + nz * LZ);
            const double hz = nz * (LZ + 1) + nx * LX + ny * LY; // half-way term, roughly
            const double spec = std::pow(art::clamp01(hz / 1.9), 24) * gloss;
            RGB col = base(px, py) * (0.35 + 0.8 * lit) + RGB{1, 1, 1} * spec;
            c.at(x, y) = mix(c.at(x, y), col, cover);
        }
    }
}

// A soft dark shadow of f, offset and blurred by distance.
void Shadow(Canvas &c, const Sdf &f, double dx, double dy, double blur, double strength)
{
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            const double d = f(x + 0.5 - dx, y + 0.5 - dy);
            const double a = art::clamp01(0.5 - d / blur) * strength;
            c.at(x, y) = c.at(x, y) * (1 - a);
        }
}

// Background panel: vertical gradient, fine diagonal sheen, rules at the top
// and bottom, darker towards the side edges.
void Panel(Canvas &c, RGB top, RGB bottom, RGB rule)
{
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            const double v = (y + 0.5) / S;
            RGB col = mix(top, bottom, v);
            col = col * (1 + 0.06 * std::sin((x + y) * 2 * PI / 16));
            const double edge = std::min(x + 0.5, S - x - 0.5) / S;
            col = col * (0.55 + 0.45 * art::smooth(0, 0.22, edge));
            const double r = std::min(y + 0.5, S - y - 0.5);
            if (r < 7)
                col = mix(rule, rule * 0.55, r / 7) * (0.7 + 0.3 * art::smooth(0, 0.22, edge));
            c.at(x, y) = col;
        }
}

Canvas PaintHandheld()
{
    Canvas c(S, S);
    Panel(c, hex(0x0E1C44), hex(0x1D4C86), hex(0x7FE0FF));

    // Stars on the panel.
    for (int i = 0; i < 40; i++) {
        const double sx = 12 + art::Hash(i, 1, 5) * (S - 24), sy = 14 + art::Hash(i, 2, 5) * (S - 28);
        const double r = 0.8 + art::Hash(i, 3, 5) * 1.4;
        Paint(c, [=](double x, double y) { return Circle(x, y, sx, sy, r); },
              [](double, double) { return hex(0xCFE8FF); }, 1, 0, 0.7);
    }

    const double cx = 128, cy = 130;
    auto body = [=](double x, double y) { return Box(x, y, cx, cy, 116, 64, 44); };
    Shadow(c, body, 7, 10, 10, 0.7);
    Paint(c, body, [=](double, double y) { return mix(hex(0xE6E9EE), hex(0x8C939E), (y - cy + 64) / 128); }, 10, 0.6);

    // Screen: bezel, then a little sunset.
    auto bezel = [=](double x, double y) { return Box(x, y, cx, cy - 6, 54, 44, 8); };
    Paint(c, bezel, [](double, double) { return hex(0x2A2D35); }, 3, 0.3);
    const double sx0 = cx - 44, sy0 = cy - 42, sw = 88, sh = 66;
    for (int y = (int)sy0; y < sy0 + sh; y++)
        for (int x = (int)sx0; x < sx0 + sw; x++) {
            const double u = (x + 0.5 - sx0) / sw, v = (y + 0.5 - sy0) / sh;
            RGB col = mix(hex(0x2B1055), hex(0xFF7A3C), art::smooth(0.0, 0.62, v));
            const double sun = std::hypot(u - 0.5, (v - 0.62) * sh / sw) - 0.17;
            if (sun < 0 && v < 0.62)
                col = mix(hex(0xFFE27A), hex(0xFFB347), v / 0.62);
            if (v >= 0.62) { // sea with the sun's reflection
                col = mix(hex(0x3A1C5E), hex(0x140A2E), (v - 0.62) / 0.38);
                if (std::fabs(u - 0.5) < 0.14 * (1 - (v - 0.62) * 1.5) && ((int)(v * 40) & 1))
                    col = hex(0xFFC060);
            }
            c.at(x, y) = col;
        }
    // Glass glare.
    Paint(c, [=](double x, double y) { return std::max(Box(x, y, cx, cy - 6, 44, 33, 2), (x - cx) + (y - cy) * 1.4 + 18); },
          [](double, double) { return RGB{1, 1, 1}; }, 1, 0, 0.12);

    // D-pad in its well.
    const double dx = cx - 86, dy = cy - 4;
    Paint(c, [=](double x, double y) { return Circle(x, y, dx, dy, 27); }, [](double, double) { return hex(0x6E7580); },
          6, 0.2);
    auto pad = [=](double x, double y) {
        return std::min(Box(x, y, dx, dy, 22, 8, 3), Box(x, y, dx, dy, 8, 22, 3));
    };
    Shadow(c, pad, 2, 3, 3, 0.6);
    Paint(c, pad, [](double, double) { return hex(0x33363D); }, 4, 0.5);

    // Four face buttons.
    const double bx = cx + 86, by = cy - 4;
    const unsigned colours[4] = {0xE23C3C, 0x3CC85A, 0x3C7CE6, 0xF0C830};
    const double offs[4][2] = {{17, 0}, {0, 17}, {-17, 0}, {0, -17}};
    for (int i = 0; i < 4; i++) {
        const double x0 = bx + offs[i][0], y0 = by + offs[i][1];
        auto b = [=](double x, double y) { return Circle(x, y, x0, y0, 9.5); };
        Shadow(c, b, 2, 3, 3, 0.6);
        Paint(c, b, [=](double, double) { return hex(colours[i]); }, 6, 0.9);
    }
    // START and SELECT.
    for (int i = 0; i < 2; i++) {
        const double x0 = cx - 16 + 32 * i, y0 = cy + 52;
        Paint(c, [=](double x, double y) { return Box(x, y, x0, y0, 10, 4, 4); },
              [](double, double) { return hex(0x3B3F47); }, 2, 0.4);
    }
    // Speaker holes.
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 3; i++) {
                const double x0 = (k ? cx + 86 : cx - 86) - 8 + 8 * i, y0 = cy + 36 + 6 * j;
                Paint(c, [=](double x, double y) { return Circle(x, y, x0, y0, 1.8); },
                      [](double, double) { return hex(0x3A3E46); }, 1, 0);
            }
    return c;
}

Canvas PaintOstrel()
{
    Canvas c(S, S);
    Panel(c, hex(0x2A0824), hex(0x7A1638), hex(0xFFD36A));
    const RGB goldHi = hex(0xFFE9A0), goldLo = hex(0xC8841C);
    auto gold = [=](double, double y) { return mix(goldHi, goldLo, art::clamp01((y - 20) / 200)); };

    // Emblem: a ring with a four-pointed star and a small orbiting moon.
    const double ex = 128, ey = 92;
    auto ring = [=](double x, double y) { return std::fabs(std::hypot(x - ex, y - ey) - 50) - 8; };
    auto star = [=](double x, double y) {
        const double u = std::fabs(x - ex), v = std::fabs(y - ey);
        // A concave diamond: two thin diamonds crossed.
        const double a = (u / 34 + v / 9) - 1, b = (u / 9 + v / 34) - 1;
        return std::min(a, b) * 8;
    };
    const double ma = -PI / 4;
    const double mx = ex + 50 * std::cos(ma), my = ey + 50 * std::sin(ma);
    auto moon = [=](double x, double y) { return Circle(x, y, mx, my, 13); };
    Shadow(c, ring, 5, 7, 8, 0.6);
    Shadow(c, star, 5, 7, 8, 0.6);
    Paint(c, ring, gold, 7, 0.8);
    Paint(c, star, [](double, double) { return hex(0xFFF4D0); }, 6, 0.9);
    Shadow(c, moon, 3, 4, 5, 0.6);
    Paint(c, moon, [](double, double) { return hex(0x9FD8FF); }, 9, 0.9);

    // The name.
    art::LetterStyle st;
    st.pen = 11;
    st.sy = 0.46;
    st.sx = 0.40;
    st.corner = 22;
    st.tracking = 10;
    art::TextLayout t;
    t.text = "OSTREL";
    t.style = st;
    t.x0 = (S - art::TextWidth(t.text, st)) / 2;
    t.y0 = 168;
    const art::Field text = art::TextField(t, S, S);
    auto name = [&](double x, double y) { return (double)text.sample(x - 0.5, y - 0.5); };
    Shadow(c, [&](double x, double y) { return name(x, y) - 3; }, 4, 5, 4, 0.8);
    Paint(c, [&](double x, double y) { return name(x, y) - 2.5; }, [](double, double) { return hex(0x3A0A18); }, 2, 0);
    Paint(c, name, gold, 4, 0.9);
    return c;
}

void WriteImage(std::ostream &o, const char *name, const std::vector<unsigned short> &px)
{
    o << "const unsigned short " << name << "[128 * 128] = {";
    for (size_t i = 0; i < px.size(); i++)
        o << (i % 16 ? " " : "\n    ") << px[i] << ",";
    o << "\n};\n\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_twister OUTPUT_FILE [PREVIEW_DIR]\n");
        return 2;
    }
    const Canvas gp2x = art::Downsample2(PaintHandheld());
    const Canvas ostrel = art::Downsample2(PaintOstrel());
    std::ostringstream d;
    d << "// Generated by gen_twister: do not edit.\n#include \"dp_twister.h\"\n\n";
    WriteImage(d, "BMP_GP2X", art::ToRGB565(gp2x));
    WriteImage(d, "BMP_TWISTER_OSTREL", art::ToRGB565(ostrel));
    std::ofstream out(argv[1]);
    out << d.str();
    if (!out) {
        std::fprintf(stderr, "gen_twister: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc > 2) {
        art::WritePPM(std::string(argv[2]) + "/twister_gp2x.ppm", gp2x);
        art::WritePPM(std::string(argv[2]) + "/twister_ostrel.ppm", ostrel);
    }
    return 0;
}
