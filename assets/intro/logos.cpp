// The four intro logos. Each is painted at twice the final size (720x576) and
// averaged down, so edges come out smooth:
//  - Zolvane: gold lettering in front of a solar eclipse with its corona;
//  - Kalmeth: faceted ice lettering over a six-armed frost crystal;
//  - Ostrel: ember-red lettering before a pair of spread wings at dusk;
//  - The Orvalith: carved lettering across a standing stone crowned by an orb.
// The intro shows every logo first heavily blurred (vertically), so each is
// built from big shapes with strong light-dark contrast that still read when
// smeared, plus fine detail that appears as the picture sharpens.
#include "logos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "logo_art.h"

using namespace art;

namespace {

// Every logo is painted at this size, and PaintLogo halves it to 360 by 288 for output.
const int CW = 720, CH = 576; // painting size (final size x2)
const double PI = 3.14159265358979;

struct V3 {
    double x, y, z;
};
// Scales to unit length; a zero vector divides by zero.
V3 Norm(V3 v)
{
    double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Multi-stop gradient over 0..1.
struct Stop {
    double t;
    unsigned rgb;
};
// Piecewise-linear colour ramp: stops must be non-empty and in ascending t, and t before the first
// or after the last stop takes that stop's colour. With stops at 0.45 and 0.62, t = 0.535 is the
// halfway mix.
RGB Ramp(const std::vector<Stop> &stops, double t)
{
    if (t <= stops.front().t)
        return hex(stops.front().rgb);
    for (size_t i = 1; i < stops.size(); i++) {
        if (t <= stops[i].t) {
            double k = (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t);
            return mix(hex(stops[i - 1].rgb), hex(stops[i].rgb), k);
        }
    }
    return hex(stops.back().rgb);
}

// Screen blend, 1 - (1 - a)(1 - b) per channel: with inputs in 0..1 it never darkens and black
// leaves a unchanged, which is why every glow is added with it.
RGB Screen(RGB a, RGB b) { return {1 - (1 - a.r) * (1 - b.r), 1 - (1 - a.g) * (1 - b.g), 1 - (1 - a.b) * (1 - b.b)}; }

// ---- Lettering shader ------------------------------------------------------------------

struct LetterLook {
    // Pixels inside the edge over which the face slopes; beyond them the face is flat (s = 1).
    double bevel = 8;         // bevel width in pixels
    int profile = 0;          // 0 rounded cushion, 1 straight chisel, 2 chisel with facets
    // Scales the bevel's tilt; with profile 0 it is further multiplied by a curve that steepens
    // toward the edge.
    double slope = 1.6;       // steepness of the bevel
    // Unit direction toward the light, used for specular highlights; its x, y part also decides
    // which edges get the rim and how sides are shaded.
    V3 light = Norm({-0.55, -0.75, 0.7});
    // Direction of the extrusion in canvas pixels with y down; only its direction counts, while
    // depth sets the length.
    V2 extrude = {0, 1};
    // Extrusion length in pixels; at 0 there are no sides and 'side' is never called, so it may be
    // left empty.
    double depth = 0;
    // Face colour at a pixel for surface normal n; s = 0 at the edge .. 1 on the flat.
    std::function<RGB(double x, double y, V3 n, double s)> face;
    // Side colour: t = 0 at the face .. 1 at the back; shade = -1 (away) .. 1 (to the light).
    std::function<RGB(double x, double y, double t, double shade)> side;
    RGB outline;
    // How far in pixels the outline reaches beyond the extruded body; 0 turns it off.
    double outlineWidth = 0;
    RGB rim;                  // light catching the face's edge
    // Width of the rim band just inside the face edge; 0 turns it off.
    double rimWidth = 0;
    RGB glow;
    int glowRadius = 0;
    // Strength of the screened glow; 0 skips the pass.
    double glowAmount = 0;
    // Shadow shift in pixels; shadowAlpha 0 skips the shadow.
    V2 shadowOffset = {0, 0};
    int shadowBlur = 0;
    double shadowAlpha = 0;
};

// Mixes src into dst by a clamped to 1, leaving dst untouched for a ≤ 0, so a coverage written as
// 0.5 - d acts as a one-pixel antialiased edge.
void Blend(RGB &dst, RGB src, double a)
{
    if (a > 0)
        dst = mix(dst, src, clamp01(a));
}

// Paints lettering from its face distance field in layers, back to front: drop shadow, glow,
// outline, extruded sides, then the bevelled face. The field must match the canvas size, and
// k.face is called for every face pixel.
void PaintLettering(Canvas &c, const Field &face, const LetterLook &k)
{
    Field along;
    Field body = k.depth > 0 ? Extrude(face, k.extrude, k.depth, &along) : face;
    // Without depth the body is the face itself and every along value is 0.
    if (k.depth <= 0)
        along = Field(c.w, c.h, 0.0f);

    if (k.shadowAlpha > 0) {
        // The shadow is the body's coverage moved by shadowOffset and blurred with three box
        // passes; it darkens the canvas multiplicatively by up to shadowAlpha.
        Field cov = Coverage(body, 2.0);
        Field moved(c.w, c.h);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                moved.at(x, y) = cov.sample(x - k.shadowOffset.x, y - k.shadowOffset.y);
        Field blur = Blur(moved, k.shadowBlur, 3);
        for (size_t i = 0; i < c.px.size(); i++)
            c.px[i] = c.px[i] * (1 - k.shadowAlpha * blur.v[i]);
    }
    if (k.glowAmount > 0) {
        // Screened in, so the glow can only brighten.
        Field blur = Blur(Coverage(body, 2.0), k.glowRadius, 3);
        for (size_t i = 0; i < c.px.size(); i++)
            c.px[i] = Screen(c.px[i], k.glow * (k.glowAmount * blur.v[i]));
    }
    if (k.outlineWidth > 0) {
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                Blend(c.at(x, y), k.outline, 0.5 - (body.at(x, y) - k.outlineWidth));
    }
    const V2 ud = k.extrude * (1 / len(k.extrude));
    const V2 l2 = [&] {
        double l = std::sqrt(k.light.x * k.light.x + k.light.y * k.light.y);
        return V2{k.light.x / l, k.light.y / l};
    }();
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            double db = body.at(x, y), df = face.at(x, y);
            // Sides of the extrusion.
            if (k.depth > 0 && db < 0.5 && df > -0.5) {
                double t = along.at(x, y);
                // Steps back along the extrusion to the face copy that first covers this pixel and
                // reads the face gradient there, so each side takes the outward direction of the
                // edge it was swept from.
                double sx = x - ud.x * t * k.depth, sy = y - ud.y * t * k.depth;
                int ix = std::clamp((int)std::lround(sx), 0, c.w - 1), iy = std::clamp((int)std::lround(sy), 0, c.h - 1);
                V2 g = Gradient(face, ix, iy);
                double gl = len(g);
                // shade is minus the cosine between that edge's outward direction and l2: 1 where
                // the edge points straight against l2, -1 where it points along it, 0 where the
                // gradient vanishes.
                double shade = gl > 1e-6 ? -(g.x * l2.x + g.y * l2.y) / gl : 0;
                Blend(c.at(x, y), k.side(x, y, t, shade), 0.5 - db);
            }
            // The face with its bevel.
            if (df < 0.5) {
                // s is 0 on the edge and 1 at bevel pixels inside; with bevel 9, a pixel at df =
                // -3 gets s = 1/3.
                double s = clamp01(-df / k.bevel);
                // The distance gradient points outward, so the normal built from it tilts away
                // from the stroke's middle.
                V2 g = Gradient(face, x, y);
                double gl = len(g);
                V2 gn = gl > 1e-6 ? g * (1 / gl) : V2{0, 0};
                if (k.profile == 2 && gl > 1e-6) {
                    double a = std::atan2(gn.y, gn.x);
                    // Rounds the outward direction to the nearest multiple of 45 degrees, so each
                    // bevel becomes one of eight flat planes.
                    a = std::round(a / (PI / 4)) * (PI / 4);
                    gn = {std::cos(a), std::sin(a)};
                }
                double slope;
                if (s >= 1)
                    slope = 0;
                else if (k.profile == 0)
                    slope = k.slope * std::min(3.0, (1 - s) / std::sqrt(std::max(1e-4, 1 - (1 - s) * (1 - s))));
                else
                    slope = k.slope;
                // On the flat the slope is 0 and n = (0, 0, 1), facing the viewer.
                V3 n = Norm({gn.x * slope, gn.y * slope, 1});
                RGB col = k.face(x, y, n, s);
                if (k.rimWidth > 0) {
                    // lit peaks where the edge's outward direction points against l2; with the
                    // default upper-left light that is the lower-right edges.
                    double lit = clamp01(-(gn.x * l2.x + gn.y * l2.y));
                    // The first smoothstep rises from about rimWidth + 1 px inside the edge and
                    // the second factor fades out across the edge itself, leaving a thin line just
                    // inside the outline.
                    Blend(col, k.rim, lit * smooth(-k.rimWidth - 1, -k.rimWidth + 0.5, df) * (1 - smooth(-0.5, 0.5, df)));
                }
                // Face coverage with the one-pixel ramp from its own distance.
                Blend(c.at(x, y), col, 0.5 - df);
            }
        }
    }
}

