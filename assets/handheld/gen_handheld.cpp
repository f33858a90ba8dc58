// Draws the picture of the handheld that frames the emulated panel in the
// desktop window, and the 32x32 window icon.
//
//   gen_handheld OUTPUT_DIR [--debug]
//
// Writes OUTPUT_DIR/gp2x_w32.bgr (660x380, 3 bytes per pixel in blue, green,
// red order, rows top to bottom, no header) and OUTPUT_DIR/demoicon.cpp
// (DEMOICON: 32x32 words 0xAARRGGBB).  With --debug it also writes PPM
// previews beside them: the picture, the picture with the clickable zones
// outlined, the picture with every zone darkened as under the mouse, the
// picture with a test image in the screen opening, and the icon enlarged over
// a checkerboard.
//
// Everything is drawn from signed distance shapes: the distance to a shape's
// edge gives its anti-aliased coverage, and a bevel profile over that
// distance gives the surface normal for the lighting.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int W = 660, H = 380;

// Screen opening (inclusive pixel ranges), filled by the emulated panel.
constexpr int SCR_X0 = 169, SCR_X1 = 488, SCR_Y0 = 45, SCR_Y1 = 284;

// The clickable zones of the window (mouse ranges, inclusive); every control
// is placed from its zone so that it sits inside it.
struct Zone {
    int x0, x1, y0, y1;  // mouse ranges
    int hx0, hx1, hy0, hy1;  // highlight rectangle, second values excluded
    const char *name;
};
const Zone ZONES[] = {
    {39, 69, 224, 243, 38, 80, 223, 244, "VOL-"},
    {70, 90, 224, 243, 38, 122, 223, 244, "MUTE"},
    {91, 121, 224, 243, 80, 122, 223, 244, "VOL+"},
    {540, 585, 198, 251, 539, 586, 197, 252, "SELECT"},
    {589, 634, 198, 251, 588, 635, 197, 252, "START"},
    {64, 95, 82, 106, 63, 96, 81, 107, "UP"},
    {64, 95, 149, 173, 63, 96, 148, 174, "DOWN"},
    {34, 58, 111, 143, 33, 59, 110, 144, "LEFT"},
    {102, 126, 111, 143, 101, 127, 110, 144, "RIGHT"},
    {4, 116, 2, 27, 3, 117, 1, 28, "L"},
    {542, 654, 2, 27, 541, 655, 1, 28, "R"},
    {3, 15, 191, 237, 2, 16, 190, 238, "EXIT"},
    {567, 597, 78, 108, 566, 598, 77, 109, "Y"},
    {567, 597, 146, 176, 566, 598, 145, 177, "X"},
    {532, 562, 112, 142, 531, 563, 111, 143, "A"},
    {603, 633, 112, 142, 602, 634, 111, 143, "B"},
};
enum { Z_VOLDN, Z_MUTE, Z_VOLUP, Z_SELECT, Z_START, Z_UP, Z_DOWN, Z_LEFT, Z_RIGHT, Z_L, Z_R, Z_EXIT, Z_Y, Z_X, Z_A, Z_B };

// Continuous coordinates: pixel x covers [x, x + 1).
float ZoneCX(const Zone &z) { return (z.x0 + z.x1 + 1) * 0.5f; }
float ZoneCY(const Zone &z) { return (z.y0 + z.y1 + 1) * 0.5f; }

// ---------------------------------------------------------------- maths

struct Col {
    float r, g, b;
};
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator*(Col a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Col Mix(Col a, Col b, float t) { return a * (1 - t) + b * t; }
Col Rgb(int hex) { return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f}; }

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float Smooth(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Vec3 {
    float x, y, z;
};
Vec3 Norm(Vec3 v)
{
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Light from the upper left, in front of the picture (y grows downwards).
const Vec3 LIGHT = Norm({-0.45f, -0.6f, 0.66f});
const Vec3 HALFWAY = Norm({LIGHT.x, LIGHT.y, LIGHT.z + 1});

// Deterministic noise in -1..1.
float Hash(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 32767.5f - 1;
}

// ---------------------------------------------------------------- shapes

using Sdf = std::function<float(float, float)>;

// Rounded box: centre, half sizes, corner radius.
float SdBox(float px, float py, float cx, float cy, float hx, float hy, float r)
{
    float qx = std::fabs(px - cx) - hx + r, qy = std::fabs(py - cy) - hy + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Rounded box given by its edges [x0, x1) x [y0, y1).
float SdRect(float px, float py, float x0, float y0, float x1, float y1, float r)
{
    return SdBox(px, py, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f, r);
}
float SdCircle(float px, float py, float cx, float cy, float r) { return std::hypot(px - cx, py - cy) - r; }
float SdSegment(float px, float py, float ax, float ay, float bx, float by, float r)
{
    float dx = bx - ax, dy = by - ay;
    float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - ax - t * dx, py - ay - t * dy) - r;
}
// Triangle with corners a, b, c (either winding).
float SdTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float vx[3] = {ax, bx, cx}, vy[3] = {ay, by, cy};
    float d = 1e9f, s = 0;
    float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    bool inside = true;
    for (int i = 0; i < 3; i++) {
        int j = (i + 1) % 3;
        float ex = vx[j] - vx[i], ey = vy[j] - vy[i];
        float wx = px - vx[i], wy = py - vy[i];
        float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        d = std::min(d, std::hypot(wx - t * ex, wy - t * ey));
        s = ex * wy - ey * wx;
        if ((area > 0 && s < 0) || (area < 0 && s > 0))
            inside = false;
    }
    return inside ? -d : d;
}
float SmoothMin(float a, float b, float k)
{
    float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return b * (1 - h) + a * h - k * h * (1 - h);
}

// ---------------------------------------------------------------- canvas

struct Canvas {
    int w, h;
    std::vector<Col> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, Col{0, 0, 0}) {}
    void Blend(int x, int y, Col c, float a)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
            return;
        Col &d = px[size_t(y) * w + x];
        d = Mix(d, c, std::min(a, 1.0f));
    }
};

