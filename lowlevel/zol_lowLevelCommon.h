// Internals of the colour conversions shared by both backends: the hue table
// and the integer YUV/RGB formulas, inline so that the compositor's per-pixel
// loops use exactly the same arithmetic as the public conversion functions.
#ifndef ZOL_LOWLEVELCOMMON_H
#define ZOL_LOWLEVELCOMMON_H

#ifdef __cplusplus
extern "C" {
#endif

// Entry k = 127 * sin(2 pi k / 256), truncated toward zero.
extern const signed char g_scHUETable[256];

// ORVALITH_CAPTURE_FRAMES, shared by both programs' frame capture: frame
// numbers (as the capture files number them) separated by commas, each a
// whole number below ZOL_CAPTURE_FRAME_LIMIT, at most max of them. Fills
// frames[] sorted without repeats and returns how many; -1 for any other text.
#define ZOL_CAPTURE_FRAME_LIMIT 100000000u
#define ZOL_CAPTURE_FRAMES_MAX 4096
int ZOL_ParseCaptureFrames(const char *text, unsigned *frames, int max);
// 1 when frame is among the count sorted frames.
int ZOL_CaptureFrameListed(const unsigned *frames, int count, unsigned frame);
// ORVALITH_CAPTURE_EVERY: a whole number from 1 to ZOL_CAPTURE_EVERY_MAX, or -1 for any other text.
#define ZOL_CAPTURE_EVERY_MAX 1000000
int ZOL_ParseCaptureEvery(const char *text);

#ifdef __cplusplus
}
#endif

// Studio-range BT.601, integer. Inputs 0..255, results taken modulo 256.
static inline unsigned ZOL_RGBtoY(int r, int g, int b) { return (unsigned)((66 * r + 129 * g + 25 * b + 4224) >> 8) & 0xFF; }
static inline unsigned ZOL_RGBtoU(int r, int g, int b) { return (unsigned)((-38 * r - 74 * g + 112 * b + 32896) >> 8) & 0xFF; }
static inline unsigned ZOL_RGBtoV(int r, int g, int b) { return (unsigned)((112 * r - 94 * g - 18 * b + 32896) >> 8) & 0xFF; }

static inline int ZOL_ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// YUV to RGB: each sum divided by 256 truncating toward zero, then clamped.
static inline void ZOL_YUVtoRGB(int y, int u, int v, int *r, int *g, int *b)
{
    int c = 298 * (y - 16), d = u - 128, e = v - 128;
    *r = ZOL_ClampByte((c + 409 * e) / 256);
    *g = ZOL_ClampByte((c - 100 * d - 208 * e) / 256);
    *b = ZOL_ClampByte((c + 517 * d) / 256);
}

#endif
