// The boot terminal of the intro: a blue command-line window drawn with thick
// lines, its script typed character by character at the pace of the terminal
// clock (never of the frame rate), a blinking cursor, and the mouse pointer.
#include <string.h>

#include "dp_logo.h"
#include "zol_basictools.h"
#include "zol_draw.h"

enum { TERM_COLS = 38, TERM_ROWS = 15 };

int s_script_pos = 0;
int s_cur_x = 0, s_cur_y = 0;
unsigned char s_scrn[TERM_COLS * TERM_ROWS];
int s_lastTimeWrite = 0;
int s_blinkTime = 0;
int s_lastTime = 0;
int s_bInit = 0;
int s_nSpeed = 0;
const char *s_pScript = g_szTerminalScript;
int s_nScriptLen = 256;

// Glyph index = position: the codes 0x20..0x5F, then the rest of the font.
// Position 95 is a second space that is never found (the first one is); its
// glyph is the cursor block.
const unsigned char g_ucTerminalCharMap[108] = {
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0xB0, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',  'x',  'y',  'z',  '{',  0xA6, '}',  '~',  ' ',
    0xA2, 0xA3, 0xB1, 0xE2, 0xB6, 0xA7, 0xB5, 0xC9, 0xE7, 0xE2, 0xEA, 0xE9,
};

static const int CURSOR_GLYPH = 95;

// Per speed -1, 0, 1, 2: the time one character takes, and a pause.
static const int s_typeDelay[4] = {250, 92, 28, 1};
static const int s_pauseLength[4] = {1000, 700, 400, 90};

static const unsigned short WHITE = 0xFFFF, BLUE = 0x02B5, BLACK = 0x0000, ORANGE = 0xFC40;

static int FindGlyph(unsigned char c)
{
    for (int i = 0; i < 108; i++)
        if (g_ucTerminalCharMap[i] == c)
            return i;
    return -1;
}

static void LineFeed(void)
{
    s_cur_y++;
    if (s_cur_y > TERM_ROWS - 1) {
        memmove(s_scrn, s_scrn + TERM_COLS, TERM_COLS * (TERM_ROWS - 1));
        memset(s_scrn + TERM_COLS * (TERM_ROWS - 1), 0, TERM_COLS);
        s_cur_y = TERM_ROWS - 1;
    }
}

// Consumes every script character whose time has come by terminal time u.
static void RunScript(int u)
{
    while (s_script_pos < s_nScriptLen) {
        const unsigned char c = (unsigned char)s_pScript[s_script_pos];
        const unsigned char next = s_script_pos + 1 < s_nScriptLen ? (unsigned char)s_pScript[s_script_pos + 1] : 0;
        if (c == '~' && (next == 'F' || next == 'f' || next == 'N' || next == 's')) {
            s_nSpeed = next == 'F' ? 2 : next == 'f' ? 1 : next == 'N' ? 0 : -1;
            s_script_pos += 2;
            continue;
        }
        const int d = s_typeDelay[s_nSpeed + 1];
        if (d > u - s_lastTimeWrite)
            return;
        s_lastTimeWrite += d;

        if (c == '~') {
            int known = 1;
            switch (next) {
            case 'n':
                s_cur_x = 0;
                LineFeed();
                break;
            case 'D':
                LineFeed();
                break;
            case 'L':
                s_cur_x = s_cur_x > 0 ? s_cur_x - 1 : 0;
                break;
            case 'R':
                s_cur_x = s_cur_x < TERM_COLS - 1 ? s_cur_x + 1 : TERM_COLS - 1;
                break;
            case 'U':
                s_cur_y = s_cur_y > 0 ? s_cur_y - 1 : 0;
                break;
            case 't': {
                int col = ((s_cur_x + 5) / 5) * 5;
                s_cur_x = col < TERM_COLS - 1 ? col : TERM_COLS - 1;
                break;
            }
            case 'c':
                memset(s_scrn, 0, sizeof s_scrn);
                s_cur_x = s_cur_y = 0;
                break;
            case 'd':
                if (s_cur_x > 0) {
                    unsigned char *row = s_scrn + s_cur_y * TERM_COLS;
                    s_cur_x--;
                    memmove(row + s_cur_x, row + s_cur_x + 1, TERM_COLS - 1 - s_cur_x);
                    row[TERM_COLS - 1] = 0;
                }
                break;
            case 'p':
                s_lastTimeWrite += s_pauseLength[s_nSpeed + 1];
                break;
            default:
                // Not a code: the '~' alone is used up and the letter after it
                // is typed as text.
                known = 0;
                break;
            }
            s_script_pos += known ? 2 : 1;
            continue;
        }

        const int glyph = FindGlyph(c);
        if (glyph >= 0) {
            s_scrn[s_cur_y * TERM_COLS + s_cur_x] = (unsigned char)glyph;
            s_blinkTime = 0; // the cursor stays lit while typing
            s_cur_x++;
            if (s_cur_x > TERM_COLS - 1) {
                s_cur_x = 0;
                LineFeed();
            }
        }
        s_script_pos++;
    }
}

