// Paints the light-and-shadow part's pictures:
//   gen_light font.txt out.cpp [preview_dir]
// Two light markers (a white-hot core in a coloured halo: teal for the large
// lights, amber for the small ones) and two captions lettered from the
// terminal font, drawn smooth at a fractional scale with a dark outline and
// a drop shadow so they read on any background. Pixels (255, 0, 255) are
// transparent. The preview folder receives each picture as PPM.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../intro/terminal_font.h"

namespace {

[[noreturn]] void Fail(const std::string &msg)
{
    std::fprintf(stderr, "gen_light: %s\n", msg.c_str());
    std::exit(1);
}

struct RGB {
    double r, g, b;
};
RGB Mix(RGB a, RGB b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A picture: -1 marks a transparent pixel.
struct Picture {
    int w, h;
    std::vector<RGB> px;
    std::vector<bool> opaque;
    Picture(int width, int height) : w(width), h(height), px(width * height, {0, 0, 0}), opaque(width * height, false) {}
    void Set(int x, int y, RGB c)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        px[y * w + x] = c;
        opaque[y * w + x] = true;
    }
    // Blue, green, red bytes; transparent pixels become (255, 0, 255), and an
    // opaque pixel that would happen to equal it is nudged.
    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> out;
        for (int i = 0; i < w * h; i++) {
            if (!opaque[i]) {
                out.insert(out.end(), {255, 0, 255});
                continue;
            }
            auto q = [](double v) { return (unsigned char)std::lround(std::clamp(v, 0.0, 255.0)); };
            unsigned char b = q(px[i].b), g = q(px[i].g), r = q(px[i].r);
            if (b == 255 && g == 0 && r == 255)
                g = 1;
            out.insert(out.end(), {b, g, r});
        }
        return out;
    }
};

// ---- Font ----------------------------------------------------------------------------------
std::vector<std::vector<std::string>> ReadFont(const std::string &path)
{
    TerminalFont glyphs;
    std::string error;
    if (!ReadTerminalFont(path, &glyphs, &error))
        Fail(error);
    if (glyphs.size() < 96)
        Fail("the font needs the printable ASCII glyphs");
    for (const auto &g : glyphs)
        if (g.size() != 16)
            Fail("a glyph without 16 rows");
    return glyphs;
}

// Ink of a text line at font-pixel coordinates (fx, fy), cells 8 wide.
bool Ink(const std::vector<std::vector<std::string>> &font, const std::string &text, double fx, double fy)
{
    if (fx < 0 || fy < 0 || fy >= 16)
        return false;
    const size_t cell = (size_t)(fx / 8);
    if (cell >= text.size())
        return false;
    const int ch = (unsigned char)text[cell] - 32;
    if (ch < 0 || ch >= (int)font.size())
        return false;
    return font[ch][(int)fy][(int)fx % 8] == '#';
}

// A caption: the text scaled by (sx, sy) from font rows 1..13, centred,
// filled by fill(x, y) with smooth edges, outlined and shadowed in dark.
template <class Fill>
Picture Caption(const std::vector<std::vector<std::string>> &font, const std::string &text, int w, int h, double sx,
                double sy, Fill fill)
{
    Picture pic(w, h);
    const double textW = text.size() * 8 * sx - sx; // the last column of a cell is the gap
    const double ox = std::floor((w - textW) / 2), oy = 2 - sy; // font row 1 lands on picture row 2
    const int SS = 4;
    std::vector<double> cover(w * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int hits = 0;
            for (int j = 0; j < SS; j++)
                for (int i = 0; i < SS; i++)
                    hits += Ink(font, text, (x + (i + 0.5) / SS - ox) / sx, (y + (j + 0.5) / SS - oy) / sy);
            cover[y * w + x] = (double)hits / (SS * SS);
        }
    const RGB outline = {14, 10, 30}, shadow = {6, 4, 16};
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : cover[y * w + x]; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double c = at(x, y);
            double near = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    near = std::max(near, at(x + dx, y + dy));
            const double shade = std::max({at(x - 1, y - 2), at(x - 2, y - 2), at(x - 2, y - 3)});
            if (c > 0)
                pic.Set(x, y, Mix(outline, fill(x, y), c));
            else if (near > 0.2)
                pic.Set(x, y, outline);
            else if (shade > 0.2)
                pic.Set(x, y, shadow);
        }
    return pic;
}

