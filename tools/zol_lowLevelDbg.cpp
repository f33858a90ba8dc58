// Debug text console: a 40x25 character buffer in 16 colours, printed into
// with printf-style formatting and rendered into video memory at any depth.
#include "zol_lowLevelDbg.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zol_lowlevel.h"

// Character code of each cell at index x + 40 * y; Scroll and ZOL_DbgPrint touch only the first
// kCells bytes, and DrawCells reads at most 40 * 25 of them.
unsigned char g_ucZOL_DBG_CHAR_SCREEN[1024];
unsigned char g_ucZOL_DBG_CHARCOLOR_TABLE[1024];
int g_nZOL_DBG_CURPOS = 0;
// Ink 0xE in the high nibble and paper 0x6 in the low nibble, so printed text starts with these
// two colour indices.
unsigned char g_ucZOL_DBG_TEXT_COLOR = 0xE6;
unsigned char g_ucZOL_DBG_SCREEN_COLOR = 0xE6;

// black, white, red, cyan, purple, green, blue, yellow, orange, brown,
// light red, dark grey, grey, light green, light blue, light grey
unsigned short g_ulZOL_DBG_COLOR_TABLE16[16] = {0x0000, 0xFFFF, 0x8800, 0xAFFD, 0xCA39, 0x066A, 0x0015, 0xEF6E,
                                                0xDC4A, 0x6220, 0xFBAE, 0x3186, 0x73AE, 0xAFEC, 0x045F, 0xBDD7};
// Writer24 stores these values low byte first, so a 24-bit pixel lies in memory as blue, green,
// red.
unsigned g_ulZOL_DBG_COLOR_TABLE32[16] = {0x000000, 0xFFFFFF, 0x880000, 0xAAFFEE, 0xCC44CC, 0x00CC55,
                                          0x0000AA, 0xEEEE77, 0xDD8855, 0x664400, 0xFF7777, 0x333333,
                                          0x777777, 0xAAFF66, 0x0088FF, 0xBBBBBB};

enum { kCols = 40, kRows = 25, kCells = kCols * kRows };

// ---- Text buffer --------------------------------------------------------------------------------

int ZOL_DbgClrScr(int border, int background)
{
    // Only the low 8 bits are kept: border 2 and background 5 give 0x25.
    g_ucZOL_DBG_SCREEN_COLOR = (unsigned char)((border << 4) | background);
    // Each cell gets the current ink and the new background as paper; empty cells are drawn from
    // the screen background anyway.
    const unsigned char colour = (unsigned char)((g_ucZOL_DBG_TEXT_COLOR & 0xF0) | (background & 0x0F));
    memset(g_ucZOL_DBG_CHAR_SCREEN, 0, sizeof g_ucZOL_DBG_CHAR_SCREEN);
    memset(g_ucZOL_DBG_CHARCOLOR_TABLE, colour, sizeof g_ucZOL_DBG_CHARCOLOR_TABLE);
    g_nZOL_DBG_CURPOS = 0;
    return 0;
}

int ZOL_DbgColor(int ink, int paper)
{
    g_ucZOL_DBG_TEXT_COLOR = (unsigned char)((ink << 4) | paper);
    return 0;
}

int ZOL_DbgGotoXY(int x, int y)
{
    // The arithmetic is unsigned and then cast back to int, so x = -1, y = 0 gives -1;
    // ZOL_DbgPrint then skips writes until the cursor reaches 0. A value of 1000 or more scrolls
    // before the next character.
    g_nZOL_DBG_CURPOS = (int)((unsigned)x + 40u * (unsigned)y);
    return 0;
}

static void Scroll(void)
{
    // Rows 1..24 move up one row (960 bytes); source and destination overlap, so memmove is
    // needed.
    memmove(g_ucZOL_DBG_CHAR_SCREEN, g_ucZOL_DBG_CHAR_SCREEN + kCols, kCells - kCols);
    memmove(g_ucZOL_DBG_CHARCOLOR_TABLE, g_ucZOL_DBG_CHARCOLOR_TABLE + kCols, kCells - kCols);
    // The new bottom row gets the current ink on the screen background.
    const unsigned char colour = (unsigned char)((g_ucZOL_DBG_TEXT_COLOR & 0xF0) | (g_ucZOL_DBG_SCREEN_COLOR & 0x0F));
    memset(g_ucZOL_DBG_CHAR_SCREEN + kCells - kCols, 0, kCols);
    memset(g_ucZOL_DBG_CHARCOLOR_TABLE + kCells - kCols, colour, kCols);
}