// One glyph with its top-left at (x, y). With paper set, the whole 8x16 cell
// is written; otherwise only the ink. Clipped to the frame.
static void DrawGlyph(unsigned short *frame, int W, int H, int x, int y, int glyph, unsigned short ink, int paper,
                      unsigned short paperColour)
{
    const unsigned char *rows = AMIGAFONT + glyph * 16;
    for (int r = 0; r < 16; r++) {
        const int py = y + r;
        if (py < 0 || py >= H)
            continue;
        unsigned short *line = frame + py * W;
        for (int b = 0; b < 8; b++) {
            const int px = x + b;
            if (px < 0 || px >= W)
                continue;
            if (rows[r] & (1 << b))
                line[px] = ink;
            else if (paper)
                line[px] = paperColour;
        }
    }
}

struct TermLine {
    short x1, y1, x2, y2, thickness;
    unsigned short colour;
};

// The window frame, title bar and its two depth gadgets.
static const TermLine s_windowLines[15] = {
    {3, 2, 3, 210, 2, WHITE},       {317, 2, 317, 210, 2, WHITE},  {3, 11, 317, 11, 18, WHITE},
    {3, 210, 317, 210, 2, WHITE},   {73, 7, 265, 7, 3, BLUE},      {73, 14, 265, 14, 3, BLUE},
    {314, 2, 314, 16, 2, BLUE},     {292, 2, 292, 16, 2, BLUE},    {270, 2, 270, 16, 2, BLUE},
    {295, 9, 306, 9, 10, BLACK},    {299, 13, 310, 13, 10, BLUE},  {301, 13, 308, 13, 6, WHITE},
    {273, 9, 284, 9, 10, BLUE},     {275, 9, 282, 9, 6, WHITE},    {277, 13, 288, 13, 10, BLACK},
};

// The resize gadget in the bottom-right corner.
static const TermLine s_resizeLines[7] = {
    {303, 201, 317, 201, 16, WHITE}, {305, 196, 310, 196, 2, BLUE}, {307, 201, 315, 201, 2, BLUE},
    {309, 208, 315, 208, 2, BLUE},   {310, 196, 310, 208, 2, BLUE}, {306, 196, 306, 201, 2, BLUE},
    {315, 201, 315, 208, 2, BLUE},
};

static void DrawLines(unsigned short *frame, int W, int H, int ox, int oy, const TermLine *lines, int count)
{
    for (int i = 0; i < count; i++)
        ZOL_DrawLineW16(frame, W, H, ox + lines[i].x1, oy + lines[i].y1, ox + lines[i].x2, oy + lines[i].y2,
                        lines[i].thickness, lines[i].colour);
}

void Draw_Terminal(unsigned short *frame, int W, int H, int u)
{
    const int ox = W == 320 ? 0 : 20, oy = W == 320 ? 0 : 2;

    if (!s_bInit) {
        memset(s_scrn, 0, sizeof s_scrn);
        s_bInit = 1;
    }

    s_blinkTime += u - s_lastTime;
    s_lastTime = u;
    const int cursorOn = (s_blinkTime % 500) <= 149;

    // The screen's blue, or, once the last message is out, a flicker of
    // random blue-green rows.
    if (s_script_pos < s_nScriptLen - 20) {
        LogoFill(frame, W, H, BLUE);
    } else {
        for (int y = 0; y < H; y++) {
            const unsigned r = (unsigned)ZOL_Rand();
            const unsigned a = r & 0xCF, b = ~a & 0xCF;
            const unsigned short colour = (unsigned short)(((((a << 8) | b) >> 5) & 0x07E0) | (b >> 3));
            unsigned short *line = frame + y * W;
            for (int x = 0; x < W; x++)
                line[x] = colour;
        }
    }

    RunScript(u);

    DrawLines(frame, W, H, ox, oy, s_windowLines, 15);
    static const char title[] = "AmigaDOS";
    for (int k = 0; title[k]; k++) {
        const int glyph = FindGlyph((unsigned char)title[k]);
        DrawGlyph(frame, W, H, ox + 6 + 8 * k, oy + 3, glyph, BLUE, 1, WHITE);
    }
    for (int row = 0; row < TERM_ROWS; row++) {
        for (int col = 0; col < TERM_COLS; col++) {
            const int x = ox + 6 + 8 * col, y = oy + 21 + 16 * row;
            if (cursorOn && col == s_cur_x && row == s_cur_y) {
                DrawGlyph(frame, W, H, x, y, CURSOR_GLYPH, ORANGE, 0, 0);
                continue;
            }
            const int glyph = s_scrn[row * TERM_COLS + col];
            if (glyph)
                DrawGlyph(frame, W, H, x, y, glyph, WHITE, 0, 0);
        }
    }
    DrawLines(frame, W, H, ox, oy, s_resizeLines, 7);
}

void DrawAmigaMouse(unsigned short *frame, int W, int H, int x, int y)
{
    const int cols = W - x < 22 ? W - x : 22, rows = H - y < 22 ? H - y : 22;
    for (int r = 0; r < rows; r++) {
        if (y + r < 0)
            continue;
        const unsigned short *src = BMP_AMIGAMOUSE + r * 22;
        unsigned short *line = frame + (y + r) * W;
        for (int c = 0; c < cols; c++) {
            if (x + c >= 0 && src[c] != 0xF81F)
                line[x + c] = src[c];
        }
    }
}
