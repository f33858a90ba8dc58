// Demo part: terminal and logo intro. A computer "switching on" (three grey
// screens), a boot terminal typing its text under a mouse pointer, then the
// three groups' logos and the title logo, each revealed through a rippling
// vertical blur, with the words WITH, AND and PRESENT spun in between as
// thick vector lines.
#ifndef DP_LOGO_H
#define DP_LOGO_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_Logo_Reset(void);
int ZOL_DP_Logo_Init(unsigned mode);
int ZOL_DP_Logo_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Inner steps (frame = W x H RGB565 pixels, row pitch W) ---------------------------
// Sets the whole frame to one colour.
void LogoFill(unsigned short *frame, int W, int H, unsigned short colour);
// The boot terminal at terminal time u (ms since the terminal appeared).
void Draw_Terminal(unsigned short *frame, int W, int H, int u);
// The mouse pointer with its top-left at (x, y), clipped to the frame.
void DrawAmigaMouse(unsigned short *frame, int W, int H, int x, int y);
// Converts logo 0..3 (Kalmeth, Zolvane, Ostrel, title) into its packed column table.
void PrepareLogo(int logo);
// Logo 0..3 at time a of a reveal phase of length b.
void DrawLogoBitmap2(unsigned short *frame, int W, int H, int logo, int a, int b);
// Blurs packed column P (H rows, row 0 at the top of the screen) vertically
// with radius r (1..30) into the frame column starting at 'out' (row pitch W):
// each pixel is the sum of rows -r..r times the gain f, with 'corr' taken off
// each channel of the sum first (0: nothing), saturating to full intensity.
void LogoBlurColumn(unsigned short *out, int W, int H, const unsigned *P, int r, unsigned corr, unsigned f);
// Turns the word drawings' end points into polar form about each word's centre.
void PreComputeIntroTextVector(void);
// Word 0..2 (WITH, AND, PRESENT) at time c of a phase of length e.
void DrawInterLogo(unsigned short *frame, int W, int H, int word, int c, int e);

// ---- Module state ------------------------------------------------------------------------
// The terminal's state lives for the whole program run: Reset and Init leave
// it alone, so it is set once. It is visible here for the tests.
extern int g_bLogoFirstPaint;
extern int s_nPrepareLogo;
extern int s_script_pos;
extern int s_cur_x, s_cur_y;
extern unsigned char s_scrn[38 * 15];
extern int s_lastTimeWrite;
extern int s_blinkTime;
extern int s_lastTime;
extern int s_bInit;
extern int s_nSpeed;
// The script the terminal types and its length (the built-in script unless
// something else was put there).
extern const char *s_pScript;
extern int s_nScriptLen;

// The terminal's character map: a character's position is its glyph index.
extern const unsigned char g_ucTerminalCharMap[108];

// Packed logo tables, column by column (x * 288 + y), 4 bits per channel in
// 10-bit fields: red at bit 20, green at bit 10, blue at bit 0.
extern unsigned g_ulLogo_Zol[360 * 288];
extern unsigned g_ulLogo_Kalmeth[360 * 288];
extern unsigned g_ulLogo_OSTREL[360 * 288];
extern unsigned g_ulLogo_Vesk[360 * 288];

// ---- Built-in data -------------------------------------------------------------------------
// 108 glyphs of 8x16, one byte per row, bit 0 the leftmost pixel.
extern const unsigned char AMIGAFONT[108 * 16];
// 22x22 RGB565; 0xF81F is transparent.
extern const unsigned short BMP_AMIGAMOUSE[22 * 22];
// The logos, 360x288 RGB565 row by row.
extern const unsigned short BMP_ZOL[360 * 288];
extern const unsigned short BMP_KALMETH[360 * 288];
extern const unsigned short BMP_OSTRELLOGO[360 * 288];
extern const unsigned short BMP_ORVALITH[360 * 288];
// The words: records {x1, y1, x2, y2, r1, a1, r2, a2}; the polar half is
// filled in by PreComputeIntroTextVector.
extern int g_IVE_WITH[10][8];
extern int g_IVE_AND[13][8];
extern int g_IVE_PRESENT[27][8];
// The built-in terminal script (256 characters and a terminating zero).
extern const char g_szTerminalScript[257];

#ifdef __cplusplus
}
#endif

#endif
