// Demo part: particles. 1500 small sprites on the OSD layer above a cleared
// 8-bit RGB layer follow four time-scripted scenes, each with its own OSD
// palette, and are drawn deepest first.
#include "dp_particles.h"

#include "zol_basictools.h"
#include "zol_lowlevel.h"

// Per shape row r (0..7) of every particle: [0] is the pixel offset of the row's first pixel from
// the particle's offset and [1] is its length; DrawParticles skips a row whose length is below 1.
int g_sprdef[8][2];
// Cleared by Reset and set once the first Paint has done the one-time hardware setup, so a Reset
// makes the next Paint repeat that setup.
int g_bParticlesFirstPaint = 0;

// Picks which of the two OSD areas (A when set) this Paint draws into; flipped at once, so
// consecutive frames alternate areas.
static int s_OSD_FIRST_BUF = 1;
// Picks the RGB back buffer (0x220000 when set, else 0x26C000); flipped only after the blitter has
// finished and just before that buffer is shown.
static int s_RGB_FIRST_BUF = 1;

static const int PARTICLES = 1500;
static const unsigned OSD_AREA_A = 0x150000;
static const unsigned OSD_AREA_B = 0x183000;
// The pixels start this many bytes after the address the OSD header is written to; ZOL_SetOSDPlane
// is given the header address, not the pixels.
static const unsigned OSD_HEADER_SIZE = 12;

static ZOL_Particle s_Particles[PARTICLES];

// ---- Colours ----------------------------------------------------------------------------

namespace {

// base is the 33-entry ramp used directly by scene 4, teal and gold are 64-entry ramps, and
// greenBlue holds a 32-entry green ramp followed by a 32-entry blue one.
struct Tables {
    unsigned base[33];
    unsigned teal[64];
    unsigned gold[64];
    unsigned greenBlue[64];
};

constexpr unsigned Argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// A ramp from dark to light through three colours (each 0..255 per channel).
constexpr unsigned RampEntry(int i, int n, const unsigned (&c)[3][3])
{
    // Two halves: c0 -> c1 over the first, c1 -> c2 over the second.
    const int half = n / 2;
    // Example with n = 64: half is 32, entries 0..31 run from c0 towards c1 over a length of 32,
    // so entry 31 stops short of c1; entries 32..63 run over a length of 31, so entry 63 is
    // exactly c2.
    const int seg = i < half ? 0 : 1;
    const int t = i < half ? i : i - half;
    const int len = i < half ? half : n - half - 1;
    unsigned ch[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
        const int a = (int)c[seg][k], b = (int)c[seg + 1][k];
        // Every result lies between two inputs of 0..255, so no channel can spill into its
        // neighbour in Argb.
        ch[k] = (unsigned)(a + (b - a) * t / (len > 0 ? len : 1));
    }
    return Argb(0xFF, ch[0], ch[1], ch[2]);
}

constexpr Tables MakeTables()
{
    Tables t{};
    // Index 0 has alpha 0; particles never use colour 0, so it serves as the transparent entry.
    t.base[0] = 0x00000000;
    for (unsigned k = 1; k <= 8; k++)
        t.base[k] = 0xFF800000u + (k - 1) * 0x100000u;
    for (unsigned k = 9; k <= 15; k++)
        t.base[k] = 0xFFFF0000u + (k - 8) * 0x2000u;
    t.base[16] = 0xFFFFFF00u;
    for (unsigned k = 17; k <= 23; k++)
        t.base[k] = 0xFFFFFF00u + (k - 16) * 0x20u;
    t.base[24] = 0xFFFFFFFFu;
    const unsigned greys[8] = {0xFFDDDDDD, 0xFFBBBBBB, 0xFF999999, 0xFF777777,
                               0xFF666666, 0xFF555555, 0xFF444444, 0xFF333333};
    for (int k = 0; k < 8; k++)
        t.base[25 + k] = greys[k];

    const unsigned teal[3][3] = {{0x02, 0x10, 0x16}, {0x10, 0x8C, 0x96}, {0xC8, 0xFF, 0xF6}};
    const unsigned gold[3][3] = {{0x1A, 0x0C, 0x02}, {0xC0, 0x78, 0x10}, {0xFF, 0xF0, 0xB0}};
    const unsigned green[3][3] = {{0x04, 0x18, 0x06}, {0x30, 0xA8, 0x3C}, {0xD0, 0xFF, 0xB8}};
    const unsigned blue[3][3] = {{0x04, 0x08, 0x20}, {0x28, 0x60, 0xC8}, {0xC0, 0xE0, 0xFF}};
    for (int i = 0; i < 64; i++) {
        t.teal[i] = RampEntry(i, 64, teal);
        t.gold[i] = RampEntry(i, 64, gold);
    }
    for (int i = 0; i < 32; i++) {
        t.greenBlue[i] = RampEntry(i, 32, green);
        t.greenBlue[32 + i] = RampEntry(i, 32, blue);
    }
    return t;
}

// Built at compile time, so the palettes cost nothing per frame.
constexpr Tables COLOURS = MakeTables();

int S(int a, int phase, int period) { return _intsin(a, phase, period); }
int C(int a, int phase, int period) { return _intcos(a, phase, period); }

void Place(ZOL_Particle &p, int x, int y, int W, int H)
{
    p.offset = y * W + x;
    // Near the bottom edge the row count shrinks (y = H - 3 gives 3 rows); at or below the bottom
    // it is zero or negative and no rows are drawn.
    p.rows = y + 8 < H ? 8 : H - y;
}

} // namespace

