// Paints the splash logo: the first group's name in violet lettering with a
// lit bevel and a soft shadow, 360 x 39 pixels, and writes it as the splash
// part's run-length code: skip words (1..1535 pixels) and pixel words
// (intensity << 12 | colour band << 8 | offset in the band), ending with 0.
//
// The colours come from the strip the part builds: band b and offset o pick
// strip pixel ((o + base[b]) * 85) >> 8, so the painter chooses a strip
// position per pixel and finds a band that reaches it.
//
// Usage: gen_splash OUT.cpp [PREVIEW.ppm]
#include "../intro/logo_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace art;

static const int W = 360, H = 39, SS = 4; // final size and supersampling
static const int BAND_BASE[16] = {0, 0, 0, 0, 0, 0, 1162, 1025, 973, 886, 735, 584, 557, 393, 256, 0};

// A band and offset that land exactly on strip position k, trying the bands
// from 'first' on (wrapping inside 6..15) so that neighbouring rows use
// different bands. Returns false when no band reaches k.
static bool FindBand(int k, int first, int *band, int *offset)
{
    for (int i = 0; i < 10; i++) {
        int b = 6 + (first - 6 + i) % 10;
        // Smallest o with ((o + base) * 85) >> 8 == k.
        int o = (k * 256 + 84) / 85 - BAND_BASE[b];
        if (o < 0 || o > 255)
            continue;
        if (((o + BAND_BASE[b]) * 85) >> 8 != k)
            continue;
        *band = b;
        *offset = o;
        return true;
    }
    return false;
}

struct Pixel {
    int f = 0; // 0: transparent
    int k = 0; // strip position
};

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen_splash OUT.cpp [PREVIEW.ppm]\n");
        return 1;
    }
    const int CW = W * SS, CH = H * SS;
    LetterStyle st;
    st.sx = 0.40 * SS;
    st.sy = 0.33 * SS;
    st.pen = 6.2 * SS;
    st.slant = 0.18;
    st.tracking = 10;
    st.corner = 22;
    TextLayout t;
    t.text = "ZOLVANE";
    t.style = st;
    double tw = TextWidth(t.text, st) + st.slant * 100 * st.sy;
    t.x0 = CW / 2.0 - tw / 2;
    t.y0 = 2.5 * SS;
    Field face = TextField(t, CW, CH);
    Field shadow = Blur(Offset(face, -1.0 * SS), 2 * SS, 2);

    std::vector<Pixel> img((size_t)W * H);
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            double cover = 0, light = 0, shade = 0;
            for (int sy = 0; sy < SS; sy++) {
                for (int sx = 0; sx < SS; sx++) {
                    int px = x * SS + sx, py = y * SS + sy;
                    double d = face.at(px, py);
                    double c = clamp01(0.5 - d);
                    cover += c;
                    // Bevel: within 1.6 pixels of the edge the face tilts; light from the upper left.
                    double depth = clamp01(-d / (1.6 * SS));
                    V2 g = Gradient(face, px, py);
                    double lit = 0.5 + 0.5 * (g.x * -0.6 + g.y * -0.8) * (1 - depth);
                    light += c * lit;
                    // Shadow: a soft copy below and to the right.
                    double s = clamp01(0.5 - shadow.sample(px - 1.2 * SS, py - 1.2 * SS) / (1.5 * SS));
                    shade += s * (1 - c);
                }
            }
            const double n = SS * SS;
            cover /= n;
            shade /= n;
            Pixel &p = img[(size_t)y * W + x];
            if (cover > 0.02) {
                double l = light / (cover * n);
                double fy = (double)y / (H - 1);
                // Face: from the bright violet at the top to magenta at the foot;
                // lit bevels lean towards the peak, dark ones towards magenta.
                double pos = 386 - 22 * fy + 10 * (l - 0.5);
                p.k = (int)std::lround(std::clamp(pos, 361.0, 392.0));
                p.f = (int)std::lround(std::clamp(cover * (0.55 + 0.6 * l), 0.0, 1.0) * 15);
            } else if (shade > 0.04) {
                // Shadow in the darker copy of the band, faint.
                p.k = 84 - (int)std::lround(8 * (1 - shade));
                p.f = (int)std::lround(std::clamp(shade, 0.0, 1.0) * 9);
            }
        }
    }

    // Run-length code: rows follow one another without break.
    std::vector<unsigned short> code;
    int skip = 0;
    auto flushSkip = [&]() {
        while (skip > 0) {
            int s = std::min(skip, 1535);
            code.push_back((unsigned short)s);
            skip -= s;
        }
    };
    int bandsUsed = 0;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const Pixel &p = img[(size_t)y * W + x];
            int b = 0, o = 0;
            if (p.f < 1 || !FindBand(p.k, 6 + (y + x / 40) % 10, &b, &o)) {
                skip++;
                continue;
            }
            flushSkip();
            bandsUsed |= 1 << b;
            code.push_back((unsigned short)((std::min(p.f, 15) << 12) | (b << 8) | o));
        }
    }
    // Trailing blank pixels need no code: the drawing ends at the 0 word.
    code.push_back(0);

    FILE *out = fopen(argv[1], "w");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "// Generated by gen_splash: the splash logo's run-length code.\n");
    fprintf(out, "extern \"C\" const unsigned short g_pZolLogo[%zu] = {\n", code.size());
    for (size_t i = 0; i < code.size(); i++)
        fprintf(out, "%u,%s", code[i], i % 16 == 15 ? "\n" : "");
    fprintf(out, "};\nextern \"C\" const unsigned g_ulZolLogoWords = %zu;\n", code.size());
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }

    if (argc > 2) {
        // Preview: the strip's band colours at full intensity, scaled by f.
        Canvas c(W, H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const Pixel &p = img[(size_t)y * W + x];
                RGB col = p.k > 200 ? hex(0x7f40ff) : hex(0x3f0f7f);
                c.at(x, y) = col * (p.f / 15.0);
            }
        WritePPM(argv[2], c);
    }
    fprintf(stderr, "splash logo: %zu words, bands mask 0x%04x\n", code.size(), bandsUsed);
    return 0;
}
