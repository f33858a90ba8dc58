// The painting kit behind the intro logos (see logo_art.h).
#include "logo_art.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace art {

// Splits a 0xRRGGBB integer into channels scaled to 0..1, ignoring bits above the low 24;
// hex(0xff8000) gives (1, about 0.502, 0).
RGB hex(unsigned rgb)
{
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

// Values below 0 become 0 and values above 1 become 1; colours and coverages are squeezed into
// range with it throughout.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Smoothstep from e0 to e1: 0 at or before e0, 1 at or past e1, with zero slope at both ends. e0
// may be larger than e1 to get a falling edge, as the Ostrel sun disc does; equal edges divide by
// zero.
double smooth(double e0, double e1, double v)
{
    double t = clamp01((v - e0) / (e1 - e0));
    // 3t² - 2t³; for t = 0.25 it gives 0.15625.
    return t * t * (3 - 2 * t);
}

float Field::sample(double x, double y) const
{
    // Clamping to just under the last index keeps ix + 1 and iy + 1 on the grid, so the four reads
    // stay in range; the grid needs at least two columns and two rows, and points outside read the
    // border values.
    x = std::clamp(x, 0.0, (double)w - 1.001);
    y = std::clamp(y, 0.0, (double)h - 1.001);
    int ix = (int)x, iy = (int)y;
    double fx = x - ix, fy = y - iy;
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    // Bilinear blend: with fx = 0.25, a = 0 and b = 4, the upper row gives 1.
    return (float)((a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy);
}

// ---- Lettering --------------------------------------------------------------------

namespace {

// Signed distance to an axis-aligned box centred on the origin with half sizes half: the Euclidean
// distance to the box outside, minus the distance to the nearest side inside. For half = (3, 2), p
// = (5, 0) gives 2 and p = (0, 0) gives -2.
double BoxDist(V2 p, V2 half)
{
    double qx = std::fabs(p.x) - half.x, qy = std::fabs(p.y) - half.y;
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0);
}

// Shrinking the box by r and subtracting r rounds its corners with radius r while the straight
// sides stay where half puts them.
double RoundBoxDist(V2 p, V2 half, double r) { return BoxDist(p, {half.x - r, half.y - r}) - r; }

// Signed distance from p to one stroke drawn with pen half width h: distance to the stroke's
// centre line minus h, negative inside the ink.
double StrokeDist(const Stroke &s, V2 p, double h)
{
    if (s.kind == Stroke::Segment) {
        V2 d = s.b - s.a;
        double l = len(d);
        // A zero-length segment takes this branch with a dummy direction, so it draws a round dot
        // instead of dividing by zero below.
        if (s.roundCaps || l < 1e-9) {
            V2 u = l < 1e-9 ? V2{1, 0} : d * (1 / l);
            // Projects onto the segment and clamps to its ends; past an end the distance is to the
            // end point itself, which makes the round cap.
            double t = std::clamp(dot(p - s.a, u), 0.0, l);
            return len(p - (s.a + u * t)) - h;
        }
        V2 u = d * (1 / l);
        // Square caps are handled in a frame centred on the segment's midpoint, with the first
        // axis along the segment.
        V2 rel = p - (s.a + s.b) * 0.5;
        // An extension of -1 means half the pen, so a plain square cap sticks out as far as the
        // pen is wide on each side; 0 cuts the stroke flat at the end point, as Path does where a
        // run meets a corner arc.
        double ea = s.extA < 0 ? h : s.extA, eb = s.extB < 0 ? h : s.extB;
        // The box spans -ea to l + eb along the segment, so its centre moves (eb - ea)/2 from the
        // midpoint; for l = 100, ea = 12 and eb = 0 the centre shifts by -6 and the half length is
        // 56.
        V2 local = {dot(rel, u) - (eb - ea) / 2, rel.x * -u.y + rel.y * u.x};
        return BoxDist(local, {l / 2 + (ea + eb) / 2, h});
    }
    if (s.quadrant.x != 0) {
        // A quarter arc with round ends: exact distances on both sides of the
        // joints, so bevels run through them without a seam.
        V2 q = p - s.c;
        // When q lies in the kept quadrant the distance is to the circle; elsewhere it is to the
        // nearer arc end, both ends lying on the axes through the centre.
        if (q.x * s.quadrant.x >= 0 && q.y * s.quadrant.y >= 0)
            return std::fabs(len(q) - s.radius) - h;
        V2 e1 = {s.quadrant.x * s.radius, 0}, e2 = {0, s.quadrant.y * s.radius};
        return std::min(len(q - e1), len(q - e2)) - h;
    }
    // A whole ring: the absolute value of the rounded-box distance is the distance to its outline,
    // so the pen traces the rounded rectangle centre line.
    double ring = std::fabs(RoundBoxDist(p - s.c, s.half, s.radius)) - h;
    return ring;
}

// Builds letters in pixels: X() and Y() turn letter units into pixels, the pen's
// half width 'h' is already in pixels.
struct Builder {
    // Supplies the scale factors and cap style; held by reference, so the caller's style must
    // outlive the builder.
    const LetterStyle &st;
    // The letter being filled; every helper appends to its strokes.
    Letter &L;
    // Pen half width in pixels, which MakeLetter sets to st.pen / 2.
    double h;
    double X(double u) const { return u * st.sx; }
    double Y(double v) const { return v * st.sy; }
    // Appends a straight stroke with the style's cap choice and returns a reference so the caller
    // can set extA or extB; the reference is only good until the next push_back, which may move
    // the vector's storage.
    Stroke &Seg(V2 a, V2 b)
    {
        Stroke s;
        s.a = a;
        s.b = b;
        s.roundCaps = st.roundCaps;
        L.strokes.push_back(s);
        return L.strokes.back();
    }
    // A rounded-rectangle centre line between two corners (pixels).
    void Ring(double x1, double y1, double x2, double y2, double r)
    {
        Stroke s;
        s.kind = Stroke::Ring;
        s.c = {(x1 + x2) / 2, (y1 + y2) / 2};
        s.half = {(x2 - x1) / 2, (y2 - y1) / 2};
        // The corner radius is held to the smaller half side, so a flat box becomes a stadium
        // instead of overlapping corners.
        s.radius = std::min(r, std::min(s.half.x, s.half.y));
        L.strokes.push_back(s);
    }
    // A path of straight runs whose inner corners are rounded with radius r
    // (pixels): runs between the tangent points and a quarter ring per corner.
    void Path(const std::vector<V2> &pts, double r)
    {
        size_t n = pts.size();
        std::vector<V2> a(n), b(n);
        // a[i] and b[i] first hold the full run from point i to i + 1; the corner loop then pulls
        // the ends back to the tangent points. Fewer than two points add nothing.
        for (size_t i = 0; i + 1 < n; i++) {
            a[i] = pts[i];
            b[i] = pts[i + 1];
        }
        for (size_t i = 1; i + 1 < n; i++) {
            V2 in = pts[i] - pts[i - 1], out = pts[i + 1] - pts[i];
            // Each corner's radius is at most half the shorter neighbouring run, so two corners
            // sharing a run never use more than all of it.
            double rr = std::min(r, std::min(len(in), len(out)) * 0.5);
            V2 ui = in * (1 / len(in)), uo = out * (1 / len(out));
            b[i - 1] = pts[i] - ui * rr;
            a[i] = pts[i] + uo * rr;
            Stroke s;
            s.kind = Stroke::Ring;
            // The arc centre lies rr back along the incoming run and rr along the outgoing one: a
            // corner at (10, 10) reached moving left and left moving down (ui = (-1, 0), uo = (0,
            // 1)) with rr = 5 gets its centre at (15, 15).
            s.c = pts[i] - ui * rr + uo * rr;
            s.half = {rr, rr};
            s.radius = rr;
            V2 toCorner = pts[i] - s.c;
            // The signs point from the centre toward the original corner and pick the quarter of
            // the ring that bends round it; in the example toCorner = (-5, -5) gives (-1, -1).
            s.quadrant = {toCorner.x > 0 ? 1.0 : -1.0, toCorner.y > 0 ? 1.0 : -1.0};
            L.strokes.push_back(s);
        }
        for (size_t i = 0; i + 1 < n; i++) {
            Stroke &s = Seg(a[i], b[i]);
            // Runs always get square ends: interior ends are cut flat to butt against the arcs,
            // while the path's own first start and last end keep the default half-pen extension.
            s.roundCaps = false;
            if (i != 0)
                s.extA = 0;
            if (i + 2 != n)
                s.extB = 0;
        }
    }
};

} // namespace

// Builds one letter's strokes in pixels from a design 100 units high. Characters without a case
// print a message and get only an advance, as the space does.
Letter MakeLetter(char c, const LetterStyle &st)
{
    Letter L;
    Builder B{st, L, st.pen / 2};
    const double h = st.pen / 2;
    // H is the cap height in pixels; r converts the corner radius with the smaller of the two
    // scales and caps it at half the height, so corner 26 with sx 0.96 and sy 1.42 gives 24.96 px.
    const double H = B.Y(100), cb = B.Y(st.crossbar), r = std::min(st.corner * std::min(st.sx, st.sy), H / 2);
    const double over = B.Y(12); // how far diagonals and stems run past the box before the cut
    // A vertical stem at x that overshoots top and bottom by 'over'; the box cut in TextField
    // trims it flat on the base and cap lines.
    auto vstem = [&](double x) { B.Seg({x, -over}, {x, H + over}); };
    switch (c) {
    case 'A': {
        double w = B.X(96);
        double bar = B.Y(st.crossbar + 24);
        // The apex sits slightly above the top so the box cut flattens it.
        V2 foot = {h * 1.2, H + over}, apex = {w / 2, -B.Y(6)};
        B.Seg(foot, apex);
        B.Seg({w - foot.x, foot.y}, apex);
        // Finds where the bar's height crosses the left diagonal by interpolating along foot to
        // apex, so the bar ends inside the diagonals.
        double t = (bar - apex.y) / (foot.y - apex.y);
        double xl = apex.x + (foot.x - apex.x) * t;
        B.Seg({xl, bar}, {w - xl, bar});
        L.advance = w;
        break;
    }
    case 'E': {
        double w = B.X(68);
        vstem(h);
        B.Seg({h, h}, {w - h, h});
        B.Seg({h, cb}, {w - h - B.X(8), cb});
        B.Seg({h, H - h}, {w - h, H - h});
        L.advance = w;
        break;
    }
    case 'H': {
        double w = B.X(80);
        vstem(h);
        vstem(w - h);
        B.Seg({h, cb}, {w - h, cb});
        L.advance = w;
        break;
    }
    case 'I':
        vstem(h);
        // The advance equals the pen width, so the stem fills its box exactly.
        L.advance = 2 * h;
        break;
    case 'K': {
        double w = B.X(80);
        vstem(h);
        V2 s0 = {h, B.Y(62)}, s1 = {w - h * 1.05, -B.Y(4)};
        B.Seg(s0, s1);
        // The lower leg starts 36 % of the way along the upper arm, not at the stem.
        V2 m = s0 + (s1 - s0) * 0.36;
        B.Seg(m, {w - h * 1.05, H + B.Y(4)});
        L.advance = w;
        break;
    }
    case 'L': {
        double w = B.X(64);
        vstem(h);
        B.Seg({h, H - h}, {w - h, H - h});
        L.advance = w;
        break;
    }
    case 'M': {
        double w = B.X(100);
        vstem(h);
        vstem(w - h);
        B.Seg({h * 0.9, -B.Y(4)}, {w / 2, H - B.Y(4)});
        B.Seg({w - h * 0.9, -B.Y(4)}, {w / 2, H - B.Y(4)});
        L.advance = w;
        break;
    }
    case 'N': {
        double w = B.X(82);
        vstem(h);
        vstem(w - h);
        B.Seg({h, -B.Y(2)}, {w - h, H + B.Y(2)});
        L.advance = w;
        break;
    }
    case 'O': {
        double w = B.X(86);
        B.Ring(h, h, w - h, H - h, r + B.Y(4));
        L.advance = w;
        break;
    }
    case 'R': {
        double w = B.X(80);
        double mid = cb + B.Y(6);
        vstem(h);
        B.Ring(h, h, w - h, mid, r);
        B.Seg({h, h}, {w / 2, h});
        B.Seg({h, mid}, {w / 2, mid});
        // The leg gets a flat start so no square cap sticks out where it leaves the bowl.
        B.Seg({w * 0.42, mid}, {w - h * 1.1, H + B.Y(4)}).extA = 0;
        L.advance = w;
        break;
    }
    case 'S': {
        double w = B.X(78);
        // The S's radius is kept to about half the gap between the top and middle strokes (plus 2
        // units), so the upper bends fit inside the bowl.
        double rr = std::min(r, (cb - 2 * h) * 0.5 + B.Y(2));
        // The path starts at the right edge on the top stroke and ends at x = 0 on the bottom one,
        // so both terminals reach the letter box and are cut flat by it.
        B.Path({{w, h}, {h, h}, {h, cb}, {w - h, cb}, {w - h, H - h}, {0, H - h}}, rr);
        L.advance = w;
        break;
    }
    case 'T': {
        double w = B.X(78);
        B.Seg({h, h}, {w - h, h});
        B.Seg({w / 2, -over}, {w / 2, H + over});
        L.advance = w;
        break;
    }
    case 'V': {
        double w = B.X(86);
        B.Seg({h * 1.2, -B.Y(10)}, {w / 2, H + B.Y(6)});
        B.Seg({w - h * 1.2, -B.Y(10)}, {w / 2, H + B.Y(6)});
        L.advance = w;
        break;
    }
    case 'Z': {
        double w = B.X(74);
        B.Seg({h, h}, {w - h, h});
        B.Seg({h, H - h}, {w - h, H - h});
        B.Seg({w - h * 1.1, h}, {h * 1.1, H - h});
        L.advance = w;
        break;
    }
    case ' ':
        // No strokes, so TextField skips the letter and only its advance moves the next one.
        L.advance = B.X(34);
        break;
    default:
        std::fprintf(stderr, "no letter '%c'\n", c);
        L.advance = B.X(40);
        break;
    }
    L.height = H;
    return L;
}

// Sums advances plus tracking only between letters, so one letter's width is its advance alone;
// slant is left out, and Centred adds it itself. Each letter is built just to read its advance.
double TextWidth(const std::string &text, const LetterStyle &st)
{
    double w = 0;
    for (size_t i = 0; i < text.size(); i++) {
        w += MakeLetter(text[i], st).advance;
        if (i + 1 < text.size())
            w += st.tracking * st.sx;
    }
    return w;
}

// Renders a line of lettering into a w by h signed distance field sampled at pixel centres, in
// pixels.
Field TextField(const TextLayout &t, int w, int h)
{
    std::vector<Letter> letters;
    std::vector<double> at;
    double x = 0;
    for (char c : t.text) {
        letters.push_back(MakeLetter(c, t.style));
        at.push_back(x);
        // Each letter's left edge is the running sum of earlier advances and tracking, matching
        // TextWidth.
        x += letters.back().advance + t.style.tracking * t.style.sx;
    }
    const double hw = t.style.pen / 2;
    const double H = 100 * t.style.sy;
    Field f(w, h);
    for (int py = 0; py < h; py++) {
        for (int px = 0; px < w; px++) {
            double v = py + 0.5 - t.y0;
            // Shears the sample point instead of the strokes: at the base line (v = H) the shift
            // is zero and at the cap line it is slant * H, so with slant 0.22 and H 142 the tops
            // lean 31.24 px to the right.
            double u = px + 0.5 - t.x0 - t.style.slant * (H - v);
            // Starts from a large sentinel; a pixel with no letter near it keeps about 1e9.
            double best = 1e9;
            for (size_t i = 0; i < letters.size(); i++) {
                const Letter &L = letters[i];
                if (L.strokes.empty())
                    continue;
                V2 p = {u - at[i], v};
                // Skips a letter whose box is further away horizontally than the best distance so
                // far: its clipped distance is at least that gap, so skipping cannot change the
                // result, and the 2 px margin keeps the test loose.
                if (p.x < -best - 2 || p.x > L.advance + best + 2)
                    continue;
                double d = 1e9;
                for (const Stroke &s : L.strokes)
                    d = std::min(d, StrokeDist(s, p, hw));
                // Intersects the union of strokes with the letter's box [0, advance] x [0, H],
                // which cuts overshooting stems and diagonals flat.
                d = std::max(d, BoxDist(p - V2{L.advance / 2, H / 2}, {L.advance / 2, H / 2}));
                best = std::min(best, d);
            }
            f.at(px, py) = (float)best;
        }
    }
    return f;
}

// Pixelwise minimum, the union of two shapes; the result takes a's size and b needs at least as
// many values.
Field Union(const Field &a, const Field &b)
{
    Field r(a.w, a.h);
    for (size_t i = 0; i < a.v.size(); i++)
        r.v[i] = std::min(a.v[i], b.v[i]);
    return r;
}

// Subtracting d grows the shape by d pixels, or shrinks it for negative d.
Field Offset(const Field &a, double d)
{
    Field r = a;
    for (float &v : r.v)
        v -= (float)d;
    return r;
}

Field Extrude(const Field &face, V2 dir, double depth, Field *along)
{
    double l = len(dir);
    V2 u = dir * (1 / l);
    Field r(face.w, face.h, 1e9f);
    if (along)
        *along = Field(face.w, face.h, 1.0f);
    // The face is sampled every half pixel along the sweep, with at least two steps, so the result
    // is the minimum over those samples rather than an exact sweep.
    int steps = std::max(2, (int)(depth * 2));
    for (int y = 0; y < face.h; y++) {
        for (int x = 0; x < face.w; x++) {
            float best = 1e9f;
            float first = 1.0f;
            for (int k = 0; k <= steps; k++) {
                double t = depth * k / steps;
                // A pixel lies in the extruded body if some copy of the face moved along dir
                // covers it, so the face is read at the pixel moved back along dir.
                float d = face.sample(x - u.x * t, y - u.y * t);
                if (d < best)
                    best = d;
                // along keeps the smallest sweep fraction that covers the pixel, the copy nearest
                // the face; pixels never covered stay at 1. With 32 steps, first cover at step 8
                // gives 0.25.
                if (d < 0 && first >= 1.0f)
                    first = (float)(t / depth);
            }
            r.at(x, y) = best;
            if (along)
                along->at(x, y) = first;
        }
    }
    return r;
}

// Central differences inside and one-sided differences on the border; max(1, ...) keeps a
// one-pixel-wide field from dividing by zero.
V2 Gradient(const Field &f, int x, int y)
{
    int x0 = std::max(0, x - 1), x1 = std::min(f.w - 1, x + 1);
    int y0 = std::max(0, y - 1), y1 = std::min(f.h - 1, y + 1);
    return {(f.at(x1, y) - f.at(x0, y)) / std::max(1, x1 - x0), (f.at(x, y1) - f.at(x, y0)) / std::max(1, y1 - y0)};
}

// Each pass runs a horizontal and then a vertical running-sum box filter of width 2r + 1,
// extending the edges by repeating border values.
Field Blur(const Field &f, int r, int passes)
{
    Field a = f, b(f.w, f.h);
    for (int p = 0; p < passes; p++) {
        for (int y = 0; y < a.h; y++) {
            double s = 0;
            // Seeds the sum with the window centred on x = 0, whose left half repeats column 0.
            for (int k = -r; k <= r; k++)
                s += a.at(std::clamp(k, 0, a.w - 1), y);
            for (int x = 0; x < a.w; x++) {
                b.at(x, y) = (float)(s / (2 * r + 1));
                // Slides the window one pixel by adding the entering column and removing the
                // leaving one, both clamped to the edge, so each pixel costs two reads whatever r
                // is.
                s += a.at(std::min(x + r + 1, a.w - 1), y) - a.at(std::max(x - r, 0), y);
            }
        }
        for (int x = 0; x < a.w; x++) {
            double s = 0;
            for (int k = -r; k <= r; k++)
                s += b.at(x, std::clamp(k, 0, a.h - 1));
            for (int y = 0; y < a.h; y++) {
                a.at(x, y) = (float)(s / (2 * r + 1));
                s += b.at(x, std::min(y + r + 1, a.h - 1)) - b.at(x, std::max(y - r, 0));
            }
        }
    }
    return a;
}

Field Coverage(const Field &d, double soft)
{
    Field r(d.w, d.h);
    // With soft = 1 a distance of 0 gives 0.5 coverage, -0.5 full and +0.5 none; soft = 2 spreads
    // that ramp over 2 px.
    for (size_t i = 0; i < d.v.size(); i++)
        r.v[i] = (float)clamp01(0.5 - d.v[i] / soft);
    return r;
}

// ---- Output ------------------------------------------------------------------------

Canvas Downsample2(const Canvas &c)
{
    // Integer halving drops a trailing odd row or column.
    Canvas r(c.w / 2, c.h / 2);
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++)
            r.at(x, y) = (c.at(2 * x, 2 * y) + c.at(2 * x + 1, 2 * y) + c.at(2 * x, 2 * y + 1) + c.at(2 * x + 1, 2 * y + 1)) *
                         0.25;
    return r;
}

