// Demo part: voxel landscape and scrollers. A textured height map flown over
// along the map's diagonal, fading into black with distance, under a one-line
// sine scroller in 16x16 glyphs with rainbow rasters and a drop shadow. The
// module also lends the twister its colour helpers and the credits writer.
#ifndef DP_VOXEL_H
#define DP_VOXEL_H

#ifdef __cplusplus
extern "C" {
#endif

int OSTREL_DP_Voxel_Reset(void);
int OSTREL_DP_Voxel_Init(unsigned mode);
int OSTREL_DP_Voxel_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Shared helpers ------------------------------------------------------------------------
// RGB (0..255 each) to RGB565 by truncation.
unsigned short color(int r, int g, int b);
// a * k/32 + b * (32 - k)/32 per channel, rounded; k = 0..32 (its low byte is used).
unsigned short blend1(unsigned short a, unsigned short b, int k);
// One 240x16 strip of the credits text starting with character pos, its top
// row at frame row y; dst is the frame pixel of the strip's column 0 in row 0,
// rows RENDERWIDTH pixels apart, RENDERHEIGHT rows. White ink, black shadow.
void credits(unsigned short *dst, int y, int pos);

// ---- Inner steps (frames RENDERWIDTH x RENDERHEIGHT RGB565) ---------------------------------
// The landscape seen from course position playerX, drawn into a cleared frame.
void voxel(unsigned short *dst);
// Draws the scroller with the current state, then advances it to time t.
void scroller(unsigned short *dst, unsigned t);

// ---- Geometry and state -----------------------------------------------------------------------
extern int RENDERWIDTH, RENDERHEIGHT, RENDERLENGTH;
extern int g_bVoxelFirstPaint;
extern int playerX;
extern int scrollPos, scrollOffset, sinePos;
extern unsigned s_ulScrollOffsetAbs, s_ulSinePosAbs;

// ---- Tables built at Init -------------------------------------------------------------------
// Cell row * 128 + column: RGB565 colour << 16 | height (0..127).
extern unsigned comboMap[128 * 128];
// Ray direction per tenth of a degree: sine << 16 | cosine (4096 = one cell).
extern unsigned comboTable[3600];
extern short sinTable[3600], cosTable[3600];
extern int blend565_0[256][256], blend565_1[256][256];
extern int ssine[1024];
extern int rasters[288];
extern int font[736];
extern unsigned char fontLookup[256], fontLookup2[256];

// Fixed-point conversion: x * 4096 through four decimals.
int toFP(double x);

// ---- Built-in data --------------------------------------------------------------------------
// 128x128 pixels of 4 bytes: height (0, 0, 0, height) and texel (255, R, G, B).
extern const unsigned char heightmap_128[65536];
extern const unsigned char texelmap_128[65536];
// 46 glyphs x 16 columns, big-endian 16-bit columns, bit b = row b.
extern const unsigned char FONTSHORT[1472];
// Texts, turned into glyph indices in place by the first Init.
extern unsigned char scrollText[219];
extern unsigned char creditText[2480];

#ifdef __cplusplus
}
#endif

#endif