// Ascending depth: particles with larger depth are drawn later and cover the others; depths stay
// in the thousands, so the subtraction cannot overflow.
int SortSprites(const void *a, const void *b)
{
    return ((const ZOL_Particle *)a)->depth - ((const ZOL_Particle *)b)->depth;
}

int ZOL_DP_Particles_Reset(void)
{
    g_bParticlesFirstPaint = 0;
    return 1;
}

int ZOL_DP_Particles_Init(unsigned mode)
{
    (void)mode;
    return 1;
}

// Scene boundaries: start s and end e of the scene running at t.
static bool Scene(unsigned t, int *scene, int *s, int *e)
{
    if (t >= 100000)
        return false;
    // Example: t = 25000 gives scene 3 running 20000..30000; scene 4 lasts from 30000 until
    // 100000, after which there is no scene.
    if (t < 30000) {
        *scene = (int)(t / 10000) + 1;
        *s = (*scene - 1) * 10000;
        *e = *s + 10000;
    } else {
        *scene = 4;
        *s = 30000;
        *e = 100000;
    }
    return true;
}

void ZOL_DP_Particles_VisibleRange(unsigned t, int *first, int *last)
{
    int scene, s, e;
    // After the last scene the range is empty (first 1, last 0), so nothing is drawn.
    if (!Scene(t, &scene, &s, &e)) {
        *first = 1;
        *last = 0;
        return;
    }
    const int ti = (int)t;
    *last = ti - s > 4000 ? PARTICLES : (PARTICLES * (ti - s) - 1500000) / 3000;
    *first = ti < e - 3000 ? 0 : PARTICLES - (PARTICLES * (e - ti)) / 3000;
}

static void Scene1(int t, int W, int H, int X)
{
    for (int i = 0; i < PARTICLES; i++) {
        ZOL_Particle &p = s_Particles[i];
        const int x = C(140 - (i >> 4), t + 40 * i, 5000) + X + 156;
        const int y = S(110 - (i >> 4), t + 80 * i, 5000) - S(20, t + 8192 * i, 15000) / 16 + 120;
        Place(p, x, y, W, H);
        p.depth = S(2000, t + 40 * i, 5000) + 2500;
        const int c = i % 64;
        // A triangle over the particle index: c = 0 gives 2, c = 31 gives 33, c = 63 gives 3; the
        // glow adds 0..64 and the result is capped at 63.
        const int base = c < 32 ? c + 2 : 66 - c;
        int glow = S(1064, t + 4 * x + 30 * (i % 32), 5000) - 1000;
        if (glow < 0)
            glow = 0;
        p.colour = (unsigned char)(base + glow > 63 ? 63 : base + glow);
    }
    ZOL_SetOSDPaletteUsingRGB(0, COLOURS.base, 1);
    unsigned gold[63];
    for (int k = 0; k < 63; k++)
        gold[k] = COLOURS.gold[k + 1] | 0xFF000000u;
    ZOL_SetOSDPaletteUsingRGB(1, gold, 63);
}

