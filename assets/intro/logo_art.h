// A small painting kit for the intro logos: a float colour canvas, signed
// distance fields of lettering built from strokes, and the shading helpers
// (bevels, extrusion, glows) the four logo designs share.
#ifndef LOGO_ART_H
#define LOGO_ART_H

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct V2 {
    double x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
inline double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline double len(V2 a) { return std::sqrt(dot(a, a)); }

struct RGB {
    double r = 0, g = 0, b = 0;
};
inline RGB operator+(RGB a, RGB b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline RGB operator*(RGB a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline RGB operator*(RGB a, RGB b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline RGB mix(RGB a, RGB b, double t) { return a * (1 - t) + b * t; }
RGB hex(unsigned rgb);

double clamp01(double v);
double smooth(double e0, double e1, double v);

// A float picture, row by row.
struct Canvas {
    int w = 0, h = 0;
    std::vector<RGB> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_) {}
    RGB &at(int x, int y) { return px[(size_t)y * w + x]; }
    const RGB &at(int x, int y) const { return px[(size_t)y * w + x]; }
};

// A scalar field on the same grid (distances, masks, heights).
struct Field {
    int w = 0, h = 0;
    std::vector<float> v;
    Field() {}
    Field(int w_, int h_, float fill = 0) : w(w_), h(h_), v((size_t)w_ * h_, fill) {}
    float &at(int x, int y) { return v[(size_t)y * w + x]; }
    float at(int x, int y) const { return v[(size_t)y * w + x]; }
    // Bilinear read; outside the grid the nearest edge value.
    float sample(double x, double y) const;
};

// ---- Lettering --------------------------------------------------------------------
// Letters are designed on a box 100 units high (y down) and built in canvas
// pixels: 'sx' and 'sy' pixels per unit across and down, strokes of a fixed pen
// width in pixels. Every letter is cut to its box, so diagonals end flat on the
// base and cap lines.
struct Stroke {
    enum Kind { Segment, Ring } kind = Segment;
    V2 a, b;                     // segment end points
    bool roundCaps = false;
    double extA = -1, extB = -1; // square caps: how far past each end (-1: half the pen)
    V2 c;                        // ring: centre of a rounded rectangle centre line
    V2 half;                     // ring: half size of that centre line's box
    double radius = 0;           // ring: corner radius of the centre line
    V2 quadrant;                 // ring: (0, 0) whole, else the corner kept (signs)
};

struct LetterStyle {
    double pen = 24;         // stroke width in pixels
    double sx = 1, sy = 1;   // pixels per letter unit, across and down
    double corner = 26;      // radius of rounded corners (S, O, R) in units
    bool roundCaps = false;  // round pen instead of square cut ends
    double slant = 0;        // italic shear: x shift per pixel of height above the base
    double tracking = 8;     // gap between letters in units
    double crossbar = 50;    // height of E, H and R bars (units from the top)
};

struct Letter {
    double advance = 0; // pixels
    double height = 0;  // pixels
    std::vector<Stroke> strokes;
};

Letter MakeLetter(char c, const LetterStyle &st);

// A line of lettering placed on the canvas, top-left of the first letter's box
// at (x0, y0). Returns its signed distance field in pixels (negative inside).
struct TextLayout {
    std::string text;
    LetterStyle style;
    double x0 = 0, y0 = 0;
};
double TextWidth(const std::string &text, const LetterStyle &st); // pixels, without slant
Field TextField(const TextLayout &t, int w, int h);

// Unions and the like on fields of the same size.
Field Union(const Field &a, const Field &b);
Field Offset(const Field &a, double d);

// Signed distance to the shape swept along direction dir for 'depth' pixels
// (the extrusion of a letter); also returns how far along the sweep the
// nearest covering copy lies (0..1) in 'along'.
Field Extrude(const Field &face, V2 dir, double depth, Field *along);

// Gradient of a field by central differences (in units per pixel).
V2 Gradient(const Field &f, int x, int y);

// Box blur of a field, radius r, applied 'passes' times (close to a Gaussian).
Field Blur(const Field &f, int r, int passes);
// Coverage 0..1 of a signed distance field with a one-pixel soft edge.
Field Coverage(const Field &d, double soft = 1.0);

// ---- Output ------------------------------------------------------------------------
// Halves the canvas size by averaging 2x2 blocks.
Canvas Downsample2(const Canvas &c);
// To RGB565 with a 4x4 ordered dither.
std::vector<unsigned short> ToRGB565(const Canvas &c);
void WritePPM(const std::string &path, const Canvas &c);
void WritePPM565(const std::string &path, const std::vector<unsigned short> &px, int w, int h);

// Deterministic hash noise in 0..1.
double Hash(int x, int y, int seed);
// Smooth value noise in 0..1 with the given cell size.
double Noise(double x, double y, double cell, int seed);

} // namespace art

#endif
