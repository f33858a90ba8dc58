// Builds the overlay menu's pictures in the cursor's 2-bit format:
//   gen_menu menu_bitmaps.txt out.cpp [preview.ppm]
// The text file holds the hand-drawn pictures and the label font; the labels,
// the TV-sized labels and arrows, the item icons and the TV volume boxes are
// made here. The optional preview shows every picture enlarged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Pix { DARK = 0, WHITE = 1, CLEAR = 2, INVERT = 3 };

struct Picture {
    int w = 0, h = 0;
    std::vector<int> px;
    Picture() = default;
    Picture(int width, int height, int fill = DARK) : w(width), h(height), px(width * height, fill) {}
    int at(int x, int y) const { return px[y * w + x]; }
    void set(int x, int y, int v)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[y * w + x] = v;
    }
};

std::map<std::string, Picture> g_drawn;
std::map<char, Picture> g_font;

bool Fail(const std::string &msg)
{
    std::fprintf(stderr, "gen_menu: %s\n", msg.c_str());
    return false;
}

bool ReadDrawings(const char *path)
{
    std::ifstream in(path);
    if (!in)
        return Fail(std::string("cannot read ") + path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '=' && line[0] != '~')
            return Fail("line " + std::to_string(lineNo) + ": expected '=' or '~'");
        const bool letter = line[0] == '~';
        std::istringstream head(line.substr(1));
        std::string name;
        int w, h;
        if (!(head >> name >> w >> h) || w <= 0 || h <= 0)
            return Fail("line " + std::to_string(lineNo) + ": bad picture header");
        Picture p(w, h);
        for (int y = 0; y < h; y++) {
            if (!std::getline(in, line))
                return Fail(name + ": picture ends early");
            lineNo++;
            if ((int)line.size() != w)
                return Fail("line " + std::to_string(lineNo) + ": " + name + " row is not " + std::to_string(w) +
                            " wide");
            for (int x = 0; x < w; x++) {
                switch (line[x]) {
                case '.': p.set(x, y, DARK); break;
                case '#': p.set(x, y, WHITE); break;
                case '_': p.set(x, y, CLEAR); break;
                case '*': p.set(x, y, INVERT); break;
                default: return Fail("line " + std::to_string(lineNo) + ": unknown pixel '" + line[x] + "'");
                }
            }
        }
        if (letter)
            g_font[name[0]] = p;
        else
            g_drawn[name] = p;
    }
    return true;
}

// Edge-preserving 2x enlargement: diagonal steps become smooth slopes.
Picture Scale2x(const Picture &s)
{
    Picture d(s.w * 2, s.h * 2);
    auto get = [&](int x, int y, int fallback) {
        return (x < 0 || y < 0 || x >= s.w || y >= s.h) ? fallback : s.at(x, y);
    };
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            int p = s.at(x, y);
            int a = get(x, y - 1, p), b = get(x + 1, y, p), c = get(x - 1, y, p), dn = get(x, y + 1, p);
            d.set(2 * x, 2 * y, (c == a && c != dn && a != b) ? a : p);
            d.set(2 * x + 1, 2 * y, (a == b && a != c && b != dn) ? b : p);
            d.set(2 * x, 2 * y + 1, (dn == c && dn != b && c != a) ? c : p);
            d.set(2 * x + 1, 2 * y + 1, (b == dn && b != a && dn != c) ? dn : p);
        }
    return d;
}

void Paste(Picture &dst, const Picture &src, int x0, int y0)
{
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            dst.set(x0 + x, y0 + y, src.at(x, y));
}

// Sets every pixel that a shape covers at least half (8 x 8 samples); the
// shape is tested in pixel units with (0, 0) the top-left corner.
void Fill(Picture &p, const std::function<bool(double, double)> &inside, int value)
{
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            int hits = 0;
            for (int sy = 0; sy < 8; sy++)
                for (int sx = 0; sx < 8; sx++)
                    hits += inside(x + (sx + 0.5) / 8.0, y + (sy + 0.5) / 8.0);
            if (hits >= 32)
                p.set(x, y, value);
        }
}

double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