int ZOL_DbgPrint(const char *format, ...)
{
    // Longer messages are cut at 159 characters.
    char text[160];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length the text would have, so n can exceed 159 while text holds
    // only the first 159 characters; n <= 0 covers a format error.
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0 || text[0] == 0)
        return 0;

    int cur = g_nZOL_DBG_CURPOS;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        // Scrolling is checked before each character, so a cursor left at 1000 scrolls only when
        // more text arrives; it then continues at 960, the start of the last row.
        if (cur > kCells - 1) {
            Scroll();
            cur = kCells - kCols;
        }
        if (*c == '\n') {
            // Moves to the start of the next row: 85 becomes 120. From -1, division rounds towards
            // zero, giving 40.
            cur = (cur / kCols) * kCols + kCols;
        } else if (*c == '\t') {
            // The next multiple of 5: 7 becomes 10 and 10 becomes 15. Rows start at multiples of
            // 40, so tab stops line up in every row.
            cur = ((cur + 5) / 5) * 5;
        } else {
            if (cur >= 0) { // a cursor moved before the first cell writes nothing
                g_ucZOL_DBG_CHAR_SCREEN[cur] = *c;
                g_ucZOL_DBG_CHARCOLOR_TABLE[cur] = g_ucZOL_DBG_TEXT_COLOR;
            }
            cur++;
        }
    }
    g_nZOL_DBG_CURPOS = cur;
    return 0;
}

// ---- Rendering ------------------------------------------------------------------------------------

typedef unsigned short __attribute__((may_alias, aligned(1))) ZOL_Pixel16;

// Each RGB565 field is shifted on its own; the mask clears the bits that slid in from the field
// above. Quarter16 clears two bits per field in the same way.
static inline unsigned Half16(unsigned v) { return (v >> 1) & 0x7BEF; }
static inline unsigned Quarter16(unsigned v) { return (v >> 2) & 0x39E7; }
static inline unsigned Half8(unsigned v) { return (v >> 1) & 0x7F; }
static inline unsigned Quarter8(unsigned v) { return (v >> 2) & 0x3F; }

// Colour part of a blend, computed once per colour.
static inline unsigned Scaled16(unsigned c, unsigned level)
{
    switch (level) {
    // The ink weight and the old-pixel weight add up to one: level 1 is 3/4 + 1/4, level 2 is 1/2
    // + 1/2, level 3 is 1/4 + 3/4. Each field's sum stays below its maximum, so no carry reaches
    // the next field. For example, ink 200 over 100 at level 1 gives 150 + 25 = 175.
    case 1: return Half16(c) + Quarter16(c);
    case 2: return Half16(c);
    case 3: return Quarter16(c);
    default: return c;
    }
}

static inline unsigned Scaled8(unsigned c, unsigned level)
{
    switch (level) {
    case 1: return Half8(c) + Quarter8(c);
    case 2: return Half8(c);
    case 3: return Quarter8(c);
    default: return c;
    }
}

// Old-pixel part of a blend, read per pixel.
static inline unsigned Old16(unsigned p, unsigned level)
{
    switch (level) {
    case 1: return Quarter16(p);
    case 2: return Half16(p);
    case 3: return Half16(p) + Quarter16(p);
    default: return 0;
    }
}

static inline unsigned Old8(unsigned p, unsigned level)
{
    switch (level) {
    case 1: return Quarter8(p);
    case 2: return Half8(p);
    case 3: return Half8(p) + Quarter8(p);
    default: return 0;
    }
}

// One writer per depth: Prepare turns a colour index into what Put stores.
// The blend level is a template parameter so the per-pixel path has no branch on it.
template <unsigned level>
struct Writer16 {
    ZOL_Pixel16 *p;
    unsigned Prepare(unsigned c) const { return Scaled16(g_ulZOL_DBG_COLOR_TABLE16[c & 15], level); }
    void Put(long i, unsigned v) const
    {
        // Level is a template parameter, so level 0 compiles to a plain store; ZOL_Pixel16 permits
        // pixels at odd byte addresses.
        p[i] = (unsigned short)(level ? v + Old16(p[i], level) : v);
    }
};