struct Rect {
    int x0, y0, x1, y1;  // x1, y1 excluded
};
Rect Around(float x0, float y0, float x1, float y1, float margin = 2)
{
    return {int(std::floor(x0 - margin)), int(std::floor(y0 - margin)), int(std::ceil(x1 + margin)), int(std::ceil(y1 + margin))};
}

// Surface point handed to the shaders: position, signed distance (negative
// inside) and the outward unit gradient of the distance.
struct Frag {
    float x, y, d, gx, gy;
};
using Shader = std::function<Col(const Frag &)>;

// Fills a shape: the coverage of each pixel comes from the distance at its
// centre, the colour from the shader.
void Paint(Canvas &cv, Rect bb, const Sdf &f, const Shader &shade, float opacity = 1)
{
    bb.x0 = std::max(bb.x0, 0), bb.y0 = std::max(bb.y0, 0);
    bb.x1 = std::min(bb.x1, cv.w), bb.y1 = std::min(bb.y1, cv.h);
    for (int y = bb.y0; y < bb.y1; y++)
        for (int x = bb.x0; x < bb.x1; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = f(px, py);
            float cov = Clamp01(0.5f - d);
            if (cov <= 0)
                continue;
            const float e = 0.5f;
            float gx = f(px + e, py) - f(px - e, py), gy = f(px, py + e) - f(px, py - e);
            float l = std::sqrt(gx * gx + gy * gy);
            if (l > 1e-6f)
                gx /= l, gy /= l;
            else
                gx = gy = 0;
            cv.Blend(x, y, shade(Frag{px, py, d, gx, gy}), cov * opacity);
        }
}

// Soft shadow of a shape, moved by (dx, dy) and blurred over `blur` pixels.
void Shadow(Canvas &cv, Rect bb, const Sdf &f, float dx, float dy, float blur, float opacity, Col tint = {0, 0, 0})
{
    bb.x0 = std::max(bb.x0, 0), bb.y0 = std::max(bb.y0, 0);
    bb.x1 = std::min(bb.x1, cv.w), bb.y1 = std::min(bb.y1, cv.h);
    for (int y = bb.y0; y < bb.y1; y++)
        for (int x = bb.x0; x < bb.x1; x++) {
            float d = f(x + 0.5f - dx, y + 0.5f - dy);
            float a = opacity * (1 - Smooth(-blur * 0.5f, blur, d));
            cv.Blend(x, y, tint, a);
        }
}

// Lighting of a surface that rises (or sinks, for a recess) over `bevel`
// pixels from its edge by `height` pixels.  Flat parts keep the base colour.
struct Finish {
    float bevel, height, spec, shine;
    bool sunken;
};
Col Lit(Col base, const Frag &f, const Finish &m)
{
    float t = Clamp01(-f.d / m.bevel);
    float slope = 2 * (1 - t) * m.height / m.bevel;
    if (m.sunken)
        slope = -slope;
    Vec3 n = Norm({slope * f.gx, slope * f.gy, 1});
    float diff = (0.3f + 0.7f * std::max(Dot(n, LIGHT), 0.0f)) / (0.3f + 0.7f * LIGHT.z);
    float sp = std::pow(std::max(Dot(n, HALFWAY), 0.0f), m.shine) - std::pow(HALFWAY.z, m.shine);
    sp = std::max(sp, 0.0f) * m.spec;
    return base * diff + Col{sp, sp, sp};
}

// ---------------------------------------------------------------- font

// A 5x7 font drawn for this picture; '#' = ink.  Glyphs are proportional:
// empty columns at the sides are dropped.
struct Glyph {
    char c;
    const char *rows[7];
};
const Glyph FONT[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###..", ".#...", ".#...", ".#...", ".#...", ".#...", "###.."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {".#...", "##...", ".#...", ".#...", ".#...", ".#...", "###.."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'-', {".....", ".....", ".....", "###..", ".....", ".....", "....."}},
    {'+', {".....", ".#...", ".#...", "###..", ".#...", ".#...", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "#...."}},
};

const Glyph *FindGlyph(char c)
{
    for (const Glyph &g : FONT)
        if (g.c == c)
            return &g;
    return nullptr;
}
// Columns [first, last] holding ink.
void GlyphColumns(const Glyph &g, int &first, int &last)
{
    first = 5, last = -1;
    for (const char *row : g.rows)
        for (int i = 0; i < 5; i++)
            if (row[i] == '#')
                first = std::min(first, i), last = std::max(last, i);
}

struct Ink {
    float x, y;
};
// Text laid out as square dots of size `scale`; `spacing` extra dots between
// letters.  Returns the dot centres and the text width.
std::vector<Ink> Layout(const char *text, float scale, float spacing, float &width)
{
    std::vector<Ink> dots;
    float pen = 0;
    for (const char *p = text; *p; p++) {
        const Glyph *g = FindGlyph(*p);
        if (!g) {
            pen += 3 * scale;
            continue;
        }
        int first, last;
        GlyphColumns(*g, first, last);
        for (int r = 0; r < 7; r++)
            for (int c = first; c <= last; c++)
                if (g->rows[r][c] == '#')
                    dots.push_back({pen + (c - first + 0.5f) * scale, (r + 0.5f) * scale});
        pen += (last - first + 1 + spacing) * scale;
    }
    width = std::max(0.0f, pen - spacing * scale);
    return dots;
}