double Spec(V3 n, V3 light, double power)
{
    // Blinn-Phong with the viewer straight in front.
    V3 hv = Norm({light.x, light.y, light.z + 1});
    // light must be unit length for its sum with the view vector to be the half vector; power sets
    // how tight the highlight is.
    return std::pow(std::max(0.0, Dot(n, hv)), power);
}

// A four-pointed sparkle centred at (cx, cy), added onto the canvas.
void Sparkle(Canvas &c, double cx, double cy, double size, RGB col, double strength)
{
    // The window covers 1.2 × size plus 2 px around the centre, clipped to the canvas; the arms
    // end at size, so no part is cut off.
    int r = (int)(size * 1.2) + 2;
    for (int y = std::max(0, (int)cy - r); y <= std::min(c.h - 1, (int)cy + r); y++) {
        for (int x = std::max(0, (int)cx - r); x <= std::min(c.w - 1, (int)cx + r); x++) {
            double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
            double d = std::sqrt(dx * dx + dy * dy);
            // Core: a Gaussian whose width is about a tenth of size.
            double core = std::exp(-d * d / (size * size * 0.02));
            // Arms: thin exponential lines along the horizontal and vertical through the centre,
            // each falling linearly to zero at distance size; they are squared below so they taper
            // harder.
            double arms = std::exp(-dy / (size * 0.03 + 0.4)) * std::max(0.0, 1 - dx / size) +
                          std::exp(-dx / (size * 0.03 + 0.4)) * std::max(0.0, 1 - dy / size);
            double v = strength * (core + 0.8 * arms * arms);
            // Screened in, so stacked sparkles saturate at white rather than overflowing.
            c.at(x, y) = Screen(c.at(x, y), col * clamp01(v));
        }
    }
}

// Distance to a segment.
double SegDist(V2 p, V2 a, V2 b)
{
    V2 d = b - a;
    // The max guard makes a zero-length segment return the distance to a.
    double t = std::clamp(dot(p - a, d) / std::max(1e-9, dot(d, d)), 0.0, 1.0);
    return len(p - (a + d * t));
}

