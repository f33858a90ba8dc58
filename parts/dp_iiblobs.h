// Demo part: glowing blobs. Six blobs circle a wandering centre and are added,
// every other row per frame, into a signed 16-bit glow surface that spreads
// sideways and fades, so they leave soft trails. The surface is shown as an
// 8-bit frame through a palette morphed across five colour gradients.
#ifndef DP_IIBLOBS_H
#define DP_IIBLOBS_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_IIBlobs_Reset(void);
int ZOL_DP_IIBlobs_Init(unsigned mode);
int ZOL_DP_IIBlobs_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Inner steps (width x height at most 360 x 288) ----------------------------------
// Top-left corners of the six blobs' 128 x 128 windows at time t.
void ComputeIIBlobsPos(unsigned t, int width, int height);
// Sideways spread: every cell becomes the maximum of itself and its left and
// right neighbours minus 1.
void ReduceIIBlobsSurf(int width, int height);
// Adds the six blobs into the surface rows whose parity (0 or 1) is given.
void RenderIIBlobs(int parity, int width, int height);
// Fades the surface by 4, limits it to 0..239 and writes it as bytes to dst.
void RenderIIBlobsToScreen(unsigned char *dst, int width, int height);
// Sets every cell of the glow surface to 0.
void ClearIIBlobsSurf(void);
// Loads count colours mixed from two gradients (keys: position << 24 | 0xRRGGBB,
// positions rising from 0x00 to 0xFF) into the RGB palette from firstIndex;
// mix 0 gives gradient A, 256 would give gradient B. Returns ZOL_SetPalette's result.
int SetAndMixColorPalette(const unsigned *keysA, int countA, const unsigned *keysB, int countB, int mix,
                          int firstIndex, int count);
// The start palette: a warm ramp in 0..239, the fixed colours in 240..255.
int SetPaletteIIBlobs(void);
// Fills the blob kernel (needs the sine tables). Runs once; later calls do nothing.
void PreCalcIIBlobs(void);

// ---- Module state -------------------------------------------------------------------------
// The blob kernel, 128 x 128, row by row: a core of 240 ringed by light and dark ripples.
extern short g_ssIIBlobs[128 * 128];
// The glow surface, rows packed at the frame width.
extern short g_ssIIBlobsSurf[360 * 288];
extern int g_nIIBlobsX[6];
extern int g_nIIBlobsY[6];
extern int g_bIIBlobsFirstPaint;

#ifdef __cplusplus
}
#endif

#endif