struct Text {
    std::vector<Ink> dots;
    float x0, y0, x1, y1, half, round;
    float Distance(float px, float py) const
    {
        float d = 1e9f;
        if (px < x0 - 4 || px > x1 + 4 || py < y0 - 4 || py > y1 + 4)
            return std::max({x0 - px, px - x1, y0 - py, py - y1});
        for (const Ink &o : dots)
            d = std::min(d, SdBox(px, py, o.x, o.y, half, half, round));
        return d;
    }
};
// Text centred on (cx, cy).
Text MakeText(const char *s, float cx, float cy, float scale, float spacing = 1)
{
    float w;
    std::vector<Ink> dots = Layout(s, scale, spacing, w);
    float ox = std::round(cx - w * 0.5f), oy = std::round(cy - 3.5f * scale);
    for (Ink &d : dots)
        d.x += ox, d.y += oy;
    return Text{dots, ox, oy, ox + w, oy + 7 * scale, scale * 0.5f, std::min(scale * 0.25f, 0.6f)};
}

// Text running upwards (turned a quarter left), centred on (cx, cy).
Text MakeTextUp(const char *s, float cx, float cy, float scale, float spacing = 1)
{
    float w;
    std::vector<Ink> dots = Layout(s, scale, spacing, w);
    float ox = std::round(cx - 3.5f * scale), oy = std::round(cy - w * 0.5f);
    for (Ink &d : dots)
        d = Ink{ox + d.y, oy + (w - d.x)};
    return Text{dots, ox, oy, ox + 7 * scale, oy + w, scale * 0.5f, std::min(scale * 0.25f, 0.6f)};
}

// Printed or moulded lettering: ink colour, with an optional light or dark
// edge one pixel below (engraved look on metal, embossed on plastic).
void DrawText(Canvas &cv, const Text &t, Col ink, float opacity, Col edge, float edgeOpacity)
{
    Rect bb = Around(t.x0, t.y0, t.x1, t.y1 + 1.5f);
    if (edgeOpacity > 0)
        Paint(cv, bb, [&](float x, float y) { return t.Distance(x, y - 1); }, [&](const Frag &) { return edge; }, edgeOpacity);
    Paint(cv, bb, [&](float x, float y) { return t.Distance(x, y); }, [&](const Frag &) { return ink; }, opacity);
}

// ---------------------------------------------------------------- the handheld

// Outline of the console: two hand grips joined by a slimmer middle part.
float BodySdf(float x, float y)
{
    // One rounded slab with a gentle waist cut into the lower edge between
    // the grips.
    float slab = SdRect(x, y, 2, 14, 658, 374, 62);
    float waist = SdRect(x, y, 200, 356, 460, 420, 30);
    return -SmoothMin(-slab, waist, 28);
}

const Col METAL_TOP = Rgb(0xB9BEC6), METAL_BOTTOM = Rgb(0x7D838D);
const Col PLASTIC = Rgb(0x2A2D33);

Col BodyColour(float x, float y)
{
    float t = Clamp01((y - 14) / 360.0f);
    Col c = Mix(METAL_TOP, METAL_BOTTOM, t * t * 0.6f + t * 0.4f);
    // Soft sheen across the grips and a fine horizontal brushing.
    float sheen = std::exp(-std::pow((x - 330) / 260.0f, 2.0f)) * 0.04f;
    int ix = int(x), iy = int(y);
    float brush = Hash(ix / 7, iy) * 0.012f + Hash(ix, iy) * 0.008f;
    return c + Col{sheen + brush, sheen + brush, sheen + brush * 1.1f};
}

void DrawBackdrop(Canvas &cv)
{
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float t = y / float(H);
            Col c = Mix(Rgb(0x24272D), Rgb(0x121418), t);
            float r = std::hypot((x - W * 0.5f) / W, (y - H * 0.45f) / H);
            c = c * (1.05f - 0.5f * r) + Col{1, 1, 1} * (Hash(x, y) * 0.004f);
            cv.px[size_t(y) * W + x] = c;
        }
}

void DrawBody(Canvas &cv)
{
    Rect all{0, 0, W, H};
    Shadow(cv, all, BodySdf, 0, 5, 10, 0.65f);
    Paint(cv, all, BodySdf, [](const Frag &f) {
        Col c = Lit(BodyColour(f.x, f.y), f, {9, 5, 0.35f, 30, false});
        // A dark rim right at the silhouette separates the shell from the backdrop.
        return c * (0.55f + 0.45f * Smooth(0, 1.6f, -f.d));
    });
    // Parting line of the two shell halves, a little inside the outline.
    auto seam = [](float x, float y) { return std::fabs(BodySdf(x, y) + 13) - 0.55f; };
    Paint(cv, all, [&](float x, float y) { return seam(x, y - 1); }, [](const Frag &) { return Rgb(0xE6E9EE); }, 0.45f);
    Paint(cv, all, seam, [](const Frag &) { return Rgb(0x3E434B); }, 0.55f);
}

// A recess in the shell around a control: darker metal that sinks inwards.
void DrawWell(Canvas &cv, Rect bb, const Sdf &f, float depth = 3, float darken = 0.82f)
{
    Paint(cv, bb, f, [&](const Frag &fr) {
        Col c = BodyColour(fr.x, fr.y) * darken;
        // The upper-left wall falls into shadow, the lower-right catches light.
        c = Lit(c, fr, {4, depth, 0.25f, 20, true});
        return c;
    });
    // Contact shadow along the inner upper edge.
    Paint(cv, bb, f, [&](const Frag &fr) {
        float a = Clamp01(1 + fr.d / 3.5f) * Clamp01(-(fr.gx * 0.6f + fr.gy * 0.8f));
        return Col{0, 0, 0} * a;
    }, 0.35f);
}

// Plastic control: drop shadow, bevelled body.
void DrawKey(Canvas &cv, Rect bb, const Sdf &f, Col base, const Finish &m, float lift = 2)
{
    Shadow(cv, bb, f, lift * 0.4f, lift, lift + 1.5f, 0.55f);
    Paint(cv, bb, f, [&](const Frag &fr) {
        // A touch of vertical gradient makes the top face read as convex.
        float t = Clamp01((fr.y - bb.y0) / float(bb.y1 - bb.y0));
        return Lit(base * (1.08f - 0.16f * t), fr, m);
    });
}