template <unsigned level>
struct Writer24 {
    unsigned char *p;
    unsigned Prepare(unsigned c) const
    {
        const unsigned rgb = g_ulZOL_DBG_COLOR_TABLE32[c & 15];
        return Scaled8(rgb & 0xFF, level) | Scaled8((rgb >> 8) & 0xFF, level) << 8 |
               Scaled8((rgb >> 16) & 0xFF, level) << 16;
    }
    void Put(long i, unsigned v) const
    {
        // Three bytes per pixel, with i counted in pixels.
        unsigned char *q = p + 3 * i;
        if (level) {
            q[0] = (unsigned char)((v & 0xFF) + Old8(q[0], level));
            q[1] = (unsigned char)(((v >> 8) & 0xFF) + Old8(q[1], level));
            q[2] = (unsigned char)(((v >> 16) & 0xFF) + Old8(q[2], level));
        } else {
            q[0] = (unsigned char)v;
            q[1] = (unsigned char)(v >> 8);
            q[2] = (unsigned char)(v >> 16);
        }
    }
};

struct Writer8 {
    unsigned char *p;
    // The console colours map to palette indices 240..255.
    unsigned Prepare(unsigned c) const { return 240 + (c & 15); }
    void Put(long i, unsigned v) const { p[i] = (unsigned char)v; }
};

struct Writer4 {
    unsigned char *p;
    unsigned Prepare(unsigned c) const { return c & 15; }
    void Put(long i, unsigned v) const
    {
        // Two pixels per byte, even index in the low nibble: i = 5 sets the high nibble of byte 2.
        unsigned char &b = p[i >> 1];
        b = (i & 1) ? (unsigned char)((b & 0x0F) | (v << 4)) : (unsigned char)((b & 0xF0) | v);
    }
};

// cols and rows are the cells shown, sx and sy their whole-number pixel scale, uw and uh the area
// they cover, and lm, rm, tm, bm the margins around it.
struct Layout {
    int W, H;
    int cols, rows, sx, sy;
    int lm, rm, tm, bm, uw, uh;
};

// At 320x240: 40 columns at scale 1; 30 rows exceed 25, so sy = 1, uh = 200 and 40 lines are left
// for margins. At 240 wide only 30 columns fit, and cells 30..39 of each row are never drawn.
static Layout MakeLayout(int W, int H, unsigned mode)
{
    Layout l;
    l.W = W;
    l.H = H;
    l.cols = W / 8;
    l.sx = 1;
    if (l.cols > kCols) {
        l.sx = l.cols / kCols;
        l.cols = kCols;
    }
    l.rows = H / 8;
    l.sy = 1;
    if (l.rows > kRows) {
        l.sy = l.rows / kRows;
        l.rows = kRows;
    }
    l.uw = l.sx * l.cols * 8;
    l.uh = l.sy * l.rows * 8;
    l.lm = (W - l.uw) / 2;
    l.rm = W - l.lm - l.uw;
    // Modes above 4 put a quarter of the spare height above and the rest below (10 and 30 at
    // 320x240); other modes split it evenly.
    l.tm = mode > 4 ? (H - l.uh) / 4 : (H - l.uh) / 2;
    l.bm = H - l.tm - l.uh;
    return l;
}

template <typename Wr>
static void DrawBorder(const Wr &w, const Layout &l)
{
    const unsigned v = w.Prepare(g_ucZOL_DBG_SCREEN_COLOR >> 4);
    for (long y = 0; y < l.H; y++) {
        const long row = y * l.W;
        // Margin rows are filled across the full width, while the rows in between get only their
        // side margins; the text area is left for DrawCells.
        if (y < l.tm || y >= l.H - l.bm) {
            for (long x = 0; x < l.W; x++)
                w.Put(row + x, v);
        } else {
            for (long x = 0; x < l.lm; x++)
                w.Put(row + x, v);
            for (long x = l.W - l.rm; x < l.W; x++)
                w.Put(row + x, v);
        }
    }
}

