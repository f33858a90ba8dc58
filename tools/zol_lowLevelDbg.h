// The debug text console: 40x25 cells of 8x8 glyphs in 16 colours, rendered
// into any frame of video memory in 4, 8, 16 or 24 bits.
#ifndef ZOL_LOWLEVELDBG_H
#define ZOL_LOWLEVELDBG_H

#ifdef __cplusplus
extern "C" {
#endif

// Character codes and colour bytes of the 40x25 cells (cell = x + 40 * y);
// only the first 1000 bytes are used, code 0 is an empty cell.
extern unsigned char g_ucZOL_DBG_CHAR_SCREEN[1024];
extern unsigned char g_ucZOL_DBG_CHARCOLOR_TABLE[1024];
// Cursor as a cell index; 1000 or more means the next character scrolls first.
extern int g_nZOL_DBG_CURPOS;
// Text colour: ink in the high nibble, paper in the low nibble.
extern unsigned char g_ucZOL_DBG_TEXT_COLOR;
// Screen colour: border in the high nibble, background of empty cells in the low nibble.
extern unsigned char g_ucZOL_DBG_SCREEN_COLOR;
// The 16 console colours as RGB565 and as 0x00RRGGBB.
extern unsigned short g_ulZOL_DBG_COLOR_TABLE16[16];
extern unsigned g_ulZOL_DBG_COLOR_TABLE32[16];

// 256 glyphs of 8 bytes, code page 437 layout; one byte per row, bit 7 leftmost.
extern const unsigned char g_uc_ZOL_DBG_CHARSET[2048];

// Screen colour = (border << 4) | background; empties every cell and puts the cursor at 0.
int ZOL_DbgClrScr(int border, int background);
// Colour of the characters printed from now on.
int ZOL_DbgColor(int ink, int paper);
int ZOL_DbgGotoXY(int x, int y);
// Formats (at most 159 characters) and writes the text at the cursor; '\n' starts
// the next row, '\t' moves to the next multiple of 5.
int ZOL_DbgPrint(const char *format, ...);
// Renders the console into the frame at the given video offset, in the current
// display size, mode and depth. flags bits 0..1: blend level 0..3 (16 and 24 bits);
// flags <= 3: border and every cell; 4..7: no border, empty cells left out;
// >= 8: no border, only the glyph strokes.
int ZOL_DbgDrawScr(unsigned flags, int videoOffset);

#ifdef __cplusplus
}
#endif

#endif