bool InTriangle(double x, double y, const double (&v)[6])
{
    auto side = [&](int i, int j) {
        return (v[2 * j] - v[2 * i]) * (y - v[2 * i + 1]) - (v[2 * j + 1] - v[2 * i + 1]) * (x - v[2 * i]);
    };
    double a = side(0, 1), b = side(1, 2), c = side(2, 0);
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Resume: a play triangle in a ring.
Picture IconResume(int s)
{
    Picture p(s, s);
    const double c = s / 2.0, t = s / 10.0, r = s * 0.47;
    Fill(p, [&](double x, double y) {
        double d = std::hypot(x - c, y - c);
        return d <= r && d >= r - t;
    }, WHITE);
    const double tri[6] = {s * 0.39, s * 0.27, s * 0.39, s * 0.73, s * 0.75, s * 0.5};
    Fill(p, [&](double x, double y) { return InTriangle(x, y, tri); }, WHITE);
    return p;
}

// Quit: the power symbol, a ring open at the top crossed by a bar.
Picture IconQuit(int s)
{
    Picture p(s, s);
    const double cx = s / 2.0, cy = s * 0.54, t = s / 10.0, r = s * 0.4;
    Fill(p, [&](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        double angle = std::atan2(x - cx, cy - y); // 0 straight up
        return d <= r && d >= r - t && std::fabs(angle) > 0.72;
    }, WHITE);
    Fill(p, [&](double x, double y) { return SegmentDistance(x, y, cx, s * 0.1, cx, s * 0.5) <= t / 2; }, WHITE);
    return p;
}

// Hide: an open eye, struck through.
Picture IconHide(int s)
{
    Picture p(s, s);
    const double cx = s / 2.0, cy = s / 2.0, t = s / 10.0;
    const double a = s * 0.47, b = s * 0.30; // half width and half height of the eye
    const double R = (a * a + b * b) / (2 * b), off = R - b;
    auto inEye = [&](double x, double y, double shrink) {
        return std::hypot(x - cx, y - (cy + off)) <= R - shrink && std::hypot(x - cx, y - (cy - off)) <= R - shrink;
    };
    Fill(p, [&](double x, double y) { return inEye(x, y, 0) && !inEye(x, y, t); }, WHITE);
    Fill(p, [&](double x, double y) { return std::hypot(x - cx, y - cy) <= s * 0.17; }, WHITE);
    // The stroke, parted from the eye by a dark line of one pixel.
    const double x0 = s * 0.14, y0 = s * 0.86, x1 = s * 0.86, y1 = s * 0.14;
    Fill(p, [&](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= t / 2 + 1.0; }, DARK);
    Fill(p, [&](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= t / 2; }, WHITE);
    return p;
}

Picture Text(const std::string &text)
{
    int w = 0;
    for (char ch : text)
        w += g_font.at(ch).w + 1;
    Picture p(w - 1, 7);
    int x = 0;
    for (char ch : text) {
        Paste(p, g_font.at(ch), x, 0);
        x += g_font.at(ch).w + 1;
    }
    return p;
}

Picture LabelSmall(const std::string &text)
{
    Picture p(32, 12);
    Picture t = Text(text);
    Paste(p, t, (32 - t.w) / 2, 3);
    return p;
}

// The TV volume box: the panel box's design at 64 x 30.
Picture VolumeBoxBig(bool muted)
{
    Picture p(64, 30);
    // Rounded corners, except the bottom right where the level number hangs.
    const int corners[][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {63, 0}, {62, 0}, {61, 0}, {63, 1}, {63, 2},
                              {0, 29}, {1, 29}, {2, 29}, {0, 28}, {0, 27}};
    for (const auto &c : corners)
        p.set(c[0], c[1], CLEAR);
    p.set(1, 1, CLEAR), p.set(62, 1, CLEAR), p.set(1, 28, CLEAR);

    // Speaker: a square body and a flared cone.
    Fill(p, [](double x, double y) { return x >= 5 && x <= 11 && y >= 7 && y <= 13; }, WHITE);
    const double coneA[6] = {10, 7, 16, 2, 16, 18};
    const double coneB[6] = {10, 7, 16, 18, 10, 13};
    Fill(p, [&](double x, double y) {
        return (InTriangle(x, y, coneA) || InTriangle(x, y, coneB)) && x <= 16 && y >= 2 && y <= 18;
    }, WHITE);
    if (muted) {
        Fill(p, [](double x, double y) {
            return SegmentDistance(x, y, 20, 6, 27, 14) <= 1.0 || SegmentDistance(x, y, 20, 14, 27, 6) <= 1.0;
        }, WHITE);
    } else {
        for (double r : {5.5, 10.0})
            Fill(p, [&](double x, double y) {
                double d = std::hypot(x - 15, y - 10);
                return d >= r && d <= r + 1.6 && std::fabs(std::atan2(y - 10, x - 15)) < 0.85;
            }, WHITE);
    }
    Picture vol = Scale2x(Text("VOL"));
    Paste(p, vol, 60 - vol.w, 3);
    // Level bar in its frame.
    for (int x = 3; x <= 60; x++)
        p.set(x, 19, WHITE), p.set(x, 25, WHITE);
    for (int y = 19; y <= 25; y++)
        p.set(3, y, WHITE), p.set(60, y, WHITE);
    if (!muted)
        for (int y = 20; y <= 24; y++)
            for (int x = 4; x <= 59; x++)
                p.set(x, y, WHITE);
    return p;
}

std::vector<unsigned char> Pack(const Picture &p)
{
    const int rowBytes = (2 * p.w + 7) / 8;
    std::vector<unsigned char> out(rowBytes * p.h, 0);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            out[y * rowBytes + x / 4] |= (unsigned char)(p.at(x, y) << ((x % 4) * 2));
    return out;
}

struct Output {
    std::string name;
    Picture pic;
    size_t slot; // bytes reserved (0 = exactly the packed size)
};

bool WritePreview(const char *path, const std::vector<Output> &all)
{
    // Pictures laid out left to right in rows of at most 900 pixels.
    const int zoom = 4, pad = 6, maxWidth = 900;
    std::vector<std::pair<int, int>> at;
    int x = pad, y = pad, rowHeight = 0, width = 0;
    for (const Output &o : all) {
        int w = o.pic.w * zoom, h = o.pic.h * zoom;
        if (x + w + pad > maxWidth && x > pad) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        at.push_back({x, y});
        x += w + pad;
        rowHeight = std::max(rowHeight, h);
        width = std::max(width, x);
    }
    const int height = y + rowHeight + pad;
    std::vector<unsigned char> rgb(width * height * 3, 90);
    for (size_t i = 0; i < all.size(); i++) {
        const Picture &pic = all[i].pic;
        for (int py = 0; py < pic.h * zoom; py++)
            for (int px = 0; px < pic.w * zoom; px++) {
                unsigned char *d = &rgb[((at[i].second + py) * width + at[i].first + px) * 3];
                int v = pic.at(px / zoom, py / zoom);
                bool check = ((px / 2) + (py / 2)) & 1;
                const unsigned char colour[4][3] = {
                    {30, 30, 40}, {250, 250, 250}, {check ? (unsigned char)120 : (unsigned char)160, 100, 160},
                    {230, 40, 40}};
                d[0] = colour[v][0], d[1] = colour[v][1], d[2] = colour[v][2];
            }
    }
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return Fail(std::string("cannot write ") + path);
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: gen_menu menu_bitmaps.txt out.cpp [preview.ppm]\n");
        return 2;
    }
    if (!ReadDrawings(argv[1]))
        return 1;

    std::vector<Output> all;
    auto drawn = [&](const std::string &name, int w, int h, size_t slot = 0) {
        auto it = g_drawn.find(name);
        if (it == g_drawn.end() || it->second.w != w || it->second.h != h) {
            Fail(name + " is missing or not " + std::to_string(w) + " x " + std::to_string(h));
            return false;
        }
        all.push_back({name, it->second, slot});
        return true;
    };
    bool ok = drawn("BMP_VOLUMEBKG_SMALL", 32, 19) && drawn("BMP_VOLUMEBKG_MUTED_SMALL", 32, 19);
    all.push_back({"BMP_VOLUMEBKG_BIG", VolumeBoxBig(false), 0});
    all.push_back({"BMP_VOLUMEBKG_MUTED_BIG", VolumeBoxBig(true), 0});
    for (int d = 1; d <= 10; d++)
        ok = ok && drawn("BMP_VOLUME_NUMBER_" + std::to_string(d), 11, 13, 64);
    if (!ok)
        return 1;

    // Pictures numbered 1 resume, 2 quit, 3 hide.
    const std::string labels[3] = {"RESUME", "QUIT", "HIDE"};
    Picture (*const icons[3])(int) = {IconResume, IconQuit, IconHide};
    for (int i = 0; i < 3; i++)
        all.push_back({"BMP_TINYMENU_ICON_SMALL_" + std::to_string(i + 1), icons[i](20), 0});
    for (int i = 0; i < 3; i++)
        all.push_back({"BMP_TINYMENU_ICON_BIG_" + std::to_string(i + 1), icons[i](40), 0});
    for (int i = 0; i < 3; i++)
        all.push_back({"BMP_TINYMENU_LABEL_SMALL_" + std::to_string(i + 1), LabelSmall(labels[i]), 0});
    for (int i = 0; i < 3; i++)
        all.push_back({"BMP_TINYMENU_LABEL_BIG_" + std::to_string(i + 1), Scale2x(LabelSmall(labels[i])), 0});
    for (int i = 1; i <= 4; i++)
        if (!drawn("BMP_TINYMENU_ARROWS_SMALL_" + std::to_string(i), 6, 20))
            return 1;
    for (int i = 1; i <= 4; i++)
        all.push_back({"BMP_TINYMENU_ARROWS_BIG_" + std::to_string(i),
                       Scale2x(g_drawn["BMP_TINYMENU_ARROWS_SMALL_" + std::to_string(i)]), 0});

    std::ostringstream src;
    src << "// Generated by gen_menu from " << argv[1] << ": the overlay menu's pictures in the\n"
        << "// cursor's 2-bit format (leftmost pixel in the low bits).\n";
    for (const Output &o : all) {
        std::vector<unsigned char> bytes = Pack(o.pic);
        size_t size = o.slot ? o.slot : bytes.size();
        bytes.resize(size, 0);
        src << "// " << o.pic.w << " x " << o.pic.h << "\n";
        src << "extern \"C\" const unsigned char " << o.name << "[" << size << "] = {";
        for (size_t i = 0; i < bytes.size(); i++)
            src << (i % 24 ? "" : "\n    ") << (int)bytes[i] << ",";
        src << "\n};\n";
    }
    std::ofstream out(argv[2]);
    out << src.str();
    if (!out)
        return Fail(std::string("cannot write ") + argv[2]), 1;
    if (argc == 4 && !WritePreview(argv[3], all))
        return 1;
    return 0;
}
