// Builds the voxel part's data: the 128x128 height and texel maps of the
// landscape, the 16x16 scroller font and the two texts.
//   gen_voxel INTRO_FONT CREDITS_FILE OUTPUT_FILE [PREVIEW_DIR]
// The landscape is a river valley winding along the map's diagonal (the
// course the camera flies) between wooded hills and rocky, snow-capped ridges
// on the far diagonal; the map tiles seamlessly in both directions. The
// scroller font is the intro's terminal font (INTRO_FONT) redrawn at 16x16.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../intro/terminal_font.h"

namespace {

const int N = 128;
const double PI = 3.14159265358979323846;

[[noreturn]] void Fail(const std::string &msg)
{
    std::fprintf(stderr, "gen_voxel: %s\n", msg.c_str());
    std::exit(1);
}

// ---- Tileable noise ------------------------------------------------------------------------
unsigned HashU(int x, int y, int seed)
{
    unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + (unsigned)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
double Hash01(int x, int y, int seed) { return (HashU(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF); }

double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Value noise on a lattice of 'cells' cells across the map, wrapping.
double Lattice(double x, double y, int cells, int seed)
{
    const double s = (double)cells / N;
    const double fx = x * s, fy = y * s;
    const int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
    const double tx = Fade(fx - ix), ty = Fade(fy - iy);
    auto v = [&](int a, int b) { return Hash01(((a % cells) + cells) % cells, ((b % cells) + cells) % cells, seed); };
    const double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    const double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// Fractal sum, 0..1.
double Fbm(double x, double y, int cells, int octaves, int seed, double gain = 0.5)
{
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += Lattice(x, y, cells << o, seed + 31 * o) * amp;
        norm += amp;
        amp *= gain;
    }
    return sum / norm;
}

// Ridged fractal sum, 0..1 (sharp crests).
double Ridged(double x, double y, int cells, int octaves, int seed)
{
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        const double n = 1 - std::fabs(Lattice(x, y, cells << o, seed + 17 * o) * 2 - 1);
        sum += n * n * amp;
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

double Smooth(double e0, double e1, double v)
{
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

struct Col {
    double r, g, b;
};
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator*(Col a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Col Mix(Col a, Col b, double t) { return a * (1 - t) + b * t; }
Col Hex(unsigned h) { return {((h >> 16) & 255) / 255.0, ((h >> 8) & 255) / 255.0, (h & 255) / 255.0}; }

// ---- Landscape ----------------------------------------------------------------------------
const double WATER = 26; // height byte of the river's surface

// Signed distance across the valley (in cells along x - y), wrapped to -64..64.
double Across(double x, double y)
{
    const double s = x + y;
    const double meander = 9 * std::sin(2 * PI * s / N) + 4 * std::sin(2 * PI * 3 * s / N + 1.3);
    double a = std::fmod(x - y - meander, (double)N);
    if (a < -N / 2)
        a += N;
    if (a >= N / 2)
        a -= N;
    return a;
}

double Height(double x, double y)
{
    const double d = std::fabs(Across(x, y));
    const double hills = Fbm(x, y, 4, 5, 11);
    const double ridge = Ridged(x, y, 4, 4, 23);
    const double bank = Smooth(4, 30, d);     // valley floor to hillside
    const double high = Smooth(26, 62, d);    // hills to the far ridge
    double h = WATER - 8 + bank * (14 + 110 * hills) + high * (40 + 120 * ridge * ridge);
    h += 6 * (Fbm(x, y, 16, 3, 41) - 0.5) * (0.3 + bank);
    return std::clamp(h, 0.0, 255.0);
}

struct Maps {
    std::vector<unsigned char> height, texel;
    std::vector<Col> colour;
};

Maps MakeLandscape()
{
    std::vector<double> H(N * N);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            H[y * N + x] = Height(x, y);
    auto at = [&](int x, int y) { return H[((y + N) % N) * N + (x + N) % N]; };

    Maps m;
    m.height.resize(N * N * 4);
    m.texel.resize(N * N * 4);
    m.colour.resize(N * N);
    // Light from behind the camera's shoulder, high up.
    const double lx = -0.45, ly = -0.25, lz = 0.86;
    for (int y = 0; y < N; y++) {
        for (int x = 0; x < N; x++) {
            const double h = at(x, y);
            const bool water = h <= WATER;
            const double surface = water ? WATER : h;
            // Normal from the heights (a height byte is about a third of a cell).
            const double gx = (std::max(at(x + 1, y), WATER) - std::max(at(x - 1, y), WATER)) * 0.5 / 3.0;
            const double gy = (std::max(at(x, y + 1), WATER) - std::max(at(x, y - 1), WATER)) * 0.5 / 3.0;
            const double nl = std::sqrt(gx * gx + gy * gy + 1);
            const double nx = -gx / nl, ny = -gy / nl, nz = 1 / nl;
            const double slope = 1 - nz;
            double lit = std::max(0.0, nx * lx + ny * ly + nz * lz);
            // Hollows are a little darker than crests.
            double around = 0;
            for (int j = -3; j <= 3; j++)
                for (int i = -3; i <= 3; i++)
                    around += std::max(at(x + i, y + j), WATER);
            around /= 49;
            const double occl = std::clamp(1 + (surface - around) * 0.012, 0.7, 1.1);

            const double grain = Hash01(x, y, 7);
            const double patch = Fbm(x, y, 8, 3, 53);
            Col c;
            if (water) {
                const double depth = Smooth(0, 14, WATER - h);
                c = Mix(Hex(0x3F9FB8), Hex(0x123C78), depth);
                c = c + Hex(0x203040) * (grain > 0.93 ? 0.6 : 0.0); // glints
                lit = 0.85 + 0.15 * grain;
            } else {
                const double above = h - WATER;
                const Col sand = Hex(0xD8C48A), meadow = Mix(Hex(0x6FAE3A), Hex(0x9CC24C), patch);
                const Col forest = Mix(Hex(0x2E6B2A), Hex(0x1F4F24), grain);
                const Col rock = Mix(Hex(0x8A7A66), Hex(0x6B625A), Fbm(x, y, 16, 2, 61));
                const Col snow = Hex(0xF4F6FA);
                c = sand;
                c = Mix(c, meadow, Smooth(2, 7, above));
                const double trees = Smooth(0.48, 0.56, patch + 0.25 * Smooth(20, 60, above)) * Smooth(8, 14, above) *
                                     (1 - Smooth(95, 130, above));
                c = Mix(c, forest, trees);
                c = Mix(c, rock, std::max(Smooth(105, 140, above), Smooth(0.35, 0.55, slope)));
                c = Mix(c, snow, Smooth(150, 175, above + 30 * (grain - 0.5)) * (1 - Smooth(0.55, 0.75, slope)));
                c = c * (0.92 + 0.16 * grain);
            }
            const double shade = (0.38 + 0.78 * lit) * occl;
            c = c * shade;
            m.colour[y * N + x] = c;
            unsigned char *hp = &m.height[(y * N + x) * 4];
            hp[0] = hp[1] = hp[2] = 0;
            hp[3] = (unsigned char)std::lround(surface);
            unsigned char *tp = &m.texel[(y * N + x) * 4];
            tp[0] = 255;
            tp[1] = (unsigned char)std::lround(std::clamp(c.r, 0.0, 1.0) * 255);
            tp[2] = (unsigned char)std::lround(std::clamp(c.g, 0.0, 1.0) * 255);
            tp[3] = (unsigned char)std::lround(std::clamp(c.b, 0.0, 1.0) * 255);
        }
    }
    return m;
}

// ---- Scroller font ------------------------------------------------------------------------
const char SCROLL_CHARS[] = " !'(),-.:?0123456789abcdefghijklmnopqrstuvwxyz";

// The intro font: 108 glyphs of 16 rows of 8 columns, '#' ink.
std::vector<std::vector<std::string>> ReadIntroFont(const std::string &path)
{
    TerminalFont glyphs;
    std::string error;
    if (!ReadTerminalFont(path, &glyphs, &error))
        Fail(error);
    if (glyphs.size() != 108)
        Fail("the intro font should have 108 glyphs");
    return glyphs;
}

// Terminal glyph index of a character (codes 0x20..0x5F sit at 0..63, 'a'..'z' at 65..90).
int TerminalGlyph(char c)
{
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 32); // the scroller shows capitals
    return c - 0x20;
}

// Redraws an 8x16 glyph (ink on rows 1..13, columns 0..6) as a 16x16 column
// list: the ink is resampled bilinearly to 14x15 and cut at half coverage,
// which rounds the diagonals instead of doubling their steps.
std::vector<unsigned short> BigGlyph(const std::vector<std::string> &g)
{
    auto ink = [&](int x, int y) -> double {
        if (x < 0 || x > 6 || y < 1 || y > 13)
            return 0;
        return g[y][x] == '#' ? 1 : 0;
    };
    std::vector<unsigned short> cols(16, 0);
    for (int X = 0; X < 14; X++) {
        for (int Y = 0; Y < 15; Y++) {
            const double u = (X + 0.5) * 7.0 / 14.0 - 0.5, v = 1 + (Y + 0.5) * 13.0 / 15.0 - 0.5;
            const int iu = (int)std::floor(u), iv = (int)std::floor(v);
            const double fu = u - iu, fv = v - iv;
            const double a = ink(iu, iv) * (1 - fu) + ink(iu + 1, iv) * fu;
            const double b = ink(iu, iv + 1) * (1 - fu) + ink(iu + 1, iv + 1) * fu;
            if (a * (1 - fv) + b * fv >= 0.5)
                cols[X + 1] |= (unsigned short)(1u << Y);
        }
    }
    return cols;
}

// ---- Texts --------------------------------------------------------------------------------
const char *SCROLL_LINE = "The Orvalith - code: Tarnic, Melgar, Fenwyn. graphics: Sorrel Ash, Ivetta, Drumlin. "
                          "music: Quen Abrel, Lothe. Zolvane, Kalmeth, Ostrel 2007";

// The credits as the twister shows them: CREDITS_FILE holds their 67 lines,
// blank ones included. Each becomes a line of 37 characters that begins with
// a space; the credits strip is 240 pixels wide and shows the first 30
// characters, so the text after the space may take 29 characters, and only
// characters the credits font draws.
const int CREDIT_LINES = 67, CREDIT_VISIBLE = 29;

bool CreditCharacter(char c) { return (c >= 0x20 && c <= 0x5F) || (c >= 'a' && c <= 'z') || c == '{' || c == '}' || c == '~'; }

std::string CreditText(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(std::string("cannot read ") + path);
    std::vector<std::string> lines;
    std::string s;
    while (std::getline(in, s)) {
        if (!s.empty() && s.back() == '\r')
            s.pop_back();
        const std::string where = std::string(path) + ":" + std::to_string(lines.size() + 1) + ": ";
        if (s.size() > (size_t)CREDIT_VISIBLE)
            Fail(where + "the credits line \"" + s + "\" has " + std::to_string(s.size()) +
                 " characters; the screen shows " + std::to_string(CREDIT_VISIBLE));
        for (char c : s)
            if (!CreditCharacter(c))
                Fail(where + "the credits font has no '" + std::string(1, c) + "'");
        lines.push_back(s.empty() ? s : " " + s);
    }
    if (lines.size() != (size_t)CREDIT_LINES)
        Fail(std::string(path) + ": the credits should have " + std::to_string(CREDIT_LINES) + " lines, not " +
             std::to_string(lines.size()));
    std::string t;
    for (std::string l : lines) {
        l.resize(37, ' ');
        t += l;
    }
    return t;
}

// ---- Output -------------------------------------------------------------------------------
void WriteBytes(std::ostream &o, const char *decl, const std::vector<unsigned char> &v)
{
    o << decl << " = {";
    for (size_t i = 0; i < v.size(); i++)
        o << (i % 24 ? "" : "\n    ") << (int)v[i] << ",";
    o << "\n};\n\n";
}

void WritePPM(const std::string &path, const std::vector<Col> &c, int w, int h, int scale)
{
    std::ofstream o(path, std::ios::binary);
    o << "P6\n" << w * scale << " " << h * scale << "\n255\n";
    for (int y = 0; y < h * scale; y++)
        for (int x = 0; x < w * scale; x++) {
            const Col &p = c[(y / scale) * w + x / scale];
            for (double v : {p.r, p.g, p.b})
                o.put((char)std::lround(std::clamp(v, 0.0, 1.0) * 255));
        }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: gen_voxel INTRO_FONT CREDITS_FILE OUTPUT_FILE [PREVIEW_DIR]\n");
        return 2;
    }
    const std::string credits = CreditText(argv[2]);
    const Maps maps = MakeLandscape();

    const auto intro = ReadIntroFont(argv[1]);
    std::vector<unsigned char> fontBytes;
    for (int i = 0; SCROLL_CHARS[i]; i++) {
        const std::vector<unsigned short> cols = BigGlyph(intro[TerminalGlyph(SCROLL_CHARS[i])]);
        for (unsigned short c : cols) {
            fontBytes.push_back((unsigned char)(c >> 8));
            fontBytes.push_back((unsigned char)(c & 0xFF));
        }
    }
    if (fontBytes.size() != 1472)
        Fail("the scroller font should have 46 glyphs");

    const std::string line = SCROLL_LINE;
    if (line.size() != 139)
        Fail("the scroller line should have 139 characters, not " + std::to_string(line.size()));
    for (char c : line)
        if (!std::strchr(SCROLL_CHARS, c >= 'A' && c <= 'Z' ? c + 32 : c))
            Fail(std::string("the scroller font has no '") + c + "'");
    std::string scroll = std::string(24, ' ') + line + std::string(55, ' ');
    std::vector<unsigned char> scrollBytes(scroll.begin(), scroll.end());
    scrollBytes.push_back(0);
    std::vector<unsigned char> creditBytes(credits.begin(), credits.end());
    creditBytes.push_back(0);

    std::ostringstream d;
    d << "// Generated by gen_voxel: do not edit.\n#include \"dp_voxel.h\"\n\n";
    WriteBytes(d, "const unsigned char heightmap_128[65536]", maps.height);
    WriteBytes(d, "const unsigned char texelmap_128[65536]", maps.texel);
    WriteBytes(d, "const unsigned char FONTSHORT[1472]", fontBytes);
    WriteBytes(d, "unsigned char scrollText[219]", scrollBytes);
    WriteBytes(d, "unsigned char creditText[2480]", creditBytes);
    std::ofstream out(argv[3]);
    out << d.str();
    if (!out)
        Fail(std::string("cannot write ") + argv[3]);

    if (argc > 4) {
        const std::string dir = argv[4];
        WritePPM(dir + "/voxel_texels.ppm", maps.colour, N, N, 4);
        std::vector<Col> hm(N * N);
        for (int i = 0; i < N * N; i++)
            hm[i] = Col{1, 1, 1} * (maps.height[i * 4 + 3] / 255.0);
        WritePPM(dir + "/voxel_heights.ppm", hm, N, N, 4);
        std::vector<Col> f(46 * 17 * 16, Col{0.1, 0.1, 0.3});
        for (int g = 0; g < 46; g++)
            for (int x = 0; x < 16; x++) {
                const int c = fontBytes[(g * 16 + x) * 2] * 256 + fontBytes[(g * 16 + x) * 2 + 1];
                for (int y = 0; y < 16; y++)
                    if (c >> y & 1)
                        f[y * 46 * 17 + g * 17 + x] = Col{1, 1, 1};
            }
        WritePPM(dir + "/voxel_font.ppm", f, 46 * 17, 16, 3);
    }
    return 0;
}
