// The debug text console: 40x25 cells of 8x8 glyphs in 16 colours, rendered
// into any frame of video memory in 4, 8, 16 or 24 bits.
#ifndef ZOL_LOWLEVELDBG_H
#define ZOL_LOWLEVELDBG_H

#ifdef __cplusplus
extern "C" {
#endif

// 256 glyphs of 8 bytes, code page 437 layout; one byte per row, bit 7 leftmost.
extern const unsigned char g_uc_ZOL_DBG_CHARSET[2048];

int ZOL_DbgClrScr(int border, int background);
int ZOL_DbgColor(int ink, int paper);
int ZOL_DbgGotoXY(int x, int y);
int ZOL_DbgPrint(const char *format, ...);
int ZOL_DbgDrawScr(unsigned flags, int videoOffset);

#ifdef __cplusplus
}
#endif

#endif