// Centres the lettering across the canvas; returns the layout.
TextLayout Centred(const std::string &text, const LetterStyle &st, double centreX, double top)
{
    TextLayout t;
    t.text = text;
    t.style = st;
    // The slant moves the top of the box right by slant × 100 × sy pixels, so the centred width
    // includes it; for Zolvane that adds 0.22 × 142 = 31.24 px.
    double w = TextWidth(text, st) + st.slant * 100 * st.sy;
    t.x0 = centreX - w / 2;
    t.y0 = top;
    return t;
}

// ---- Zolvane: the eclipse -------------------------------------------------------------

void PaintZolvane(Canvas &c)
{
    // Centre and radius of the sun and moon disc in painting pixels.
    const V2 sun = {360, 262};
    const double R = 150;
    // Sky, corona and the dark moon.
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double fy = (double)y / CH;
            RGB col = mix(hex(0x07050f), hex(0x120a08), fy);
            V2 p = {x - sun.x, y - sun.y};
            double d = len(p);
            double ang = std::atan2(p.y, p.x);
            // Streamers: angular noise stretched along the radius.
            double ray = 0.55 + 0.45 * Noise(ang * 70 + 500, d * 0.01, 1, 11) * Noise(ang * 23 + 100, d * 0.02, 1, 12);
            double outside = std::max(0.0, d - R);
            // outside is 0 inside the moon and grows beyond its edge; the corona is a tight 38 px
            // falloff plus a faint 120 px one, both streaked by ray.
            double corona = std::exp(-outside / 38) * ray + 0.35 * std::exp(-outside / 120) * ray;
            // A Gaussian band about 5 px wide right on the moon's edge.
            double ring = std::exp(-std::pow(outside / 5.0, 2));
            col = Screen(col, hex(0xff8a1c) * (0.85 * corona));
            col = Screen(col, hex(0xffe6a0) * (0.9 * ring + 0.5 * std::exp(-outside / 14)));
            // Wide warm haze.
            col = Screen(col, hex(0x401404) * (0.6 * std::exp(-d / 330)));
            if (d < R) {
                // The moon: almost black, with a faint earthshine gradient.
                double rim = smooth(R - 1.5, R + 0.5, d);
                // Earthshine is weighted along the diagonal x + y, from 0 at the upper-left rim up
                // to 0.6 at the lower right.
                RGB moon = mix(hex(0x0a0604), hex(0x1c100a), clamp01((p.x + p.y) / (2 * R) + 0.5) * 0.6);
                col = mix(moon, col, rim);
            }
            // Stars.
            double st = Hash(x / 3, y / 3, 5);
            if (st > 0.9965 && d > R + 60)
                col = Screen(col, hex(0xfff0d8) * ((st - 0.9965) / 0.0035 * 0.8));
            c.at(x, y) = col;
        }
    }
    // Thin horizon line through the eclipse, fading out to the sides.
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double dy = std::fabs(y - 430.0);
            double fade = std::exp(-std::pow((x - sun.x) / 250.0, 2));
            // A Gaussian about two pixels thick around y = 430, fading with a 250 px Gaussian to
            // the sides.
            double v = std::exp(-dy * dy / 2.0) * fade;
            c.at(x, y) = Screen(c.at(x, y), hex(0xffc060) * v);
        }
    }
    // The diamond ring: a flare on the corona's upper right.
    V2 dm = sun + V2{std::cos(-0.75), std::sin(-0.75)} * (R + 2);
    Sparkle(c, dm.x, dm.y, 90, hex(0xfff4d0), 1.0);

    LetterStyle st;
    st.sx = 0.96;
    st.sy = 1.42;
    st.pen = 31;
    st.slant = 0.22;
    st.tracking = 6;
    st.corner = 22;
    // The letter box is 142 px high (100 × 1.42), so a top of 262 - 71 - 8 puts its middle 8 px
    // above the sun's centre.
    TextLayout t = Centred("ZOLVANE", st, 360, 262 - 71 - 8);
    Field face = TextField(t, CW, CH);

    // Captured by reference in the face shader to turn y into a 0..1 position down the letters.
    const double top = t.y0, height = 100 * st.sy;
    LetterLook k;
    k.bevel = 9;
    k.profile = 0;
    k.slope = 1.3;
    k.extrude = {0.55, 1};
    k.depth = 16;
    k.face = [&](double, double y, V3 n, double) {
        // Gold chrome: a sky above and a dark horizon below the middle line,
        // bent by the surface normal.
        double e = (y - top) / height + n.y * 0.55 - n.x * 0.1;
        RGB col = Ramp({{0.00, 0xfffbe6}, {0.22, 0xffe08a}, {0.47, 0xd88a1a}, {0.52, 0x3c1a04}, {0.60, 0x7a3208},
                        {0.80, 0xe8901c}, {1.00, 0xfff0a8}},
                       e);
        // k is captured by reference, so it must still exist when PaintLettering calls this
        // shader.
        double sp = Spec(n, k.light, 40);
        return Screen(col, hex(0xffffff) * sp);
    };
    k.side = [](double, double, double t, double shade) {
        RGB base = mix(hex(0x8a3a08), hex(0x240a02), t);
        // Darkens from face to back; shade in -1..1 scales the colour between 0.3 and 1.
        return base * (0.65 + 0.35 * shade);
    };
    k.outline = hex(0x000000);
    k.outlineWidth = 4;
    k.rim = hex(0xfffbe0);
    k.rimWidth = 1.6;
    k.glow = hex(0xff9a30);
    k.glowRadius = 10;
    k.glowAmount = 0.35;
    k.shadowOffset = {10, 14};
    k.shadowBlur = 6;
    k.shadowAlpha = 0.6;
    PaintLettering(c, face, k);

    // Glints where the light catches corners.
    Sparkle(c, t.x0 + 48, top + 10, 30, hex(0xffffff), 0.9);
    Sparkle(c, t.x0 + 430, top + height - 16, 22, hex(0xfff2c0), 0.7);
}

// ---- Kalmeth: the frost crystal -----------------------------------------------------