std::vector<unsigned short> ToRGB565(const Canvas &c)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<unsigned short> out((size_t)c.w * c.h);
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const RGB &p = c.at(x, y);
            // The ordered-dither threshold for each pixel is (n + 0.5)/16 from its cell in the 4x4
            // matrix, added before truncation: a red of 0.5 scales to 15.5 and becomes 15 or 16
            // depending on the cell, so flat areas average to the in-between level.
            double d = (bayer[y & 3][x & 3] + 0.5) / 16.0;
            int r = std::clamp((int)(clamp01(p.r) * 31 + d), 0, 31);
            int g = std::clamp((int)(clamp01(p.g) * 63 + d), 0, 63);
            int b = std::clamp((int)(clamp01(p.b) * 31 + d), 0, 31);
            // Red goes in the top five bits, green in the middle six and blue in the low five,
            // stored row by row like the canvas.
            out[(size_t)y * c.w + x] = (unsigned short)((r << 11) | (g << 5) | b);
        }
    }
    return out;
}

// Writes binary PPM, 8 bits per channel, rounding each clamped channel to the nearest of 0..255;
// if the path cannot be opened nothing is written and nothing is reported.
void WritePPM(const std::string &path, const Canvas &c)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
    for (const RGB &p : c.px) {
        unsigned char b[3] = {(unsigned char)(clamp01(p.r) * 255 + 0.5), (unsigned char)(clamp01(p.g) * 255 + 0.5),
                              (unsigned char)(clamp01(p.b) * 255 + 0.5)};
        std::fwrite(b, 1, 3, f);
    }
    std::fclose(f);
}

void WritePPM565(const std::string &path, const std::vector<unsigned short> &px, int w, int h)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (unsigned short v : px) {
        // Each field is widened back to 8 bits by scaling, so 31 becomes 255 and 16 becomes 131.
        unsigned char b[3] = {(unsigned char)(((v >> 11) & 31) * 255 / 31), (unsigned char)(((v >> 5) & 63) * 255 / 63),
                              (unsigned char)((v & 31) * 255 / 31)};
        std::fwrite(b, 1, 3, f);
    }
    std::fclose(f);
}

// Mixes coordinates and seed with wrapping unsigned multiplies and xor-shifts, so negative
// coordinates work too; the low 24 bits divided by 2^24 give a value in [0, 1).
double Hash(int x, int y, int seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / (double)0x1000000;
}

// Value noise: hashed values at the lattice of x / cell and y / cell are blended bilinearly with
// smoothstep weights, so there are no creases at cell borders; floor keeps negative coordinates in
// the right cell.
double Noise(double x, double y, double cell, int seed)
{
    x /= cell;
    y /= cell;
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

} // namespace art