void DrawShoulders(Canvas &cv)
{
    for (int side = 0; side < 2; side++) {
        const Zone &z = ZONES[side ? Z_R : Z_L];
        float dir = side ? 1.0f : -1.0f;  // towards the outer end
        // A pad capping the upper corner of the shell: its top runs parallel
        // to the outline, its lower edge lies on the front face.
        float x0 = z.x0 + (side ? 1.0f : 22.0f), x1 = z.x1 + (side ? -21.0f : 0.0f);
        auto pad = [=](float x, float y) {
            float cap = BodySdf(x, y) - 10;
            float clip = SdRect(x, y, x0, z.y0 + 1.0f, x1, z.y1 + 0.5f, 7);
            return -SmoothMin(-cap, -clip, 5);
        };
        Rect bb = Around(z.x0, z.y0, z.x1 + 1, z.y1 + 1, 6);
        DrawKey(cv, bb, pad, Rgb(0x34373E), {5, 4, 0.55f, 40, false}, 2);
        // Grip ridges towards the outer end, and the letter.
        float cx = (x0 + x1) * 0.5f;
        for (int i = 0; i < 3; i++) {
            float rx = cx + dir * (18 + i * 6);
            auto ridge = [=](float x, float y) { return std::max(SdSegment(x, y, rx, 6, rx, 24, 1.1f), pad(x, y) + 3.5f); };
            Rect rb = Around(rx - 2, 4, rx + 2, 26);
            Paint(cv, rb, [=](float x, float y) { return ridge(x - 0.8f, y - 0.8f); }, [](const Frag &) { return Rgb(0x5A5E65); }, 0.9f);
            Paint(cv, rb, ridge, [](const Frag &) { return Rgb(0x1B1D21); }, 0.9f);
        }
        Text t = MakeText(side ? "R" : "L", cx - dir * 8, 15.5f, 1.4f);
        DrawText(cv, t, Rgb(0xC9CDD3), 0.95f, Rgb(0x101114), 0.8f);
    }
}

void DrawDPad(Canvas &cv)
{
    const Zone &up = ZONES[Z_UP], &down = ZONES[Z_DOWN], &left = ZONES[Z_LEFT], &right = ZONES[Z_RIGHT];
    // Arms inset by one pixel from the zones they answer to.
    float vx0 = up.x0 + 1.5f, vx1 = up.x1 - 0.5f, vy0 = up.y0 + 1.5f, vy1 = down.y1 - 0.5f;
    float hx0 = left.x0 + 1.5f, hx1 = right.x1 - 0.5f, hy0 = left.y0 + 2.0f, hy1 = left.y1 - 1.0f;
    float cx = (vx0 + vx1) * 0.5f, cy = (hy0 + hy1) * 0.5f;

    auto well = [=](float x, float y) { return SdCircle(x, y, cx, cy, 55); };
    DrawWell(cv, Around(cx - 56, cy - 56, cx + 56, cy + 56), well, 3.5f, 0.8f);

    auto cross = [=](float x, float y) {
        return std::min(SdRect(x, y, vx0, vy0, vx1, vy1, 5), SdRect(x, y, hx0, hy0, hx1, hy1, 5));
    };
    Rect bb = Around(hx0, vy0, hx1, vy1, 7);
    DrawKey(cv, bb, cross, PLASTIC, {6, 4, 0.5f, 36, false}, 3);

    // Shallow pivot dish in the middle and moulded arrows on the arms.
    auto dish = [=](float x, float y) { return SdCircle(x, y, cx, cy, 8); };
    Paint(cv, Around(cx - 9, cy - 9, cx + 9, cy + 9), dish, [](const Frag &f) { return Lit(PLASTIC * 0.85f, f, {8, 2.5f, 0.3f, 30, true}); });
    const float a = 5.5f, b = 4.0f;
    const float arrows[4][6] = {
        {cx, vy0 + 5, cx - a, vy0 + 5 + b * 1.6f, cx + a, vy0 + 5 + b * 1.6f},
        {cx, vy1 - 5, cx - a, vy1 - 5 - b * 1.6f, cx + a, vy1 - 5 - b * 1.6f},
        {hx0 + 5, cy, hx0 + 5 + b * 1.6f, cy - a, hx0 + 5 + b * 1.6f, cy + a},
        {hx1 - 5, cy, hx1 - 5 - b * 1.6f, cy - a, hx1 - 5 - b * 1.6f, cy + a},
    };
    for (const auto &t : arrows) {
        auto tri = [&t](float x, float y) { return SdTriangle(x, y, t[0], t[1], t[2], t[3], t[4], t[5]) + 0.3f; };
        Rect tb = Around(std::min({t[0], t[2], t[4]}), std::min({t[1], t[3], t[5]}), std::max({t[0], t[2], t[4]}), std::max({t[1], t[3], t[5]}), 3);
        Paint(cv, tb, [&](float x, float y) { return tri(x, y + 1); }, [](const Frag &) { return Rgb(0x0C0D10); }, 0.8f);
        Paint(cv, tb, tri, [](const Frag &) { return Rgb(0x80858E); }, 0.95f);
    }
}