double CrystalDist(V2 p)
{
    // Six arms with two pairs of side branches each, and a hexagon ring.
    double d = 1e9;
    // Distance to the crystal's centre lines in pixels, with p relative to the crystal's centre;
    // arms lie at 30 degrees plus multiples of 60 and run from radius 40 to 300.
    for (int arm = 0; arm < 6; arm++) {
        double a = arm * PI / 3 + PI / 6;
        V2 u = {std::cos(a), std::sin(a)}, nrm = {-u.y, u.x};
        d = std::min(d, SegDist(p, u * 40, u * 300));
        for (int b = 0; b < 3; b++) {
            // Branch pairs sit at 110, 172 and 234 px along the arm and shrink from 70 to 34 px.
            double at = 110 + b * 62, bl = 70 - b * 18;
            V2 base = u * at;
            // Branches leave at 60 degrees either side of the arm (cos 60 = 0.5, sin 60 ≈ 0.866).
            V2 dir1 = u * 0.5 + nrm * 0.866, dir2 = u * 0.5 - nrm * 0.866;
            d = std::min(d, SegDist(p, base, base + dir1 * bl));
            d = std::min(d, SegDist(p, base, base + dir2 * bl));
        }
    }
    // Hexagon ring.
    double ang = std::atan2(p.y, p.x);
    // Folds the angle into one 60-degree sector measured from its centre line at 30 + n × 60
    // degrees; projecting onto that line gives the distance across a hexagon, so the ring has
    // apothem 78 and its flat sides face the arms.
    double sector = std::fmod(ang + PI * 2, PI / 3) - PI / 6;
    double r = len(p) * std::cos(sector);
    d = std::min(d, std::fabs(r - 78));
    return d;
}

void PaintKalmeth(Canvas &c)
{
    const V2 ctr = {360, 290};
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double fy = (double)y / CH;
            RGB col = Ramp({{0, 0x020614}, {0.45, 0x0b2c58}, {0.62, 0x0d3a6c}, {1, 0x030a1a}}, fy);
            // Frost haze.
            double n = Noise(x, y, 60, 21) * 0.6 + Noise(x, y, 17, 22) * 0.4;
            col = col + hex(0x0c2440) * (n * 0.5);
            // Slanted light shafts from the upper left.
            double shaft = Noise((x + y * 0.6) * 0.5, 0, 28, 23);
            col = Screen(col, hex(0x3080c0) * (0.18 * shaft * shaft * (1 - fy)));
            V2 p = {x - ctr.x, y - ctr.y};
            double d = CrystalDist(p);
            // A sharp Gaussian core on the centre lines plus an exponential halo, both fading with
            // distance from the centre over 260 px.
            double fall = std::exp(-len(p) / 260);
            col = Screen(col, hex(0x5ec8ff) * ((std::exp(-d * d / 6.0) * 0.9 + std::exp(-d / 14) * 0.35) * fall));
            // Snow dust.
            double h = Hash(x / 2, y / 2, 24);
            if (h > 0.996)
                col = Screen(col, hex(0xd8f4ff) * ((h - 0.996) / 0.004 * 0.7));
            c.at(x, y) = col;
        }
    }
    Sparkle(c, ctr.x, ctr.y, 70, hex(0xc8f0ff), 0.8);

    LetterStyle st;
    st.sx = 0.94;
    st.sy = 1.48;
    st.pen = 30;
    st.tracking = 7;
    // The box is 148 px high with its top at 290 - 74 - 6 = 210, so its middle sits 6 px above the
    // crystal's centre.
    TextLayout t = Centred("KALMETH", st, 360, 290 - 74 - 6);
    Field face = TextField(t, CW, CH);
    const double top = t.y0, height = 100 * st.sy;

    LetterLook k;
    k.bevel = 11;
    k.profile = 2;
    k.slope = 1.1;
    k.light = Norm({-0.6, -0.7, 0.65});
    k.extrude = {0, 1};
    k.depth = 20;
    k.face = [&](double, double y, V3 n, double s) {
        double v = (y - top) / height;
        RGB flat = Ramp({{0, 0xf4fcff}, {0.45, 0xa8e0ff}, {0.55, 0x58a8e8}, {1, 0x2a78c8}}, v);
        double lit = Dot(n, k.light);
        RGB facet = mix(hex(0x0c2c70), hex(0xf0faff), clamp01(lit * 1.1 - 0.05));
        // The flat uses the vertical ramp; on the bevel the lit facet colour is mixed toward it by
        // at most 0.3 (s² × 0.3), so facets keep mostly their own shade.
        RGB col = s >= 1 ? flat : mix(facet, flat, s * s * 0.3);
        return Screen(col, hex(0xffffff) * (Spec(n, k.light, 60) * 0.9));
    };
    k.side = [](double, double, double t, double shade) {
        // pow(t, 0.7) makes the side darken faster near the face.
        RGB base = mix(hex(0x1c5aa0), hex(0x041028), std::pow(t, 0.7));
        return base * (0.75 + 0.25 * shade);
    };
    k.outline = hex(0x9adcff);
    k.outlineWidth = 2.2;
    k.rim = hex(0xffffff);
    k.rimWidth = 1.2;
    k.glow = hex(0x40b0ff);
    k.glowRadius = 14;
    k.glowAmount = 0.55;
    k.shadowOffset = {0, 10};
    k.shadowBlur = 8;
    k.shadowAlpha = 0.5;
    PaintLettering(c, face, k);

    Sparkle(c, t.x0 + 6, top + 4, 34, hex(0xffffff), 1.0);
    // The width of "KALM" is the right edge of its M, so this glint sits just past it.
    Sparkle(c, t.x0 + TextWidth("KALM", st) + 12, top + 6, 26, hex(0xe0f8ff), 0.9);
    Sparkle(c, t.x0 + TextWidth("KALMETH", st) - 6, top + height - 4, 30, hex(0xffffff), 0.8);
}

