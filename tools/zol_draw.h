// 2D drawing on frames in memory: one-pixel lines, thick lines and sprites.
// Every routine takes the frame as a pixel array whose width is also its row
// pitch, clips against width x height and never writes outside it.
#ifndef ZOL_DRAW_H
#define ZOL_DRAW_H

#ifdef __cplusplus
extern "C" {
#endif

// One-pixel line, both endpoints included.
void ZOL_DrawLine16(unsigned short *frame, int width, int height, int x1, int y1, int x2, int y2,
                    unsigned short colour);
void ZOL_DrawLine32(unsigned *frame, int width, int height, int x1, int y1, int x2, int y2, unsigned colour);

// Line of the given thickness: a filled rectangle centred on the segment
// (thickness >> 1 on one side, the rest on the other).
void ZOL_DrawLineW16(unsigned short *frame, int width, int height, int x1, int y1, int x2, int y2, int thickness,
                     unsigned short colour);
void ZOL_DrawLineW8(unsigned char *frame, int width, int height, int x1, int y1, int x2, int y2, int thickness,
                    unsigned char colour);

// Copies a spriteWidth x spriteHeight byte sprite (rows packed) with its top-left
// at (x, y); with keyed set, bytes equal to key are left out.
void ZOL_DrawSprite8(unsigned char *frame, int width, int height, int x, int y, const unsigned char *sprite,
                     int spriteWidth, int spriteHeight, int keyed, unsigned char key);
// The same onto a 16-bit frame: each byte b is written as b * 257.
void ZOL_DrawSpriteW8(unsigned short *frame, int width, int height, int x, int y, const unsigned char *sprite,
                      int spriteWidth, int spriteHeight, int keyed, unsigned char key);

// Draws a 0xAARRGGBB sprite through an inverse affine map centred on
// (centreX, centreY): the four terms are the change of the source position per
// destination step (16384 = one source pixel). Alpha 0 is skipped, 0xFF copied,
// anything else blended with its top 5 bits.
void ZOL_Draw_AdvSprite(unsigned *frame, int width, int height, int centreX, int centreY, const unsigned *sprite,
                        int spriteWidth, int spriteHeight, int dudx, int dvdx, int dudy, int dvdy);

#ifdef __cplusplus
}
#endif

#endif