void DrawFaceButtons(Canvas &cv)
{
    const Zone &y = ZONES[Z_Y], &x = ZONES[Z_X], &a = ZONES[Z_A], &b = ZONES[Z_B];
    float cx = (ZoneCX(a) + ZoneCX(b)) * 0.5f, cy = (ZoneCY(y) + ZoneCY(x)) * 0.5f;
    auto well = [=](float px, float py) { return SdCircle(px, py, cx, cy, 57); };
    DrawWell(cv, Around(cx - 58, cy - 58, cx + 58, cy + 58), well, 3.5f, 0.8f);

    struct Button {
        const Zone *z;
        const char *label;
        int tint;
    };
    // Each letter carries a colour of its own on the same dark caps.
    const Button buttons[] = {{&y, "Y", 0x7FD68A}, {&x, "X", 0x7FB2F0}, {&a, "A", 0xF08C7F}, {&b, "B", 0xF2D47A}};
    for (const Button &bt : buttons) {
        float bx = ZoneCX(*bt.z), by = ZoneCY(*bt.z);
        float r = (bt.z->x1 - bt.z->x0 + 1) * 0.5f - 1.5f;
        auto ring = [=](float px, float py) { return SdCircle(px, py, bx, by, r + 1.5f); };
        Paint(cv, Around(bx - r - 3, by - r - 3, bx + r + 3, by + r + 3), ring, [](const Frag &f) { return Lit(Rgb(0x3A3E45), f, {2, 1.5f, 0.2f, 20, true}); });
        auto cap = [=](float px, float py) { return SdCircle(px, py, bx, by, r); };
        Rect bb = Around(bx - r, by - r, bx + r, by + r, 4);
        DrawKey(cv, bb, cap, PLASTIC, {r, r * 0.5f, 0.45f, 14, false}, 2);
        // Soft gloss on the upper half of the cap.
        auto gloss = [=](float px, float py) {
            float ex = (px - bx + 0.15f * r) / (0.62f * r), ey = (py - by + 0.45f * r) / (0.34f * r);
            return (std::sqrt(ex * ex + ey * ey) - 1) * 0.34f * r;
        };
        Shadow(cv, bb, [=](float px, float py) { return std::max(gloss(px, py), cap(px, py) + 1.5f); }, 0, 0, 2.0f, 0.5f, Col{1, 1, 1});
        Text t = MakeText(bt.label, bx, by, 2.0f);
        Col tint = Rgb(bt.tint);
        DrawText(cv, t, tint, 0.95f, Rgb(0x0D0E10), 0.7f);
    }
}

void DrawSelectStart(Canvas &cv)
{
    for (int k = 0; k < 2; k++) {
        const Zone &z = ZONES[k ? Z_START : Z_SELECT];
        float cx = ZoneCX(z), cy = ZoneCY(z) - 3;
        auto slot = [=](float x, float y) { return SdBox(x, y, cx, cy, 18, 7.5f, 7.5f); };
        DrawWell(cv, Around(cx - 19, cy - 9, cx + 19, cy + 9), slot, 2.5f, 0.72f);
        auto key = [=](float x, float y) { return SdBox(x, y, cx, cy - 0.5f, 15.5f, 5.0f, 5.0f); };
        DrawKey(cv, Around(cx - 17, cy - 7, cx + 17, cy + 8, 3), key, PLASTIC, {4, 2.5f, 0.6f, 36, false}, 1.5f);
        Text t = MakeText(k ? "START" : "SELECT", cx, cy + 18, 1.0f);
        DrawText(cv, t, Rgb(0x33373E), 0.95f, Rgb(0xE8EBF0), 0.5f);
    }
}

void DrawVolume(Canvas &cv)
{
    const Zone &dn = ZONES[Z_VOLDN], &mute = ZONES[Z_MUTE], &upz = ZONES[Z_VOLUP];
    float y0 = dn.y0 + 1.5f, y1 = dn.y1 + 0.5f, cy = (y0 + y1) * 0.5f;
    auto slot = [=](float x, float y) { return SdRect(x, y, dn.x0 + 1.0f, y0 - 0.5f, upz.x1 + 0.0f, y1 + 0.5f, 9); };
    DrawWell(cv, Around(dn.x0, y0 - 2, upz.x1 + 1, y1 + 2), slot, 2.5f, 0.72f);

    // Two rocker halves and a small mute nub between them.
    auto keyDn = [=](float x, float y) { return SdRect(x, y, dn.x0 + 3.0f, y0 + 1.5f, dn.x1 + 0.0f, y1 - 1.5f, 6.5f); };
    auto keyUp = [=](float x, float y) { return SdRect(x, y, upz.x0 + 1.0f, y0 + 1.5f, upz.x1 - 2.0f, y1 - 1.5f, 6.5f); };
    float mx = ZoneCX(mute);
    auto nub = [=](float x, float y) { return SdCircle(x, y, mx, cy, 5.5f); };
    Finish keyFinish{4, 2.5f, 0.6f, 36, false};
    DrawKey(cv, Around(dn.x0, y0, dn.x1 + 1, y1, 3), keyDn, PLASTIC, keyFinish, 1.5f);
    DrawKey(cv, Around(upz.x0, y0, upz.x1 + 1, y1, 3), keyUp, PLASTIC, keyFinish, 1.5f);
    DrawKey(cv, Around(mx - 6, cy - 6, mx + 6, cy + 6, 3), nub, Rgb(0x45484F), {5.5f, 3, 0.7f, 40, false}, 1.2f);

    // Minus and plus moulded into the rocker halves.
    float mxn = ZoneCX(dn) + 1.5f, mxp = ZoneCX(upz) - 1.5f;
    auto signs = [=](float x, float y) {
        float minus = SdSegment(x, y, mxn - 3.5f, cy, mxn + 3.5f, cy, 0.85f);
        float plusH = SdSegment(x, y, mxp - 3.5f, cy, mxp + 3.5f, cy, 0.85f);
        float plusV = SdSegment(x, y, mxp, cy - 3.5f, mxp, cy + 3.5f, 0.85f);
        return std::min({minus, plusH, plusV});
    };
    Rect sb = Around(dn.x0, cy - 6, upz.x1, cy + 6);
    Paint(cv, sb, [&](float x, float y) { return signs(x, y - 1); }, [](const Frag &) { return Rgb(0x0E0F12); }, 0.7f);
    Paint(cv, sb, signs, [](const Frag &) { return Rgb(0xB8BDC5); }, 0.95f);
    DrawText(cv, MakeText("VOL", mx, dn.y0 - 11, 1.0f), Rgb(0x33373E), 0.95f, Rgb(0xE8EBF0), 0.5f);
}