// ---- Ostrel: the wings ------------------------------------------------------------------

// Signed distance to a feather: a tapered blade from root a to tip b, widest
// at 40 % of its length.
double FeatherDist(V2 p, V2 a, V2 b, double width)
{
    V2 d = b - a;
    double l = len(d);
    V2 u = d * (1 / l), nrm = {-u.y, u.x};
    // t is the fraction along from root to tip, s the signed offset across the blade.
    double t = dot(p - a, u) / l, s = dot(p - a, nrm);
    double tc = std::clamp(t, 0.0, 1.0);
    // Half-width profile: rises on a sine from 0.55 at the root to 1 at 40 % along, then falls on
    // a cosine to 0 at the tip; t outside 0..1 uses the end value.
    double prof = tc < 0.4 ? 0.55 + 0.45 * std::sin(tc / 0.4 * PI / 2) : std::cos((tc - 0.4) / 0.6 * PI / 2);
    double halfw = width * std::max(0.0, prof);
    // Positive beyond either end and minus the distance to the nearer end inside, so the max below
    // cuts the blade off at root and tip.
    double along = t < 0 ? -t * l : (t > 1 ? (t - 1) * l : -std::min(t, 1 - t) * l);
    // The 0.9 factor stretches the one-pixel blend the callers build from this distance by about a
    // tenth.
    return std::max(std::fabs(s) - halfw, along) * 0.9;
}