static void Scene2(int t, int W, int H, int X)
{
    for (int i = 0; i < PARTICLES; i++) {
        ZOL_Particle &p = s_Particles[i];
        // Even particles form one strand and odd ones its mirror, both in height and in depth.
        const int sigma = (i & 1) ? 1 : -1;
        const int x = ((5 * i) >> 5) + S(35, t + 27 * (i % 16), 4000) + X + 40;
        const int y = S(C(8, 4 * t + 10 * i, 7000) + 15, t + 80 * i, 5000) + C(10, t, 3000) + 116 +
                      sigma * C(70, 2 * i - t, 6000);
        Place(p, x, y, W, H);
        p.depth = C(2000, t + 40 * i, 5000) + 2500 + sigma * S(170, 2 * i - t, 6000);
        // Even particles get odd values 1..31 (the green half of the palette), odd particles
        // 34..64 (the blue half).
        p.colour = (unsigned char)(i % 32 + 32 * (i % 2) + 1);
    }
    ZOL_SetOSDPaletteUsingRGB(0, COLOURS.base, 1);
    ZOL_SetOSDPaletteUsingRGB(1, COLOURS.greenBlue, 64);
}

static void Scene3(int t, int W, int H, int X)
{
    for (int i = 0; i < PARTICLES; i++) {
        ZOL_Particle &p = s_Particles[i];
        // A grid of 40 columns; every three rows (g) the column spacing grows by one and the grid
        // shifts 20 pixels left.
        const int r = i / 40, c = i % 40, g = i / 120;
        const int x = c * (g + 8) - 20 * g + 2 * (r % 4) + X;
        const int y = 3 * r + S(4, t + 40 * c, 2000) + S(8, 2 * (t + 105 * c + 50 * r), 4000) + C(10, 2 * r, 1000) +
                      S(C(15, t, 5000) + 16, 50 * r, 5000) + 130;
        Place(p, x, y, W, H);
        // Depth follows the index, so the sort keeps grid order and the fading in and out of
        // scenes runs through the grid in that order.
        p.depth = i + 100;
        const int k = (t / 30 + 3 * i + ((x & 0x15) <= 4 ? 7 : 0)) % 128;
        const int v = k < 64 ? k : 127 - k;
        // Particles picked by the index test use the second, more transparent band of the palette
        // (65..128); the rest use the first (1..64).
        p.colour = (unsigned char)((i % 8 == 4 || i % 16 == 3) ? v + 65 : v + 1);
    }
    unsigned palette[192];
    for (int k = 0; k < 64; k++) {
        const unsigned teal = COLOURS.teal[k];
        palette[k] = (teal & 0xFFFFFF) | 0xEE000000u;
        palette[64 + k] = (teal & 0xF5ECFF) | 0xBB000000u;
        palette[128 + k] = (teal & 0xDAE4FF) | 0x77000000u;
    }
    ZOL_SetOSDPaletteUsingRGB(0, COLOURS.base, 1);
    ZOL_SetOSDPaletteUsingRGB(1, palette, 192);
}

static void Scene4(int t, int W, int H, int X)
{
    for (int i = 0; i < PARTICLES; i++) {
        ZOL_Particle &p = s_Particles[i];
        const int x = C(140 - (i >> 5), t + 40 * i, 5000) + X + 156;
        const int y = S((x >> 6) + C(25, 3 * t + 4 * i, 10000) + 50, t + 120 * i, 5000) -
                      S(20, t + 8192 * i, 15000) / 16 + 120;
        Place(p, x, y, W, H);
        p.depth = S(2000, t + 40 * i, 5000) + 2500;
        p.colour = (unsigned char)(i % 32 + 1);
    }
    ZOL_SetOSDPaletteUsingRGB(0, COLOURS.base, 33);
}

// Draws the particles at sorted positions first..last-1 into the OSD area's
// pixels (O bytes per row, H rows). A shape row that would leave the area is
// left out.
static void DrawParticles(unsigned char *area, int first, int last, int W, int H, int O)
{
    const long areaBytes = (long)O * H;
    for (int n = first; n < last; n++) {
        const ZOL_Particle &p = s_Particles[n];
        // With O up to 360 there is one byte per pixel and all 8 rows are tried, rows past the
        // bottom being caught by the area check; otherwise each pixel is two identical bytes and
        // the clipped row count from Place is used.
        const int rows = O <= 360 ? 8 : p.rows;
        for (int r = 0; r < rows; r++) {
            const int start = g_sprdef[r][0], length = g_sprdef[r][1];
            if (length < 1)
                continue;
            const long pixel = (long)p.offset + (long)r * W + start;
            if (O <= 360) {
                if (pixel < 0 || pixel + length > areaBytes)
                    continue;
                for (int k = 0; k < length; k++)
                    area[pixel + k] = p.colour;
            } else {
                if (pixel < 0 || 2 * (pixel + length) > areaBytes)
                    continue;
                for (int k = 0; k < length; k++) {
                    area[2 * (pixel + k)] = p.colour;
                    area[2 * (pixel + k) + 1] = p.colour;
                }
            }
        }
    }
}