void DrawExit(Canvas &cv)
{
    const Zone &z = ZONES[Z_EXIT];
    float cx = ZoneCX(z) + 0.5f, y0 = z.y0 + 3.0f, y1 = z.y1 - 2.0f;
    auto slot = [=](float x, float y) { return SdRect(x, y, cx - 6, y0 - 1, cx + 6, y1 + 1, 6); };
    DrawWell(cv, Around(cx - 7, y0 - 2, cx + 7, y1 + 2), slot, 2.5f, 0.7f);
    auto key = [=](float x, float y) { return SdRect(x, y, cx - 4.5f, y0 + 1, cx + 4.5f, y1 - 1, 4.5f); };
    DrawKey(cv, Around(cx - 6, y0, cx + 6, y1, 3), key, Rgb(0x8A2F2B), {4, 2.5f, 0.7f, 40, false}, 1.2f);
    // Grip ridges across the middle of the key.
    float py = (y0 + y1) * 0.5f;
    for (int i = -1; i <= 1; i++) {
        float ry = py + i * 4.0f;
        auto ridge = [=](float x, float y) { return SdSegment(x, y, cx - 2.2f, ry, cx + 2.2f, ry, 0.7f); };
        Rect rb = Around(cx - 4, ry - 3, cx + 4, ry + 3);
        Paint(cv, rb, [&](float x, float y) { return ridge(x, y - 1); }, [](const Frag &) { return Rgb(0xD9857C); }, 0.8f);
        Paint(cv, rb, ridge, [](const Frag &) { return Rgb(0x4A1412); }, 0.85f);
    }
    Text t = MakeTextUp("EXIT", cx + 12, py, 1.0f);
    DrawText(cv, t, Rgb(0x33373E), 0.95f, Rgb(0xE8EBF0), 0.5f);
}

// Round speaker grille: holes on a hexagonal grid.
void DrawSpeaker(Canvas &cv, float cx, float cy, float radius)
{
    const float step = 6.0f;
    for (int j = -8; j <= 8; j++)
        for (int i = -8; i <= 8; i++) {
            float hx = cx + (i + (j & 1) * 0.5f) * step, hy = cy + j * step * 0.866f;
            if (std::hypot(hx - cx, hy - cy) > radius)
                continue;
            auto hole = [=](float x, float y) { return SdCircle(x, y, hx, hy, 1.9f); };
            Rect bb = Around(hx - 3, hy - 3, hx + 3, hy + 3);
            Paint(cv, bb, [=](float x, float y) { return hole(x, y - 0.9f); }, [](const Frag &) { return Rgb(0xE2E5EA); }, 0.45f);
            Paint(cv, bb, hole, [](const Frag &f) { return Mix(Rgb(0x0B0C0E), Rgb(0x30343A), Clamp01(f.gy * 0.5f + 0.5f) * Clamp01(1 + f.d)); });
        }
}

void DrawBezel(Canvas &cv)
{
    const float bx0 = 146, by0 = 25, bx1 = 512, by1 = 324;
    auto bezel = [=](float x, float y) { return SdRect(x, y, bx0, by0, bx1, by1, 16); };
    Rect bb = Around(bx0, by0, bx1, by1, 8);
    // The bezel sits in a shallow step of the shell.
    auto step = [=](float x, float y) { return SdRect(x, y, bx0 - 4, by0 - 4, bx1 + 4, by1 + 4, 19); };
    DrawWell(cv, bb, step, 2, 0.86f);
    Shadow(cv, bb, bezel, 0.5f, 1.5f, 2.5f, 0.5f);
    Paint(cv, bb, bezel, [=](const Frag &f) {
        float t = Clamp01((f.y - by0) / (by1 - by0));
        Col c = Mix(Rgb(0x1C1F25), Rgb(0x0C0D10), t);
        c = Lit(c, f, {5, 3, 0.9f, 60, false});
        // Glossy sweep across the upper left.
        float g = (f.x - bx0) * 0.55f + (f.y - by0);
        c = c + Col{1, 1, 1} * (0.035f * Smooth(230, 120, g));
        return c;
    });

    // The window in the bezel: a black lip around the panel.
    auto lip = [](float x, float y) { return SdRect(x, y, SCR_X0 - 5.0f, SCR_Y0 - 5.0f, SCR_X1 + 6.0f, SCR_Y1 + 6.0f, 4); };
    Paint(cv, Around(SCR_X0 - 6, SCR_Y0 - 6, SCR_X1 + 7, SCR_Y1 + 7), lip, [](const Frag &f) {
        return Lit(Rgb(0x050506), f, {4, 2.5f, 0.5f, 30, true});
    });
    auto opening = [](float x, float y) { return SdRect(x, y, SCR_X0, SCR_Y0, SCR_X1 + 1.0f, SCR_Y1 + 1.0f, 0); };
    Paint(cv, Around(SCR_X0, SCR_Y0, SCR_X1 + 1, SCR_Y1 + 1), opening, [](const Frag &) { return Col{0, 0, 0}; });

    // Name under the screen, a power lamp beside it.
    float ty = (SCR_Y1 + 6 + by1) * 0.5f;
    Text name = MakeText("THE ORVALITH", (bx0 + bx1) * 0.5f, ty, 2.0f, 1.5f);
    Paint(cv, Around(name.x0, name.y0, name.x1, name.y1 + 1), [&](float x, float y) { return name.Distance(x, y - 1); },
          [](const Frag &) { return Rgb(0x000000); }, 0.8f);
    Paint(cv, Around(name.x0, name.y0, name.x1, name.y1), [&](float x, float y) { return name.Distance(x, y); }, [&](const Frag &f) {
        float t = Clamp01((f.y - name.y0) / (name.y1 - name.y0));
        return Mix(Rgb(0xE9ECF1), Rgb(0x8D939D), t);
    });
    float lx = bx1 - 26, ly = ty;
    Shadow(cv, Around(lx - 9, ly - 9, lx + 9, ly + 9), [=](float x, float y) { return SdCircle(x, y, lx, ly, 2.5f); }, 0, 0, 6, 0.35f, Rgb(0x3CFF7A));
    Paint(cv, Around(lx - 4, ly - 4, lx + 4, ly + 4), [=](float x, float y) { return SdCircle(x, y, lx, ly, 2.6f); },
          [=](const Frag &f) { return Mix(Rgb(0xC8FFD8), Rgb(0x1FA84A), Clamp01(std::hypot(f.x - lx + 0.8f, f.y - ly + 0.8f) / 3)); });
}

