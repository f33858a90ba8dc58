// Demo part: splash logo.
#ifndef DP_SPLASHZOL_H
#define DP_SPLASHZOL_H

#ifdef __cplusplus
extern "C" {
#endif

// One stop of a gradient band: position in ten-thousandths of the band's span
// and its colour 0xRRGGBB.
typedef struct {
    int position;
    int colour;
} ZOL_ColorStop;

// The first group's logo as run-length code: words 1..1535 skip pixels, larger
// words are one pixel (intensity << 12 | band << 8 | offset); a 0 word ends it.
extern const unsigned short g_pZolLogo[];
extern int g_bZolLogoInit;

int ZOL_DP_SplashZol_Reset(void);
int ZOL_DP_SplashZol_Init(unsigned mode);
int ZOL_DP_SplashZol_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// Adds one gradient band onto a strip of 3-byte pixels (blue, green, red),
// from black at 'start' through the stops, saturating each channel at 255.
void ZOL_DP_SplashZol_DrawColorStrip(unsigned char *strip, int length, int start, int span,
                                     const ZOL_ColorStop *stops, int count);
// Draws run-length code into the frame at the video offset: 360 pixels a row,
// or the middle 320 of them onto a 320-pixel frame when panel is non-zero.
int ZOL_DrawSingleSegment(int panel, unsigned videoOffset, const unsigned short *code, const unsigned char *strip,
                          int stripLength);

#ifdef __cplusplus
}
#endif

#endif