void PaintOstrel(Canvas &c)
{
    const V2 sun = {360, 236};
    // Dusk sky: pale gold above, embers below; stripes of thin cloud.
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double fy = (double)y / CH;
            RGB col = Ramp({{0, 0xfff6e4}, {0.3, 0xffd8a0}, {0.55, 0xf08048}, {0.78, 0x9a2020}, {1, 0x3a0812}}, fy);
            double cloud = Noise(x * 0.25, y * 2.2, 20, 31);
            // The noise is squeezed in x and stretched in y, so it forms long horizontal bands;
            // they tint only where the noise passes about 0.55 and below the top fifth of the sky.
            col = mix(col, col * hex(0xffb090), 0.35 * smooth(0.55, 0.8, cloud) * smooth(0.2, 0.5, fy));
            double d = len(V2{x - sun.x, y - sun.y});
            col = Screen(col, hex(0xfff8e0) * (std::exp(-d / 90) * 0.9));
            if (d < 96)
                col = mix(col, hex(0xfffcf2), smooth(96, 93, d));
            c.at(x, y) = col;
        }
    }
    // Two ranges of hills on the horizon, the nearer one darker.
    for (int layer = 0; layer < 2; layer++) {
        for (int x = 0; x < CW; x++) {
            double base = layer == 0 ? 452 : 488;
            // Each column's ridge sits below the base line by three noise octaves, up to 65 px in
            // all.
            double ridge = base - 46 * Noise(x, 0, layer == 0 ? 150 : 90, 33 + layer) -
                           14 * Noise(x, 0, 30, 35 + layer) - 5 * Noise(x, 0, 9, 37 + layer);
            RGB col = layer == 0 ? hex(0x6a1420) : hex(0x2a0410);
            for (int y = 0; y < CH; y++) {
                double d = ridge - (y + 0.5);
                // Pixels more than half a pixel above the ridge are skipped; further down the
                // coverage 0.5 - d reaches 1.
                if (d > 0.5)
                    continue;
                // Darkens by up to half over the 90 px below the ridge.
                double depth = clamp01((y - ridge) / 90);
                RGB shade = col * (1 - 0.5 * depth);
                if (layer == 0)
                    shade = Screen(shade, hex(0xff7040) * (0.35 * std::exp(-(y - ridge) / 4.0)));
                Blend(c.at(x, y), shade, 0.5 - d);
            }
        }
    }
    // Wings: on each side a row of feathers hangs from an arm that sweeps up
    // and out from behind the lettering; the outer feathers are the longest.
    // Each feather is painted on its own, so overlapping ones stay apart by
    // their lit edges.
    for (int side = -1; side <= 1; side += 2) {
        // The arm is a quadratic Bézier from S near the lettering, pulled toward C, ending at T;
        // side mirrors it about x = 360.
        V2 S = {360 + side * 30.0, 300}, C = {360 + side * 120.0, 128}, T = {360 + side * 330.0, 84};
        auto arm = [&](double s) { return S * ((1 - s) * (1 - s)) + C * (2 * s * (1 - s)) + T * (s * s); };
        const int N = 12;
        for (int i = 0; i < N; i++) {
            double k = (double)i / (N - 1);
            // Roots spread along the arm from 10 % to 92 % of the curve.
            V2 root = arm(0.1 + 0.82 * k);
            // Inner feathers hang down and out, outer ones point along the arm.
            double a0 = 1.25, a1 = -0.28;
            // With y down, the first feather points 1.25 rad below horizontal and the last 0.28
            // rad above; pow(k, 0.8) makes the inner ones turn faster.
            double a = a0 + (a1 - a0) * std::pow(k, 0.8);
            V2 dir = {std::cos(a) * side, std::sin(a)};
            // Lengths grow from 120 to 240 px and widths from 17 to 22 px.
            double length = 120 + 120 * std::pow(k, 1.3);
            double width = 17 + 5 * k;
            V2 tip = root + dir * length;
            // Bounding box of root and tip padded by width + 4 and clipped to the canvas; the
            // blade's half width never exceeds width, so the padding holds all of it.
            int x0 = (int)std::max(0.0, std::min(root.x, tip.x) - width - 4);
            int x1 = (int)std::min(CW - 1.0, std::max(root.x, tip.x) + width + 4);
            int y0 = (int)std::max(0.0, std::min(root.y, tip.y) - width - 4);
            int y1 = (int)std::min(CH - 1.0, std::max(root.y, tip.y) + width + 4);
            V2 u = dir, nrm = {-dir.y, dir.x};
            for (int y = y0; y <= y1; y++) {
                for (int x = x0; x <= x1; x++) {
                    V2 p = {x + 0.5, y + 0.5};
                    double d = FeatherDist(p, root, tip, width);
                    // Pixels more than a pixel outside the feather are left unchanged.
                    if (d > 1)
                        continue;
                    double t = clamp01(dot(p - root, u) / length);
                    double across = dot(p - root, nrm) / width; // -1..1
                    // Lit from the sun: the edge that faces it glows copper.
                    V2 toSun = sun - p;
                    // How much the half of the feather this pixel lies on faces the sun, 0..1.
                    double facing = clamp01(dot(nrm * (across > 0 ? 1.0 : -1.0), toSun * (1 / len(toSun))));
                    // d is negative inside, so edge is 1 on the outline and decays over about 2.5
                    // px inward, keeping the copper to a thin lit edge.
                    double edge = std::exp(d / 2.5);
                    // The body darkens toward the tip and lower in the picture.
                    RGB body = mix(hex(0x6a1c14), hex(0x240608), clamp01(t * 0.8 + (y / (double)CH) * 0.5));
                    RGB col = mix(body, hex(0xffb060), clamp01(facing * edge * 1.1));
                    // The shaft down the middle and faint barbs.
                    double shaft = std::exp(-std::pow(across * width / 1.2, 2)) * (1 - t);
                    col = Screen(col, hex(0xc06030) * (shaft * 0.6));
                    // A ±8 % brightness ripple along and across the feather gives the barbs.
                    col = col * (0.92 + 0.08 * std::sin((dot(p, u) * 0.5 + std::fabs(across) * 9)));
                    Blend(c.at(x, y), col, 0.5 - d);
                }
            }
        }
        // The arm: a tapered band along the leading edge covering the roots.
        for (int y = 0; y < CH; y++) {
            for (int x = 0; x < CW; x++) {
                V2 p = {x + 0.5, y + 0.5};
                double best = 1e9, bs = 0;
                // The nearest point on the arm is found by brute force over 41 curve samples, bs
                // being its parameter; this runs over the whole canvas once per side.
                for (int j = 0; j <= 40; j++) {
                    double s = j / 40.0;
                    double dd = len(p - arm(s));
                    if (dd < best) {
                        best = dd;
                        bs = s;
                    }
                }
                // The band is 28 px thick at S and thins to 6 px at the tip.
                double thick = 22 * (1 - bs) + 6;
                double d = best - thick;
                if (d > 1)
                    continue;
                V2 toSun = sun - p;
                V2 g = p - arm(bs);
                // Lit where the direction from the nearest curve point to the pixel faces the sun.
                double facing = clamp01(dot(g * (1 / std::max(1e-6, len(g))), toSun * (1 / len(toSun))));
                RGB col = mix(hex(0x4a1010), hex(0xffc070), clamp01(facing * std::exp(d / 3.0) * 1.2));
                Blend(c.at(x, y), col, 0.5 - d);
            }
        }
    }

    LetterStyle st;
    st.sx = 1.08;
    st.sy = 1.55;
    st.pen = 34;
    st.slant = 0.12;
    st.tracking = 7;
    st.corner = 24;
    st.crossbar = 48;
    // The box is 155 px high with its top at 300 - 78 + 18 = 240.
    TextLayout t = Centred("OSTREL", st, 360, 300 - 78 + 18);
    Field face = TextField(t, CW, CH);
    const double top = t.y0, height = 100 * st.sy;

    LetterLook k;
    k.bevel = 10;
    k.profile = 0;
    k.slope = 1.2;
    k.light = Norm({0.0, -0.8, 0.6});
    k.extrude = {-0.45, 1};
    k.depth = 14;
    k.face = [&](double, double y, V3 n, double) {
        // Offsetting by n.y × 0.35 shifts bevels along the ramp so their colour differs from the
        // flat.
        double v = (y - top) / height + n.y * 0.35;
        RGB col = Ramp({{0, 0xfff0b0}, {0.25, 0xffb040}, {0.55, 0xe03a10}, {0.85, 0x8a0c0c}, {1, 0x4a0408}}, v);
        double lit = Dot(n, k.light);
        // Diffuse term: the flat face (n = (0, 0, 1)) gets 0.75 + 0.3 × 0.6 = 0.93.
        col = col * (0.75 + 0.3 * lit);
        return Screen(col, hex(0xfff4d0) * (Spec(n, k.light, 30) * 0.8));
    };
    k.side = [](double, double, double t, double shade) {
        RGB base = mix(hex(0x5a0a0e), hex(0x140204), t);
        return base * (0.7 + 0.3 * shade);
    };
    k.outline = hex(0xfff6e8);
    k.outlineWidth = 3.5;
    k.rim = hex(0xffffe0);
    k.rimWidth = 1.4;
    // glowAmount stays at 0, so PaintLettering skips the glow for this logo.
    k.glow = hex(0x000000);
    k.shadowOffset = {-8, 16};
    k.shadowBlur = 9;
    k.shadowAlpha = 0.55;
    PaintLettering(c, face, k);
    Sparkle(c, t.x0 + 30, top + 14, 26, hex(0xffffff), 0.8);
}

// ---- The Orvalith: the standing stone and its orb -----------------------------------------