void DrawBadge(Canvas &cv)
{
    // Small ring emblem on the lower middle of the shell.
    float cx = 329, cy = 342;
    auto ring = [=](float x, float y) { return std::fabs(SdCircle(x, y, cx, cy, 7)) - 1.6f; };
    Rect bb = Around(cx - 10, cy - 10, cx + 10, cy + 10);
    Paint(cv, bb, [&](float x, float y) { return ring(x, y - 1); }, [](const Frag &) { return Rgb(0xEEF1F5); }, 0.5f);
    Paint(cv, bb, ring, [](const Frag &f) { return Lit(Rgb(0x6E747E), f, {1.6f, 1, 0.4f, 20, true}); });
    Paint(cv, bb, [=](float x, float y) { return SdCircle(x, y, cx, cy, 3.2f); },
          [](const Frag &f) { return Lit(Rgb(0x7A808A), f, {3.2f, 2, 0.6f, 30, false}); });
}

Canvas DrawHandheld()
{
    Canvas cv(W, H);
    DrawBackdrop(cv);
    DrawBody(cv);
    DrawBezel(cv);
    DrawDPad(cv);
    DrawFaceButtons(cv);
    DrawSelectStart(cv);
    DrawVolume(cv);
    DrawExit(cv);
    DrawSpeaker(cv, 96, 300, 34);
    DrawSpeaker(cv, 564, 300, 34);
    DrawBadge(cv);
    DrawShoulders(cv);
    return cv;
}

// ---------------------------------------------------------------- icon

// Premultiplied colour with coverage.
struct Rgba {
    float r, g, b, a;
};
void Over(Rgba &dst, Col c, float a)
{
    dst.r = c.r * a + dst.r * (1 - a);
    dst.g = c.g * a + dst.g * (1 - a);
    dst.b = c.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

// The emblem: a glowing orb inside a tilted ring.
Rgba IconSample(float x, float y)
{
    Rgba o{0, 0, 0, 0};
    const float cx = 16, cy = 16, R = 8.6f;
    float r = std::hypot(x - cx, y - cy);
    // Halo.
    float halo = std::exp(-std::pow(std::max(r - R, 0.0f) / 3.2f, 2.0f)) * 0.75f;
    if (r > R)
        Over(o, Rgb(0x3D7BFF), halo * Clamp01((15.8f - r) / 1.5f));
    // Ring in its own frame: rotated by -28 degrees, squashed vertically.
    const float ang = -0.49f, ca = std::cos(ang), sa = std::sin(ang);
    float lx = (x - cx) * ca + (y - cy) * sa, ly = -(x - cx) * sa + (y - cy) * ca;
    float er = std::hypot(lx / 13.0f, ly / 4.4f);
    float ringD = std::fabs(er - 1) * 4.4f - 0.85f;  // approximate distance in pixels
    float ringA = Clamp01(0.5f - ringD);
    Col ringC = Mix(Rgb(0xFFD27A), Rgb(0xFF7A3D), Clamp01(0.5f + lx / 26.0f));
    bool ringBehind = ly < 0;
    if (ringBehind && ringA > 0)
        Over(o, ringC * 0.75f, ringA);
    // Orb.
    float orbA = Clamp01(R + 0.5f - r);
    if (orbA > 0) {
        float nz2 = 1 - (r / R) * (r / R);
        Vec3 n = Norm({(x - cx) / R, (y - cy) / R, std::sqrt(std::max(nz2, 0.0f)) + 0.02f});
        Vec3 l = Norm({-0.5f, -0.65f, 0.6f});
        float diff = std::max(Dot(n, l), 0.0f);
        float spec = std::pow(std::max(Dot(n, Norm({l.x, l.y, l.z + 1})), 0.0f), 30.0f);
        float rim = std::pow(1 - std::max(n.z, 0.0f), 2.5f);
        Col c = Mix(Rgb(0x101C5A), Rgb(0x4FA8FF), diff) + Rgb(0xB07BFF) * (rim * 0.7f) + Col{1, 1, 1} * (spec * 0.9f);
        Over(o, c, orbA);
    }
    if (!ringBehind && ringA > 0)
        Over(o, ringC, ringA);
    return o;
}

std::vector<uint32_t> DrawIcon()
{
    std::vector<uint32_t> icon(32 * 32);
    const int S = 8;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            Rgba sum{0, 0, 0, 0};
            for (int j = 0; j < S; j++)
                for (int i = 0; i < S; i++) {
                    Rgba s = IconSample(x + (i + 0.5f) / S, y + (j + 0.5f) / S);
                    sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
                }
            float n = 1.0f / (S * S);
            float a = sum.a * n;
            auto chan = [&](float v) { return a > 0 ? int(std::lround(Clamp01(v * n / a) * 255)) : 0; };
            uint32_t A = uint32_t(std::lround(Clamp01(a) * 255));
            if (A == 0) {
                icon[size_t(y) * 32 + x] = 0;
                continue;
            }
            icon[size_t(y) * 32 + x] = A << 24 | uint32_t(chan(sum.r)) << 16 | uint32_t(chan(sum.g)) << 8 | uint32_t(chan(sum.b));
        }
    return icon;
}

// ---------------------------------------------------------------- output

unsigned char Byte(float v) { return (unsigned char)std::lround(Clamp01(v) * 255); }