int ZOL_DP_Particles_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration;
    // Mode 0 is 320 pixels over 320 bytes per row; other modes are 360 pixels over 720 bytes, and
    // every mode but 0 shifts the scenes right by 20.
    const int W = mode == 0 ? 320 : 360;
    const int H = mode == 26 ? 288 : 240;
    const int O = mode == 0 ? 320 : 720;
    const int X = O != W ? 20 : 0;

    if (!g_bParticlesFirstPaint) {
        for (int r = 1; r <= 5; r++)
            ZOL_SetRGBRegionOperation(r, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetSPUPlane(0, 0, 0, 0, 0);
        ZOL_ModifyRGBbpp(8);
        ZOL_WriteOSDHeader(OSD_AREA_A, 0xFFFFFFFF, 0, 0, (unsigned short)(O - 1), (unsigned short)(H - 1), 8, 0, 0, 0,
                           0, 0);
        ZOL_WriteOSDHeader(OSD_AREA_B, 0xFFFFFFFF, 0, 0, (unsigned short)(O - 1), (unsigned short)(H - 1), 8, 0, 0, 0,
                           0, 0);
        ZOL_SetRGBRegionColorKey(0xFF00FF);
        ZOL_HwBitBlt(0x220000, W, (unsigned short)W, (unsigned short)(H / 2), 0, 0, 0, 0, 0, 0);
        static const unsigned zeros[256] = {0};
        // Both palettes start all zero until a scene sets the OSD one.
        ZOL_SetOSDPaletteUsingRGB(0, zeros, 240);
        ZOL_SetPalette(0, zeros, 256);
        ZOL_WaitHwBlitter(0);
        ZOL_SetYUVVideoPlanePriority(1);
        g_bParticlesFirstPaint = 1;
    }

    const unsigned data = (s_OSD_FIRST_BUF ? OSD_AREA_A : OSD_AREA_B) + OSD_HEADER_SIZE;
    s_OSD_FIRST_BUF = !s_OSD_FIRST_BUF;
    ZOL_HwBitBlt(data, O, (unsigned short)O, (unsigned short)(H / 2), 0, 0, 0, 0, 0, 0);
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    // Area addresses are offsets from the video base pointer.
    unsigned char *area = (unsigned char *)base + data;

    int scene, s, e;
    // After the last scene the particles are not moved and the palette is kept, but the range
    // below is empty.
    if (Scene(elapsed, &scene, &s, &e)) {
        const int t = (int)elapsed;
        switch (scene) {
        case 1: Scene1(t, W, H, X); break;
        case 2: Scene2(t, W, H, X); break;
        case 3: Scene3(t, W, H, X); break;
        default: Scene4(t, W, H, X); break;
        }
    }
    int first, last;
    ZOL_DP_Particles_VisibleRange(elapsed, &first, &last);

    const unsigned back = s_RGB_FIRST_BUF ? 0x220000 : 0x26C000;
    ZOL_HwBitBlt(back, W, (unsigned short)W, (unsigned short)(H / 2), 0, 0, 0, 0, 0, 0);

    if (first < last) {
        // The sort reorders s_Particles in place; the scene functions rewrite offset, rows, depth
        // and colour of every slot by index on the next frame.
        ZOL_Sort(s_Particles, PARTICLES, sizeof(ZOL_Particle), SortSprites);
        DrawParticles(area, first, last, W, H, O);
    }

    ZOL_SetOSDPlane(1, data - OSD_HEADER_SIZE, data - OSD_HEADER_SIZE);
    // The blits must have finished before the back buffer is shown and the buffer flag flips.
    ZOL_WaitHwBlitter(0);
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    ZOL_SetRGBStartAddress(back);
    return 0;
}