double RuneDist(V2 p, int seed)
{
    // A rune: a stave and two or three short strokes picked from a small set.
    static const double parts[][4] = {{0, 0, 0, 1},     {0, 0, 1, 0.3},  {0, 0.3, 1, 0},   {0, 0.5, 1, 0.8},
                                      {0, 0.8, 1, 0.5}, {1, 0, 1, 1},    {0, 0.5, 1, 0.5}, {0, 1, 1, 0.7},
                                      {0.5, 0, 0.5, 1}, {0, 0.2, 0.5, 0.5}};
    // Distance to a rune in a unit box: x and y in 0..1 span the rune's cell.
    double d = 1e9;
    // Three picks in 0..9 hashed from the seed; the same seed always gives the same rune, and
    // picks may repeat.
    int picks[3] = {(int)(Hash(seed, 1, 41) * 10), (int)(Hash(seed, 2, 41) * 10), (int)(Hash(seed, 3, 41) * 10)};
    // The stave down the middle of the cell.
    d = std::min(d, SegDist(p, {0.5, 0}, {0.5, 1}));
    for (int k = 0; k < 3; k++) {
        // Each row of parts is one segment x0, y0, x1, y1 in the unit box.
        const double *q = parts[picks[k] % 10];
        d = std::min(d, SegDist(p, {q[0], q[1]}, {q[2], q[3]}));
    }
    return d;
}