std::vector<unsigned char> ToRgb(const Canvas &cv)
{
    std::vector<unsigned char> out(size_t(cv.w) * cv.h * 3);
    for (size_t i = 0; i < cv.px.size(); i++) {
        // A little dithering keeps the gradients free of bands.
        int x = int(i % cv.w), y = int(i / cv.w);
        float n = Hash(x + 911, y + 577) * (0.5f / 255);
        out[i * 3] = Byte(cv.px[i].r + n);
        out[i * 3 + 1] = Byte(cv.px[i].g + n);
        out[i * 3 + 2] = Byte(cv.px[i].b + n);
    }
    return out;
}

bool WritePpm(const std::string &path, int w, int h, const std::vector<unsigned char> &rgb)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

void WriteDebugImages(const std::string &dir, const std::vector<unsigned char> &rgb, const std::vector<uint32_t> &icon)
{
    WritePpm(dir + "/handheld.ppm", W, H, rgb);

    // Clickable zones: mouse ranges in green, highlight rectangles in red.
    std::vector<unsigned char> zones = rgb;
    auto put = [&](int x, int y, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        unsigned char *p = &zones[(size_t(y) * W + x) * 3];
        p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b;
    };
    auto frame = [&](int x0, int y0, int x1, int y1, int r, int g, int b) {
        for (int x = x0; x <= x1; x++)
            put(x, y0, r, g, b), put(x, y1, r, g, b);
        for (int y = y0; y <= y1; y++)
            put(x0, y, r, g, b), put(x1, y, r, g, b);
    };
    for (const Zone &z : ZONES) {
        frame(z.hx0, z.hy0, z.hx1 - 1, z.hy1 - 1, 255, 40, 40);
        frame(z.x0, z.y0, z.x1, z.y1, 40, 255, 40);
    }
    frame(SCR_X0 - 1, SCR_Y0 - 1, SCR_X1 + 1, SCR_Y1 + 1, 255, 255, 0);
    WritePpm(dir + "/handheld_zones.ppm", W, H, zones);

    // Every highlight rectangle darkened as the window does under the mouse.
    std::vector<unsigned char> hover = rgb;
    for (const Zone &z : ZONES)
        if (z.hx1 - z.hx0 < 60 || std::strcmp(z.name, "L") == 0 || std::strcmp(z.name, "R") == 0)
            for (int y = z.hy0; y < z.hy1; y++)
                for (int x = z.hx0; x < z.hx1; x++)
                    for (int c = 0; c < 3; c++) {
                        unsigned char &b = hover[(size_t(y) * W + x) * 3 + c];
                        b = b > 42 ? (unsigned char)(b - 42) : 0;
                    }
    WritePpm(dir + "/handheld_hover.ppm", W, H, hover);

    // Screen opening filled with a colour test image, as the window shows it.
    std::vector<unsigned char> shown = rgb;
    for (int y = SCR_Y0; y <= SCR_Y1; y++)
        for (int x = SCR_X0; x <= SCR_X1; x++) {
            int u = x - SCR_X0, v = y - SCR_Y0;
            unsigned char *p = &shown[(size_t(y) * W + x) * 3];
            p[0] = (unsigned char)(u * 255 / 319);
            p[1] = (unsigned char)(v * 255 / 239);
            p[2] = (unsigned char)(((u / 20 + v / 20) & 1) ? 200 : 60);
        }
    WritePpm(dir + "/handheld_shown.ppm", W, H, shown);

    // Icon at 8x over a checkerboard.
    const int Z = 8;
    std::vector<unsigned char> big(size_t(32 * Z) * 32 * Z * 3);
    for (int y = 0; y < 32 * Z; y++)
        for (int x = 0; x < 32 * Z; x++) {
            uint32_t v = icon[size_t(y / Z) * 32 + x / Z];
            float a = (v >> 24) / 255.0f;
            float bg = ((x / 16 + y / 16) & 1) ? 0.75f : 0.45f;
            unsigned char *p = &big[(size_t(y) * 32 * Z + x) * 3];
            p[0] = Byte(((v >> 16) & 255) / 255.0f * a + bg * (1 - a));
            p[1] = Byte(((v >> 8) & 255) / 255.0f * a + bg * (1 - a));
            p[2] = Byte((v & 255) / 255.0f * a + bg * (1 - a));
        }
    WritePpm(dir + "/demoicon.ppm", 32 * Z, 32 * Z, big);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--debug") != 0)) {
        std::fprintf(stderr, "usage: gen_handheld OUTPUT_DIR [--debug]\n");
        return 2;
    }
    const std::string dir = argv[1];

    Canvas cv = DrawHandheld();
    std::vector<unsigned char> rgb = ToRgb(cv);
    std::vector<unsigned char> bgr(rgb.size());
    for (size_t i = 0; i < rgb.size(); i += 3)
        bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];

    FILE *f = std::fopen((dir + "/gp2x_w32.bgr").c_str(), "wb");
    if (!f)
        return 1;
    bool ok = std::fwrite(bgr.data(), 1, bgr.size(), f) == bgr.size();
    if (std::fclose(f) != 0 || !ok)
        return 1;

    std::vector<uint32_t> icon = DrawIcon();
    f = std::fopen((dir + "/demoicon.cpp").c_str(), "w");
    if (!f)
        return 1;
    // The icon is stored with its alpha byte inverted (0 = opaque), the form
    // the shell turns back into a window icon.
    std::fprintf(f, "// Generated by gen_handheld: the 32x32 window icon, row by row, 0xTTRRGGBB with TT = 255 - alpha.\n");
    std::fprintf(f, "extern \"C\" const unsigned DEMOICON[1024] = {\n");
    for (int i = 0; i < 1024; i++)
        std::fprintf(f, "0x%08Xu,%s", icon[size_t(i)] ^ 0xFF000000u, i % 8 == 7 ? "\n" : " ");
    std::fprintf(f, "};\n");
    if (std::fclose(f) != 0)
        return 1;

    if (argc == 3)
        WriteDebugImages(dir, rgb, icon);
    return 0;
}