// A round marker: colour by distance from the centre, its rim blended into
// the glow colour around it.
Picture Marker(int size, double core, double halo, double rim, RGB hot, RGB mid, RGB edge, RGB glow)
{
    Picture pic(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double cover = 0, d = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) {
                    double dd = std::hypot(x + (i + 0.5) / 4 - 0.5 - c, y + (j + 0.5) / 4 - 0.5 - c);
                    cover += dd <= rim ? 1.0 / 16 : 0;
                }
            if (cover <= 0)
                continue;
            d = std::hypot(x - c, y - c);
            RGB col;
            if (d <= core)
                col = Mix({255, 255, 255}, hot, d / core);
            else if (d <= halo)
                col = Mix(hot, mid, (d - core) / (halo - core));
            else
                col = Mix(mid, edge, std::min(1.0, (d - halo) / (rim - halo)));
            // A bright glint up and left of the centre.
            const double g = std::hypot(x - c + size * 0.12, y - c + size * 0.12);
            col = Mix(col, {255, 255, 255}, std::max(0.0, 0.6 - g / (size * 0.18)) * 0.8);
            pic.Set(x, y, Mix(glow, col, cover));
        }
    return pic;
}

RGB Hue(double h)
{
    h = std::fmod(h, 1.0) * 6;
    const double f = h - std::floor(h);
    switch ((int)h) {
    case 0: return {255, 255 * f, 0};
    case 1: return {255 * (1 - f), 255, 0};
    case 2: return {0, 255, 255 * f};
    case 3: return {0, 255 * (1 - f), 255};
    case 4: return {255 * f, 0, 255};
    default: return {255, 0, 255 * (1 - f)};
    }
}

void WriteArray(std::ostream &o, const char *name, const Picture &p)
{
    std::vector<unsigned char> b = p.Bytes();
    o << "const unsigned char " << name << "[" << b.size() << "] = {\n";
    for (size_t i = 0; i < b.size(); i++)
        o << (unsigned)b[i] << ((i + 1) % 24 == 0 ? ",\n" : ",");
    o << "\n};\n\n";
}

void WritePreview(const std::string &path, const Picture &p)
{
    std::ofstream o(path, std::ios::binary);
    o << "P6\n" << p.w << " " << p.h << "\n255\n";
    std::vector<unsigned char> b = p.Bytes();
    for (size_t i = 0; i < b.size(); i += 3)
        o << b[i + 2] << b[i + 1] << b[i];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage: gen_light font.txt out.cpp [preview_dir]");
    const auto font = ReadFont(argv[1]);

    // Large lights cast teal, small ones amber.
    Picture cap2 = Marker(17, 2.5, 5.0, 8.0, {215, 255, 255}, {90, 225, 255}, {0, 150, 190}, {0, 130, 125});
    Picture cap1 = Marker(11, 1.6, 3.2, 5.2, {255, 250, 215}, {255, 200, 90}, {215, 120, 20}, {125, 75, 0});

    // First caption: warm white to gold to copper, top to bottom.
    Picture title = Caption(font, "LIGHT & SHADOW", 177, 31, 1.5, 2.0, [](int, int y) {
        const double t = std::clamp((y - 2) / 24.0, 0.0, 1.0);
        return t < 0.5 ? Mix({255, 250, 225}, {255, 210, 80}, t * 2) : Mix({255, 210, 80}, {230, 120, 40}, t * 2 - 1);
    });
    // Second caption: the hues run along the letters, lighter at the top.
    Picture colour = Caption(font, "24-BIT COLOUR", 144, 24, 1.3125, 1.5, [](int x, int y) {
        const RGB h = Hue(x / 150.0);
        const double t = std::clamp((y - 2) / 18.0, 0.0, 1.0);
        return Mix(Mix(h, {255, 255, 255}, 0.55), h, t);
    });

    std::ostringstream o;
    o << "// Generated by gen_light: the light-and-shadow part's markers and captions.\n"
         "#include \"dp_lightShadow.h\"\n\nextern \"C\" {\n";
    WriteArray(o, "BMP_LIGHTCAP2", cap2);
    WriteArray(o, "BMP_LIGHTCAP1", cap1);
    WriteArray(o, "BMP_LIGHT30BP", title);
    WriteArray(o, "BMP_LIGHT24BC", colour);
    o << "}\n";
    std::ofstream out(argv[2], std::ios::binary);
    out << o.str();
    if (!out)
        Fail(std::string("cannot write ") + argv[2]);
    if (argc > 3) {
        const std::string dir = argv[3];
        WritePreview(dir + "/lightcap2.ppm", cap2);
        WritePreview(dir + "/lightcap1.ppm", cap1);
        WritePreview(dir + "/light30bp.ppm", title);
        WritePreview(dir + "/light24bc.ppm", colour);
    }
    return 0;
}