void PaintOrvalith(Canvas &c)
{
    const V2 orb = {360, 96};
    const double orbR = 34;
    // Night with violet nebula.
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double fy = (double)y / CH;
            RGB col = Ramp({{0, 0x04020a}, {0.6, 0x0c0418}, {0.82, 0x1a0828}, {1, 0x06020a}}, fy);
            // Three noise octaves at 120, 40 and 13 px weighted 0.55, 0.3 and 0.15.
            double n = Noise(x, y, 120, 51) * 0.55 + Noise(x, y, 40, 52) * 0.3 + Noise(x, y, 13, 53) * 0.15;
            // Only the brighter part of the noise becomes nebula; a fourth, large noise picks
            // between violet and blue.
            double neb = smooth(0.45, 0.85, n);
            col = Screen(col, mix(hex(0x2a0c48), hex(0x0c2a50), Noise(x, y, 200, 54)) * (neb * 0.55));
            // Horizon glow.
            double hz = std::exp(-std::pow((y - 470.0) / 28, 2)) * std::exp(-std::pow((x - 360.0) / 300, 2));
            col = Screen(col, hex(0x7a40c0) * (hz * 0.6));
            // Stars.
            double h = Hash(x / 2, y / 2, 55);
            // Stars are hashed on 2x2 blocks, the top 0.3 % only, and never below y 440.
            if (h > 0.997 && y < 440)
                col = Screen(col, hex(0xe8e0ff) * ((h - 0.997) / 0.003));
            // Light of the orb.
            double d = len(V2{x - orb.x, y - orb.y});
            double ang = std::atan2(y - orb.y, x - orb.x);
            // Angular noise on 40 × angle gives streaks around the orb.
            double rays = 0.5 + 0.5 * Noise(ang * 40 + 300, 0, 1, 56);
            col = Screen(col, hex(0xb080ff) * (std::exp(-d / 70) * 0.8 + std::exp(-d / 200) * 0.3 * rays));
            c.at(x, y) = col;
        }
    }
    // The standing stone: a tapered slab with a pointed top.
    auto stoneDist = [](double x, double y) {
        double top = 150, bottom = 600;
        double t = clamp01((y - top) / (bottom - top));
        double halfw = 52 + 16 * t;
        double dx = std::fabs(x - 360) - halfw;
        double peak = top - 30 + std::fabs(x - 360) * 0.55; // sloped crown
        double dy = peak - y;
        return std::max(dx, dy);
    };
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            double d = stoneDist(x + 0.5, y + 0.5);
            if (d > 1)
                continue;
            // Grain: noise stretched vertically (y × 0.25) mixed with a coarser octave.
            double grain = Noise(x * 1.0, y * 0.25, 6, 57) * 0.5 + Noise(x, y, 24, 58) * 0.5;
            double fy = (double)y / CH;
            RGB col = mix(hex(0x261a38), hex(0x0a0612), clamp01(fy * 1.1)) * (0.75 + 0.45 * grain);
            // Rim light from the orb on the left and right edges.
            double edge = std::exp(d / 5.0);
            col = Screen(col, hex(0xb890ff) * (edge * 0.8 * (1.1 - fy)));
            // Faint light across the face from the orb above.
            col = Screen(col, hex(0x3a2060) * (0.5 * std::exp(-(y - 150) / 160.0)));
            // Runes glowing down the middle of the stone.
            for (int i = 0; i < 9; i++) {
                double ry = 190 + i * 44;
                // Each rune occupies 16 by 26 px from x 352, y ry; q maps that cell to the unit
                // box.
                V2 q = {(x - 352.0) / 16, (y - ry) / 26};
                // Pixels more than half a cell outside the rune's box skip it.
                if (q.x < -0.5 || q.x > 1.5 || q.y < -0.5 || q.y > 1.5)
                    continue;
                // Multiplying by 16 turns the unit distance back into pixels across; down the cell
                // it is scaled by 16 rather than 26.
                double rd = RuneDist(q, i + 3) * 16;
                // A sharp line core plus a 5 px halo, screened in.
                col = Screen(col, hex(0x60e0ff) * (std::exp(-rd * rd / 3.0) * 0.9 + std::exp(-rd / 5) * 0.25));
            }
            Blend(c.at(x, y), col, 0.5 - d);
        }
    }
    // The orb.
    for (int y = 0; y < CH; y++) {
        for (int x = 0; x < CW; x++) {
            V2 p = {x - orb.x, y - orb.y};
            double d = len(p);
            if (d > orbR + 1)
                continue;
            // z is the height of a sphere of radius orbR above the pixel, so (x, y, z) / orbR is a
            // unit normal inside the disc.
            double z = std::sqrt(std::max(0.0, orbR * orbR - d * d)) / orbR;
            V3 n = {p.x / orbR, p.y / orbR, z};
            double lit = clamp01(Dot(n, Norm({-0.4, -0.6, 0.7})));
            RGB col = mix(hex(0x6a38c8), hex(0xf4ecff), std::pow(lit, 1.5));
            // A tight highlight with exponent 30 screened on top.
            col = Screen(col, hex(0xffffff) * std::pow(lit, 30));
            // (1 - z) is 0 at the disc's centre and 1 at its rim, adding violet toward the limb.
            col = Screen(col, hex(0xc090ff) * (1 - z) * 0.8);
            // orbR + 0.5 - d antialiases the disc edge over one pixel.
            Blend(c.at(x, y), col, orbR + 0.5 - d);
        }
    }
    Sparkle(c, orb.x - 12, orb.y - 14, 60, hex(0xffffff), 0.7);

    // "ORVALITH" across the stone, "THE" above it.
    LetterStyle st;
    st.sx = 0.86;
    st.sy = 1.5;
    st.pen = 29;
    st.tracking = 6;
    st.corner = 20;
    // The ORVALITH box starts at y 292 and is 150 px high.
    TextLayout t = Centred("ORVALITH", st, 360, 292);
    Field face = TextField(t, CW, CH);
    const double top = t.y0, height = 100 * st.sy;

    LetterStyle sm;
    sm.sx = 0.42;
    sm.sy = 0.5;
    sm.pen = 11;
    sm.tracking = 26;
    // "THE" is 50 px high, so its box spans y 236 to 286, just above ORVALITH.
    TextLayout tt = Centred("THE", sm, 360, 236);
    Field faceThe = TextField(tt, CW, CH);

    LetterLook k;
    k.bevel = 12;
    k.profile = 1;
    k.slope = 1.0;
    k.light = Norm({-0.3, -0.85, 0.5});
    k.extrude = {0, 1};
    k.depth = 12;
    k.face = [&](double, double y, V3 n, double s) {
        double v = (y - top) / height;
        RGB stone = Ramp({{0, 0xf6f0ff}, {0.4, 0xc8b8f0}, {0.7, 0x7a60b8}, {1, 0x3a2470}}, v);
        double lit = Dot(n, k.light);
        // The flat keeps the ramp; bevels are scaled between 0.35 and 1.25 by how much they face
        // the light.
        RGB col = s >= 1 ? stone : stone * (0.35 + 0.9 * clamp01(lit));
        // Gold where the chisel ridge catches the light.
        col = Screen(col, hex(0xffc860) * (Spec(n, k.light, 12) * (s < 1 ? 0.9 : 0.0)));
        return col;
    };
    k.side = [](double, double, double t, double shade) {
        RGB base = mix(hex(0x3a1c5a), hex(0x0a0414), t);
        return base * (0.7 + 0.3 * shade);
    };
    k.outline = hex(0xffc860);
    k.outlineWidth = 2.2;
    k.rim = hex(0xfff0c0);
    k.rimWidth = 1.2;
    k.glow = hex(0x9050ff);
    k.glowRadius = 16;
    k.glowAmount = 0.5;
    k.shadowOffset = {0, 12};
    k.shadowBlur = 10;
    k.shadowAlpha = 0.7;
    PaintLettering(c, face, k);

    // kt keeps the default light and has no depth, so its side shader is never called and no rim
    // or shadow is drawn.
    LetterLook kt;
    kt.bevel = 4;
    kt.profile = 0;
    kt.slope = 1.0;
    kt.face = [&](double, double, V3 n, double) {
        RGB col = mix(hex(0xb07010), hex(0xffe8a0), clamp01(Dot(n, kt.light) * 1.2));
        return col;
    };
    kt.outline = hex(0x000000);
    kt.outlineWidth = 2;
    kt.glow = hex(0xffb040);
    kt.glowRadius = 8;
    kt.glowAmount = 0.5;
    PaintLettering(c, faceThe, kt);
    // Two thin gold rules either side of "THE".
    double theW = TextWidth("THE", sm);
    for (int side = -1; side <= 1; side += 2) {
        double x0 = 360 + side * (theW / 2 + 16), x1 = 360 + side * (theW / 2 + 150);
        for (int y = 250; y < 262; y++) {
            for (int x = 0; x < CW; x++) {
                double lo = std::min(x0, x1), hi = std::max(x0, x1);
                if (x < lo || x > hi)
                    continue;
                // fade is 1 at the inner end x0 and 0 at the outer end.
                double fade = 1 - std::fabs(x - x0) / (hi - lo);
                // A Gaussian about a pixel thick around y 255.5, inside the "THE" box.
                double v = std::exp(-std::pow(y - 255.5, 2) / 1.2) * fade;
                c.at(x, y) = Screen(c.at(x, y), hex(0xffd080) * v);
            }
        }
    }
    // The width of "ORVAL" is the right edge of its L, so the glint sits just past it on the cap
    // line.
    Sparkle(c, t.x0 + TextWidth("ORVAL", st) + 2, top + 2, 34, hex(0xffffff), 0.9);
}

} // namespace

// Paints the chosen logo at 720 by 576, halves it to 360 by 288, writes that as PPM when
// previewPath is not empty, and returns the dithered RGB565 pixels row by row. An id outside the
// four cases leaves the canvas black.
std::vector<unsigned short> PaintLogo(LogoId id, const std::string &previewPath)
{
    Canvas c(CW, CH);
    switch (id) {
    case LOGO_ZOLVANE:
        PaintZolvane(c);
        break;
    case LOGO_KALMETH:
        PaintKalmeth(c);
        break;
    case LOGO_OSTREL:
        PaintOstrel(c);
        break;
    case LOGO_ORVALITH:
        PaintOrvalith(c);
        break;
    }
    Canvas small = Downsample2(c);
    if (!previewPath.empty())
        WritePPM(previewPath, small);
    return ToRGB565(small);
}