template <typename Wr>
static void DrawCells(const Wr &w, const Layout &l, unsigned flags)
{
    // flags 4 and up leave out empty cells, and 8 and up also leave out the paper pixels of
    // written cells.
    const int skipEmpty = flags > 3;
    const int inkOnly = flags >= 8;
    const unsigned background = g_ucZOL_DBG_SCREEN_COLOR & 0x0F;
    for (int cy = 0; cy < l.rows; cy++) {
        for (int cx = 0; cx < l.cols; cx++) {
            const int cell = cx + kCols * cy;
            const unsigned code = g_ucZOL_DBG_CHAR_SCREEN[cell];
            if (skipEmpty && code == 0)
                continue;
            // An empty cell uses the background for both ink and paper, so it fills solid whatever
            // glyph 0 contains.
            unsigned inkIndex = background, paperIndex = background;
            if (code) {
                inkIndex = g_ucZOL_DBG_CHARCOLOR_TABLE[cell] >> 4;
                paperIndex = g_ucZOL_DBG_CHARCOLOR_TABLE[cell] & 0x0F;
            }
            const unsigned ink = w.Prepare(inkIndex), paper = w.Prepare(paperIndex);
            const unsigned char *glyph = g_uc_ZOL_DBG_CHARSET + 8 * code;
            // Pixel index of the cell's top-left corner; for example, W = 640, sx = sy = 2, tm =
            // 40, lm = 0 and cell (3, 1) give (40 + 16) * 640 + 48.
            long row = (long)(l.tm + cy * 8 * l.sy) * l.W + l.lm + cx * 8 * l.sx;
            for (int gy = 0; gy < 8; gy++) {
                const unsigned bits = glyph[gy];
                // Each glyph row is repeated sy times and each bit sx times; row advances one
                // frame row per repeat.
                for (int ry = 0; ry < l.sy; ry++, row += l.W) {
                    long i = row;
                    for (int bit = 7; bit >= 0; bit--) {
                        const int set = (bits >> bit) & 1;
                        for (int rx = 0; rx < l.sx; rx++, i++) {
                            if (set)
                                w.Put(i, ink);
                            else if (!inkOnly)
                                w.Put(i, paper);
                        }
                    }
                }
            }
        }
    }
}

template <typename Wr>
static void Draw(const Wr &w, const Layout &l, unsigned flags, int border)
{
    if (border)
        DrawBorder(w, l);
    DrawCells(w, l, flags);
}

int ZOL_DbgDrawScr(unsigned flags, int videoOffset)
{
    void *base = 0;
    int W = 0, H = 0, depth = 0;
    unsigned mode = 0;
    ZOL_GetVideoBasePtr(&base);
    ZOL_GetDisplaySize(&W, &H);
    ZOL_GetDisplayMode(&mode, &depth);
    if (!base || W <= 0 || H <= 0)
        return 0;
    // The frame must lie inside video memory; otherwise nothing is drawn.
    const int known = depth == 4 || depth == 8 || depth == 16 || depth == 24;
    // The 64-bit product cannot overflow. Unknown depths are sized at 3 bytes per pixel, which
    // matches the 24-bit border drawn for them below.
    const unsigned long long pixels = (unsigned long long)W * (unsigned long long)H;
    const unsigned long long bytes = known ? (pixels * (unsigned)depth + 7) / 8 : pixels * 3;
    if (videoOffset < 0 || (unsigned long long)videoOffset + bytes > ZOL_VIDEO_MEM_SIZE)
        return 0;

    unsigned char *frame = (unsigned char *)base + videoOffset;
    const Layout l = MakeLayout(W, H, mode);
    // The blend level comes from the low two bits and applies only to the 16- and 24-bit writers;
    // the border is drawn only for flags 0..3.
    const unsigned level = flags & 3;
    const int border = flags <= 3;
    switch (depth) {
    case 16:
        switch (level) {
        // Each level is a separate instantiation, chosen once per call rather than once per pixel.
        case 0: Draw(Writer16<0>{(ZOL_Pixel16 *)frame}, l, flags, border); break;
        case 1: Draw(Writer16<1>{(ZOL_Pixel16 *)frame}, l, flags, border); break;
        case 2: Draw(Writer16<2>{(ZOL_Pixel16 *)frame}, l, flags, border); break;
        default: Draw(Writer16<3>{(ZOL_Pixel16 *)frame}, l, flags, border); break;
        }
        break;
    case 24:
        switch (level) {
        case 0: Draw(Writer24<0>{frame}, l, flags, border); break;
        case 1: Draw(Writer24<1>{frame}, l, flags, border); break;
        case 2: Draw(Writer24<2>{frame}, l, flags, border); break;
        default: Draw(Writer24<3>{frame}, l, flags, border); break;
        }
        break;
    case 8:
        Draw(Writer8{frame}, l, flags, border);
        break;
    // Depths other than 4 get their border from Writer24 but their cells from Writer4.
    default: {
        // 4 bits; any other depth gets a 24-bit border and 4-bit cells.
        const Writer4 w = {frame};
        if (border) {
            if (depth == 4)
                DrawBorder(w, l);
            else if (level == 0)
                DrawBorder(Writer24<0>{frame}, l);
            else if (level == 1)
                DrawBorder(Writer24<1>{frame}, l);
            else if (level == 2)
                DrawBorder(Writer24<2>{frame}, l);
            else
                DrawBorder(Writer24<3>{frame}, l);
        }
        DrawCells(w, l, flags);
        break;
    }
    }
    // The result is 0 on every path, including the ones that draw nothing.
    return 0;
}
